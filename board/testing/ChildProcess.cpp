/*
 * Runs a program through posix_spawn with standard input from /dev/null and standard output and
 * error going into pipes, then collects that output and how the child ended, always within
 * deadlines. start spawns the child and keeps the read ends. waitForOutput and finish call pump,
 * which polls both pipes, appends to m_result and closes each pipe on end of file or error. reap
 * records the child's end; finish waits for it through a pidfd when one exists, otherwise by
 * polling every 10 ms, and kills with SIGKILL at the deadline. Without a successful start, finish
 * returns the start error in err.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> environment)
    : m_argv(std::move(argv))
    , m_environment(std::move(environment))
{
}

ChildProcess::~ChildProcess()
{
    // A child that was started but never reaped is killed and waited for here, so no zombie
    // outlives the object.
    if (m_pid > 0 && !m_ended) {
        kill(m_pid, SIGKILL);
        reap(true);
    }
    if (m_outFd >= 0)
        close(m_outFd);
    if (m_errFd >= 0)
        close(m_errFd);
    if (m_pidFd >= 0)
        close(m_pidFd);
}

bool ChildProcess::start()
{
    // posix_spawn, unlike posix_spawnp, does not search PATH, so only an absolute path names the
    // program unambiguously.
    if (m_argv.empty() || m_argv[0].empty() || m_argv[0][0] != '/') {
        m_error = "program must be given by an absolute path";
        return false;
    }
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of the program; dup2 in the file actions clears
    // close-on-exec on the new descriptors 1 and 2 only.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return m_error = std::strerror(errno), false;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return m_error = std::strerror(errno), false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    // The pointers refer into m_argv's own strings, so m_argv must stay unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (auto& a : m_argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : m_environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // posix_spawn reports failure through its return value, not errno, hence strerror(rc) below.
    int rc = posix_spawn(&m_pid, m_argv[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends so that reads see end of file once the child closes its
    // copies.
    close(outPipe[1]);
    close(errPipe[1]);
    // The read ends are kept even when spawning failed, so the destructor still closes them.
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
    if (rc != 0) {
        m_pid = -1;
        m_error = m_argv[0] + ": " + std::strerror(rc);
        return false;
    }
    // pidfd_open can fail and return -1; finish then falls back to timed polling.
    m_pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    return true;
}

// Reads what is available until both pipes are closed or the deadline passes.
// Returns false on the deadline.
bool ChildProcess::pump(std::chrono::steady_clock::time_point deadline)
{
    // One call does at most one poll and one read per ready pipe, so callers loop until their
    // condition holds.
    pollfd fds[2];
    int count = 0;
    if (m_outFd >= 0)
        fds[count++] = { m_outFd, POLLIN, 0 };
    if (m_errFd >= 0)
        fds[count++] = { m_errFd, POLLIN, 0 };
    if (count == 0)
        return true;
    auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The remaining time is truncated to milliseconds: a deadline less than 1 ms away already
    // counts as passed.
    if (left.count() <= 0)
        return false;
    int ready = poll(fds, static_cast<nfds_t>(count), static_cast<int>(left.count()));
    // An interrupted poll counts as progress so callers retry; any other poll error is reported
    // like a passed deadline.
    if (ready < 0)
        return errno == EINTR;
    if (ready == 0)
        return false;
    for (int i = 0; i < count; ++i) {
        // A closed writer shows as POLLHUP; the read then returns 0 and the pipe is closed below.
        if (fds[i].revents == 0)
            continue;
        char buffer[4096];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        // The sink is chosen by comparing with the descriptor before it may be set to -1.
        std::string& sink = fds[i].fd == m_outFd ? m_result.out : m_result.err;
        if (n > 0) {
            sink.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            int& fd = fds[i].fd == m_outFd ? m_outFd : m_errFd;
            close(fd);
            fd = -1;
        }
    }
    return true;
}

bool ChildProcess::waitForOutput(
    const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Only standard output is tested; standard error is collected but never checked.
    while (!done(m_result.out)) {
        if (m_outFd < 0 && m_errFd < 0)
            return false;
        if (!pump(deadline))
            return done(m_result.out);
    }
    return true;
}

void ChildProcess::reap(bool block)
{
    // Once the child is reaped, its pid may belong to another process, so waitpid is never called
    // for it again.
    if (m_pid <= 0 || m_ended)
        return;
    int status = 0;
    pid_t r;
    do {
        // With WNOHANG a running child makes waitpid return 0, which leaves m_ended false.
        r = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == m_pid) {
        m_ended = true;
        if (WIFEXITED(status)) {
            m_result.exited = true;
            m_result.exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            m_result.signal = WTERMSIG(status);
        }
    }
}

ChildResult ChildProcess::finish(int signal, std::chrono::milliseconds timeout)
{
    // start failed or was never called: the stored reason is appended to the error output.
    if (m_pid <= 0) {
        m_result.err += m_error;
        return m_result;
    }
    // A child that has already been reaped is not signalled.
    if (signal != 0 && !m_ended)
        kill(m_pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Output first: the child ends by closing it (or is stuck).
    while (m_outFd >= 0 || m_errFd >= 0) {
        if (!pump(deadline))
            break;
    }
    while (!m_ended) {
        reap(false);
        if (m_ended)
            break;
        // The deadline passed with the child still running: it is killed and then waited for
        // without a time limit.
        if (std::chrono::steady_clock::now() >= deadline) {
            m_result.timedOut = true;
            kill(m_pid, SIGKILL);
            reap(true);
            break;
        }
        // Output is closed but the process has not ended yet: wait for its end.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (m_pidFd >= 0) {
            pollfd end { m_pidFd, POLLIN, 0 };
            // One extra millisecond keeps a truncated wait from being 0, e.g. 0.6 ms left becomes
            // a 1 ms poll.
            poll(&end, 1, static_cast<int>(left.count()) + 1);
        } else {
            pollfd none { -1, 0, 0 };
            // poll ignores a negative descriptor, so this only sleeps 10 ms.
            poll(&none, 1, 10);
        }
    }
    // Anything written between the deadline and the kill.
    while ((m_outFd >= 0 || m_errFd >= 0)
        && pump(std::chrono::steady_clock::now() + std::chrono::milliseconds(100))) { }
    return m_result;
}

ChildResult ChildProcess::run(
    std::vector<std::string> argv, std::vector<std::string> environment, std::chrono::milliseconds timeout)
{
    // start failure yields a default result: exited false, exitCode -1, with the reason in err.
    ChildProcess child(std::move(argv), std::move(environment));
    if (!child.start()) {
        ChildResult failed;
        failed.err = child.error();
        return failed;
    }
    return child.finish(0, timeout);
}
