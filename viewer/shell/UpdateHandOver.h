#pragma once
// The start-up half of the self-update: the viewer runs as `quorvel`; a downloaded newer copy runs
// as `quorvelupdate` in the same folder. The copy ends the old viewer, puts itself in place as
// `quorvel` and starts that; the next normal start ends any leftover copy and removes its file.
// Only processes running exactly those two files under our user id are ever ended.

#include "platform/WinTypes.h"

#include <QString>

#include <chrono>
#include <functional>

// Ends one running process of ours whose program file is exactly `programPath` (asked first,
// forced after a bounded wait). 1 when one ended, 0 when none matched or it could not be ended,
// so a caller repeating it until 0 always stops.
int KillProcessByName(const QString& programPath);

// Starts the program file at the absolute `programPath` with no arguments and does not wait for
// it. On failure shows "Failed to create process." and returns FALSE.
BOOL LaunchProcess(const QString& programPath);

class UpdateHandOver
{
public:
    static QString ViewerFileName() { return QStringLiteral("quorvel"); }
    static QString UpdateFileName() { return QStringLiteral("quorvelupdate"); }
    static constexpr int kDeleteTries = 100;
    static constexpr std::chrono::milliseconds kRetryPause { 100 };
    // Upper bound of one "end every matching process" round; each KillProcessByName is bounded too.
    static constexpr int kMaxKillsPerRound = 64;

    struct Services {
        std::function<int(const QString&)> killOne = KillProcessByName;
        std::function<BOOL(const QString&)> launch = LaunchProcess;
        std::function<void(std::chrono::milliseconds)> pause;
    };

    enum class Outcome {
        RunAsViewer, // go on and open the main window
        EndProcess // the new viewer has been started; this process ends without a window
    };

    // 1 for a normal viewer, 0 for the update copy (the file name, compared lower-cased);
    // `programFolder` gets the folder with a trailing separator, or stays empty when `ownPath` is
    // empty or not absolute (then the result is 1).
    static int RoleOf(const QString& ownPath, QString* programFolder);

    // Runs the hand-over for the process whose program file is `ownPath`. Without a known absolute
    // path nothing is ended, removed or started.
    static Outcome Run(const QString& ownPath);
    static Outcome Run(const QString& ownPath, const Services& services);

    // Puts a copy of `source` (mode included) at `target` in one step: the bytes go to a temporary
    // file in the target's folder that is renamed over the target, so `target` is at every moment
    // either the old or the complete new program.
    static bool ReplaceProgramFile(const QString& source, const QString& target);
};
