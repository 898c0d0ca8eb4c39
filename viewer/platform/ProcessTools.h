#pragma once
// Finding, ending and starting processes of this program's own files. Processes are matched by
// their exact executable (/proc/<pid>/exe) and our user id only, never by a name fragment, and
// never this process itself. Programs are started by absolute path, without a shell.

#include <QString>

#include <chrono>
#include <sys/types.h>
#include <vector>

namespace platform
{

// The absolute path of this process's program file; empty when it cannot be read or the file
// is gone.
QString OwnExecutablePath();

// The executable of a process as the kernel reports it; empty when it cannot be read (another
// user's process, a zombie, a process that has ended).
QString ExecutablePathOf(pid_t pid);

// Processes other than this one, of our real user id, whose executable is exactly `absolutePath`
// (a process whose file was removed or replaced since it started still counts). Ascending pids.
std::vector<pid_t> FindProcessesByExecutable(const QString& absolutePath);

struct EndProcessLimits {
    std::chrono::milliseconds termWait { 3000 }; // after the polite request
    std::chrono::milliseconds killWait { 2000 }; // after the forced end
};

enum class EndProcessResult {
    Ended, // it ended (politely or by force) or had already gone
    NotOurs, // by the time we got hold of it, the pid no longer ran `absolutePath` as our user
    Failed // it could not be signalled, or outlived both waits
};

// Asks `pid` to end (SIGTERM), and forces it (SIGKILL) only when it is still there after
// limits.termWait. The process is checked to be ours and to run `absolutePath` after it was
// pinned, so a reused pid is never signalled. Both waits are bounded: the call always returns.
EndProcessResult EndProcess(pid_t pid, const QString& absolutePath, EndProcessLimits limits = {});

// Starts the program file `absolutePath` as a detached process with no arguments, in the current
// folder and environment. False when the path is not absolute or the program cannot be started.
bool StartProgramDetached(const QString& absolutePath);

} // namespace platform
