#include "BootScript.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

extern char** environ;

namespace BootScript
{

namespace
{

// Starts the program the way a shell starts a background job: its input is
// /dev/null, and an interrupt or quit from the terminal that ends the monitor
// does not cut the script short. Ignored signals stay ignored across exec, so
// they are ignored here just for the start, as system() does.
int spawn(const char* path, char* const argv[])
{
    posix_spawn_file_actions_t actions;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc != 0)
        return rc;
    rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0) {
        struct sigaction ignore {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        struct sigaction previousInt {
        };
        struct sigaction previousQuit {
        };
        sigaction(SIGINT, &ignore, &previousInt);
        sigaction(SIGQUIT, &ignore, &previousQuit);
        pid_t pid = 0;
        rc = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGQUIT, &previousQuit, nullptr);
    }
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

} // namespace

bool start(const char* path)
{
    // Nobody waits for the script: let the kernel reap it.
    struct sigaction action {
    };
    action.sa_handler = SIG_DFL;
    action.sa_flags = SA_NOCLDWAIT;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);

    // Started by its absolute path, without a command line for a shell to
    // interpret. A script without an interpreter line is handed to /bin/sh,
    // as the shell would have done.
    std::string scriptPath = path;
    char* direct[] = { scriptPath.data(), nullptr };
    int rc = spawn(path, direct);
    if (rc == ENOEXEC) {
        char shell[] = "/bin/sh";
        char* viaShell[] = { shell, scriptPath.data(), nullptr };
        rc = spawn(shell, viaShell);
    }
    if (rc != 0) {
        std::fprintf(stderr, "%s: %s\n", path, std::strerror(rc));
        return false;
    }
    return true;
}

} // namespace BootScript
