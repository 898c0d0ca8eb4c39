// The one owner of the viewer's threads: a teardown that outlasts its wait is kept and counted,
// not let go; it is joined once it ends; releasing graphs leaves none behind; workers hear a stop;
// and the program's end waits for them only so long.

#include "platform/media/WorkerThreads.h"
#include "platform/media/tests/TestGraphs.h"
#include "platform/media/tests/TestVideos.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <future>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform::media;
using namespace std::chrono_literals;

TEST(WorkerThreads, ATeardownThatOutlastsItsWaitIsKeptCountedAndJoined)
{
    WorkerThreads threads;
    EXPECT_EQ(threads.Running(), 0);
    EXPECT_TRUE(threads.Run([] {}, 10s));
    EXPECT_EQ(threads.Running(), 0);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> ended { false };
    EXPECT_FALSE(threads.Run(
        [released, &ended] {
            released.wait();
            ended = true;
        },
        20ms));
    EXPECT_EQ(threads.Running(), 1);
    EXPECT_FALSE(threads.JoinAll(20ms));
    EXPECT_EQ(threads.Running(), 1);
    // Another teardown meanwhile goes its own way.
    EXPECT_TRUE(threads.Run([] {}, 10s));
    EXPECT_EQ(threads.Running(), 1);
    release.set_value();
    EXPECT_TRUE(threads.JoinAll(10s));
    EXPECT_TRUE(ended);
    EXPECT_EQ(threads.Running(), 0);
}

TEST(WorkerThreads, OneStillRunningAtTheEndIsJoinedByItsOwner)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> ended { false };
    {
        WorkerThreads threads;
        EXPECT_FALSE(threads.Run(
            [released, &ended] {
                released.wait();
                ended = true;
            },
            1ms));
        release.set_value();
    } // the owner's end joins it
    EXPECT_TRUE(ended);
}

TEST(WorkerThreads, ReleasedGraphsLeaveNoTeardownBehind)
{
    quorvel_test::VideoSpec spec;
    spec.frames = 10;
    const QString path = quorvel_test::TestVideo(spec);
    ASSERT_FALSE(path.isEmpty());
    for (int i = 0; i < 5; ++i) {
        quorvel_test::Built b = quorvel_test::BuildFor(path, nullptr);
        ASSERT_EQ(b.hr, S_OK);
        ASSERT_TRUE(SUCCEEDED(b.graph->Pause()));
        FilterState state;
        b.graph->GetState(5000, &state);
    }
    EXPECT_TRUE(WorkerThreads::Instance().JoinAll(10s));
    EXPECT_EQ(WorkerThreads::Instance().Running(), 0);
}

TEST(WorkerThreads, WorkersAreCountedHearTheirStopAndAreJoined)
{
    WorkerThreads threads;
    std::atomic<int> stopped { 0 };
    std::atomic<int> started { 0 };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(threads.Start([&](const WorkerStop& stop) {
            ++started;
            // Would run a minute but for the stop.
            if (stop.WaitFor(60s) && stop.Requested() && stop.Flag().load())
                ++stopped;
        }));
    EXPECT_EQ(threads.Running(), 3);
    EXPECT_FALSE(threads.JoinAll(20ms));
    threads.RequestStop();
    EXPECT_TRUE(threads.JoinAll(10s));
    EXPECT_EQ(started, 3);
    EXPECT_EQ(stopped, 3);
    EXPECT_EQ(threads.Running(), 0);

    // A worker started after the stop is not stopped by it.
    std::promise<bool> heard;
    ASSERT_TRUE(threads.Start([&](const WorkerStop& stop) { heard.set_value(stop.WaitFor(20ms)); }));
    EXPECT_FALSE(heard.get_future().get());
    EXPECT_TRUE(threads.JoinAll(10s));
}

TEST(WorkerThreads, ShutdownRefusesNewWorkAndJoinsThoseThatStop)
{
    WorkerThreads threads;
    std::atomic<bool> ended { false };
    ASSERT_TRUE(threads.Start([&](const WorkerStop& stop) {
        stop.WaitFor(60s);
        ended = true;
    }));
    EXPECT_TRUE(threads.Shutdown(10s, 0));
    EXPECT_TRUE(ended);
    bool ran = false;
    EXPECT_FALSE(threads.Start([&](const WorkerStop&) { ran = true; }));
    EXPECT_FALSE(ran);
    // What is let go on the way out still goes.
    bool tornDown = false;
    EXPECT_TRUE(threads.Run([&] { tornDown = true; }, 10s));
    EXPECT_TRUE(tornDown);
}

// A worker that asks for more work while its owner goes (a teardown that ends then asks for the
// heap to be trimmed) is refused, and the owner still joins every thread it started.
TEST(WorkerThreads, AnOwnerThatGoesRefusesWorkAndJoinsWhatItStarted)
{
    std::atomic<int> refused { 0 };
    std::atomic<int> ran { 0 };
    std::atomic<bool> tornDown { false };
    {
        WorkerThreads threads;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(threads.Start([&](const WorkerStop& stop) {
                stop.WaitFor(60s); // until the owner goes
                refused += threads.Start([&](const WorkerStop&) { ++ran; }) ? 0 : 1;
                // What is let go on the way out still goes.
                threads.Run([&] { tornDown = true; }, 10s);
            }));
    }
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(tornDown);
}

// What a work holds is destroyed on its thread before the thread counts as finished: a wait for
// the workers that reports none running must not leave their objects still being destroyed.
TEST(WorkerThreads, AWorkCountsAsRunningUntilWhatItHoldsIsGone)
{
    struct Held {
        Held(std::promise<void>* entered, std::shared_future<void> gate, std::atomic<bool>* gone)
            : entered(entered)
            , gate(std::move(gate))
            , gone(gone)
        {
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        std::promise<void>* entered;
        std::shared_future<void> gate;
        std::atomic<bool>* gone;
        ~Held()
        {
            entered->set_value();
            gate.wait_for(20s); // bounded: a faulty owner fails the test rather than hang it
            *gone = true;
        }
    };
    std::promise<void> entered;
    std::promise<void> open;
    std::atomic<bool> gone { false };
    WorkerThreads threads;
    // The work alone holds it: it goes on the worker's thread, whenever the work is done.
    ASSERT_TRUE(threads.Start(
        [held = std::make_shared<Held>(&entered, open.get_future().share(), &gone)](const WorkerStop&) {}));
    ASSERT_EQ(entered.get_future().wait_for(20s), std::future_status::ready);
    EXPECT_EQ(threads.Running(), 1);
    EXPECT_FALSE(threads.JoinAll(20ms));
    EXPECT_FALSE(gone);
    open.set_value();
    EXPECT_TRUE(threads.JoinAll(20s));
    EXPECT_TRUE(gone);
    EXPECT_EQ(threads.Running(), 0);
}

// Runs body in a forked child, which must end the process itself (a child that hangs is ended
// after 20 s), and returns the child's exit status, or -1 when it did not exit normally.
int ChildExitStatus(const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::alarm(20);
        body();
        ::_exit(3); // body must not return
    }
    int status = 0;
    pid_t waited = -1;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A worker that never hears its stop (a thread caught in a broken file) holds up the program's
// end only for the bound: the process ends with its own code, in time, with the thread running.
TEST(WorkerThreads, TheProgramsEndLeavesAStuckWorkerToTheSystem)
{
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ChildExitStatus([] {
        auto* threads = new WorkerThreads; // its end is the process's
        std::promise<void> never;
        std::shared_future<void> stuck = never.get_future().share();
        threads->Start([stuck](const WorkerStop&) { stuck.wait(); });
        const bool all = threads->Shutdown(300ms, 42);
        WorkerThreads::EndProcess(all ? 1 : 42);
    }),
        42);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// A teardown let go after the program's end began (what the application's own end releases) and
// still caught in its file when the owner goes: the owner does not leave the thread behind while
// the objects it uses are destroyed, it ends the process there with the program's own code,
// within its short bound.
TEST(WorkerThreads, TheOwnersEndEndsTheProcessWhenATeardownIsCaught)
{
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ChildExitStatus([] {
        auto* threads = new WorkerThreads;
        if (!threads->Shutdown(300ms, 42))
            WorkerThreads::EndProcess(2);
        std::promise<void> never;
        std::shared_future<void> stuck = never.get_future().share();
        threads->Run([stuck] { stuck.wait(); }, 1ms);
        delete threads;
        WorkerThreads::EndProcess(1); // the owner went with its thread still running
    }),
        42);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}
