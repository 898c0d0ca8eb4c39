#include "BootScript.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/types.h>

extern char** environ;

namespace BootScript {

namespace {

int spawn(const char* path, char* const argv[])
{
    pid_t pid = 0;
    return posix_spawn(&pid, path, nullptr, nullptr, argv, environ);
}

}  // namespace

bool start(const char* path)
{
    // Nobody waits for the script: let the kernel reap it.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    action.sa_flags = SA_NOCLDWAIT;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);

    // Started by its absolute path, without a command line for a shell to
    // interpret. A script without an interpreter line is handed to /bin/sh,
    // as the shell would have done.
    std::string scriptPath = path;
    char* direct[] = {scriptPath.data(), nullptr};
    int rc = spawn(path, direct);
    if (rc == ENOEXEC) {
        char shell[] = "/bin/sh";
        char* viaShell[] = {shell, scriptPath.data(), nullptr};
        rc = spawn(shell, viaShell);
    }
    if (rc != 0) {
        std::fprintf(stderr, "%s: %s\n", path, std::strerror(rc));
        return false;
    }
    return true;
}

}  // namespace BootScript
