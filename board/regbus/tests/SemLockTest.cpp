// regpoke's lock functions, called directly (host build only).

#include "regbus.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(SemLockTest, NullHandleIsRefusedWithAMessage)
{
    for (auto fn : { SemWait, SemRelease, DestroySem }) {
        CaptureStderr();
        EXPECT_EQ(fn(nullptr), -1);
        EXPECT_EQ(GetCapturedStderr(), "Error: Invalid Semaphore handler\n");
    }
}

TEST(SemLockTest, LockExcludesOtherThreadsUntilReleased)
{
    SemHandle handle = MakeSem();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(SemWait(handle), 0);
    int shared = 0;
    std::thread other([&] {
        SemWait(handle);
        shared = 2; // only after the main thread released the lock
        SemRelease(handle);
    });
    shared = 1;
    EXPECT_EQ(SemRelease(handle), 0);
    other.join();
    EXPECT_EQ(shared, 2);
    CaptureStderr();
    EXPECT_EQ(DestroySem(handle), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
}

// The mutex refuses to be destroyed while held: the failure is reported and
// the handle is still released.
TEST(SemLockTest, DestroyingAHeldLockReportsAndStillSucceeds)
{
    SemHandle handle = MakeSem();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(SemWait(handle), 0);
    CaptureStderr();
    EXPECT_EQ(DestroySem(handle), 0);
    EXPECT_EQ(GetCapturedStderr(), "Error: Sem_kill faill!!\n");
}

} // namespace
