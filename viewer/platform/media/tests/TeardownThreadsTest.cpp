// The one owner of the threads that stop and free pipelines: a teardown that outlasts its wait is
// kept and counted, not let go; it is joined once it ends; and releasing graphs leaves none behind.

#include "platform/media/TeardownThreads.h"
#include "platform/media/tests/TestGraphs.h"
#include "platform/media/tests/TestVideos.h"

#include <gtest/gtest.h>

#include <future>

using namespace platform::media;
using namespace std::chrono_literals;

TEST(TeardownThreads, ATeardownThatOutlastsItsWaitIsKeptCountedAndJoined)
{
    TeardownThreads threads;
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

TEST(TeardownThreads, OneStillRunningAtTheEndIsJoinedByItsOwner)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> ended { false };
    {
        TeardownThreads threads;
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

TEST(TeardownThreads, ReleasedGraphsLeaveNoTeardownBehind)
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
    EXPECT_TRUE(TeardownThreads::Instance().JoinAll(10s));
    EXPECT_EQ(TeardownThreads::Instance().Running(), 0);
}
