#include "shell/ProgramEnd.h"

#include "platform/media/WorkerThreads.h"
#include "shell/QuorvelApp.h"

#include <QCoreApplication>

#include <algorithm>

namespace ProgramEnd
{

namespace
{

// Pipelines released at the very end get at least this long to stop, however long the workers took.
constexpr std::chrono::milliseconds kLeastTeardownWait { 250 };

} // namespace

int Finish(std::unique_ptr<CQuorvelApp> app, int exitCode, std::chrono::milliseconds workerWait)
{
    using platform::media::WorkerThreads;
    using Clock = std::chrono::steady_clock;
    if (app)
        exitCode = app->ExitInstance(exitCode);
    // The main frame and its views go before the wait: what they let go (pipelines, panes still
    // opening) is handed to the worker owner and counted in it.
    app.reset();
    const auto until = Clock::now() + workerWait;
    WorkerThreads& threads = WorkerThreads::Instance();
    bool ended = threads.Shutdown(workerWait, exitCode);
    if (ended) {
        // Workers that ended meanwhile handed what they made back to this thread (a pane's
        // player opened for nobody): released here, while the application can still take what
        // that posts, with their pipelines going to teardown threads, which get what is left of
        // the wait.
        QCoreApplication::sendPostedEvents();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        ended = threads.JoinAll(std::max(left, kLeastTeardownWait));
    }
    if (!ended) {
        // A thread caught in a broken file, say, must not hold the program: it is left to the
        // system, and nothing it may be using (settings, the application object, the media
        // layer) is destroyed under it.
        WorkerThreads::EndProcess(exitCode);
    }
    return exitCode;
}

} // namespace ProgramEnd
