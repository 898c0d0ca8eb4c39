#include "shell/ProgramEnd.h"

#include "platform/media/WorkerThreads.h"
#include "shell/QuorvelApp.h"

namespace ProgramEnd
{

int Finish(std::unique_ptr<CQuorvelApp> app, int exitCode, std::chrono::milliseconds workerWait)
{
    using platform::media::WorkerThreads;
    if (app)
        exitCode = app->ExitInstance(exitCode);
    // The main frame and its views go before the wait: what they let go (pipelines, panes still
    // opening) is handed to the worker owner and counted in it.
    app.reset();
    if (!WorkerThreads::Instance().Shutdown(workerWait)) {
        // A thread caught in a broken file, say, must not hold the program: it is left to the
        // system, and nothing it may be using (settings, the application object, the media
        // layer) is destroyed under it.
        WorkerThreads::EndProcess(exitCode);
    }
    return exitCode;
}

} // namespace ProgramEnd
