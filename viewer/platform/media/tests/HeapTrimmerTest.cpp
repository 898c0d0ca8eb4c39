// The heap trim of pipelines that went many at once: one trim for all the asks, held back while
// any other thread of the worker owner still runs, and given up when the program ends.

#include "platform/media/HeapTrimmer.h"
#include "platform/media/WorkerThreads.h"

#include <gtest/gtest.h>

#include <future>

using namespace platform::media;
using namespace std::chrono_literals;

TEST(HeapTrimmer, OneTrimOnceEveryOtherWorkerIsDone)
{
    WorkerThreads& threads = WorkerThreads::Instance();
    ASSERT_TRUE(threads.JoinAll(30s));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(threads.Start([released](const WorkerStop&) { released.wait_for(60s); }));
    for (int i = 0; i < 5; ++i)
        HeapTrimmer::TrimWhenQuiet();
    // One trimmer for all the asks, waiting while the other worker runs.
    EXPECT_EQ(threads.Running(), 2);
    EXPECT_FALSE(threads.JoinAll(HeapTrimmer::kQuiet * 3));
    EXPECT_EQ(threads.Running(), 2);
    release.set_value();
    EXPECT_TRUE(threads.JoinAll(30s));
    EXPECT_EQ(threads.Running(), 0);
    // Asked again, it trims again.
    HeapTrimmer::TrimWhenQuiet();
    EXPECT_EQ(threads.Running(), 1);
    EXPECT_TRUE(threads.JoinAll(30s));
}

// At the program's end a trim still waiting for quiet is given up: the system takes the memory
// back anyway, and the end does not wait for it.
TEST(HeapTrimmer, TheProgramsEndDoesNotWaitForATrim)
{
    WorkerThreads& threads = WorkerThreads::Instance();
    ASSERT_TRUE(threads.JoinAll(30s));
    ASSERT_TRUE(threads.Start([](const WorkerStop& stop) { stop.WaitFor(60s); }));
    HeapTrimmer::TrimWhenQuiet();
    EXPECT_EQ(threads.Running(), 2);
    // What the program's end does to every worker.
    threads.RequestStop();
    EXPECT_TRUE(threads.JoinAll(10s));
    EXPECT_EQ(threads.Running(), 0);
}
