#pragma once
// Runs `write` in a child process whose files may grow to `cap` bytes only, as on a full card;
// writes past the cap fail with EFBIG instead of ending the child. The limit is the child's alone
// and works whoever runs the test, root included. Returns the child's exit code, -1 if it died,
// -2 if no child could be started.

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

inline int ExitCodeOfCappedChild(rlim_t cap, const std::function<int()>& write)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -2;
    if (pid == 0) {
        alarm(30); // bounds the parent's wait: a child stuck for any reason is ended
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = cap;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(90);
        _exit(write());
    }
    int status = 0;
    pid_t waited = -1;
    do
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `write` in a child process that is killed by SIGXFSZ (as by any sudden end) the moment a
// write takes one of its files past `cap` bytes, so that it leaves what a program killed midway
// leaves. Returns the signal that ended the child, 0 if it exited, -1 if no child ran.
inline int SignalOfChildKilledAtCap(rlim_t cap, const std::function<void()>& write)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        alarm(30);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit noCore {};
        setrlimit(RLIMIT_CORE, &noCore); // the signal's core dump would be a file of its own
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = cap;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(90);
        write();
        _exit(0);
    }
    int status = 0;
    pid_t waited = -1;
    do
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}
