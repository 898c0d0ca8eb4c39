// Runs a program as a child process (posix_spawn, absolute path, no shell)
// with its standard output and error captured, and with bounded waits only.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildResult {
    bool exited = false; // ended by exit (exitCode valid)
    int exitCode = -1;
    int signal = 0; // the signal that ended it, if any
    bool timedOut = false; // had to be killed after the deadline
    std::string out;
    std::string err;
};

class ChildProcess
{
public:
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Returns false with a reason in error() when the program could not start.
    bool start();
    const std::string& error() const { return m_error; }

    // Collects output until the predicate holds for the standard output so far,
    // the child closes its output, or the timeout passes. True when it held.
    bool waitForOutput(
        const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout);
    const std::string& outputSoFar() const { return m_result.out; }

    // Sends the signal (if not 0), then waits at most the timeout for the end;
    // a child still running then is killed and marked as timed out.
    ChildResult finish(int signal, std::chrono::milliseconds timeout);

    static ChildResult run(std::vector<std::string> argv, std::vector<std::string> environment,
        std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    bool pump(std::chrono::steady_clock::time_point deadline);
    void reap(bool block);

    std::vector<std::string> m_argv;
    std::vector<std::string> m_environment;
    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    int m_pidFd = -1; // readable once the child has ended (when the kernel has pidfds)
    bool m_ended = false;
    std::string m_error;
    ChildResult m_result;
};
