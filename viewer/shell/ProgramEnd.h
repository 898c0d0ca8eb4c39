#pragma once
// The program's end after its event loop, in one place for main() and for the tests that end a
// program as main() does.

#include <chrono>
#include <memory>

class CQuorvelApp;

namespace ProgramEnd
{

// How long the end waits for the threads still running (pipelines winding down, panes opening,
// pictures decoding, the map's workers): together with the rest of the end, the process is gone
// within 2 seconds of the window closing.
inline constexpr std::chrono::milliseconds kWorkerWait { 1500 };

// Runs app's ExitInstance and destroys app, and with it the main frame and its views, which hand
// what they still run to the worker owner as they go. Then every worker is asked to stop and
// given workerWait to end, and what they handed back is released with its pipelines within the
// same wait. Returns exitCode for main() to return, after which the QApplication and
// the program's static objects are destroyed. When a worker is still running after the wait, it
// is left to the operating system: the process ends here with exitCode, before anything that
// worker may be using is destroyed under it.
int Finish(
    std::unique_ptr<CQuorvelApp> app, int exitCode, std::chrono::milliseconds workerWait = kWorkerWait);

} // namespace ProgramEnd
