/*
 * Checks TimerSet, which calls one callback with the id of each timer that fires. Setting a known
 * id again replaces its interval and returns the id, and KillTimer is true only for an active id.
 * The tests turn the Qt event loop with QTest waits.
 */
#include "platform/TimerSet.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(TimerSetTest, FiresWithItsIdAndSettingAgainReplaces)
{
    std::vector<UINT_PTR> fired;
    TimerSet timers([&](UINT_PTR id) { fired.push_back(id); });
    EXPECT_EQ(timers.SetTimer(1100, 60000), 1100u);
    EXPECT_EQ(timers.SetTimer(1100, 1), 1100u); // replaces the minute timer
    EXPECT_EQ(timers.Count(), 1);
    // Three firings within 5 s can only come from the 1 ms interval, so the minute timer was
    // replaced, not added beside it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() >= 3; }, 5000));
    for (UINT_PTR id : fired)
        EXPECT_EQ(id, 1100u);
    EXPECT_TRUE(timers.KillTimer(1100));
    EXPECT_FALSE(timers.KillTimer(1100));
    EXPECT_FALSE(timers.IsActive(1100));
    const size_t count = fired.size();
    QTest::qWait(30);
    EXPECT_EQ(fired.size(), count);
}

TEST(TimerSetTest, IdsAreIndependent)
{
    std::vector<UINT_PTR> fired;
    TimerSet timers([&](UINT_PTR id) { fired.push_back(id); });
    timers.SetTimer(27, 1);
    timers.SetTimer(13, 60000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fired.empty(); }, 5000));
    EXPECT_EQ(fired.front(), 27u);
    EXPECT_TRUE(timers.IsActive(13));
    timers.KillAll();
    EXPECT_EQ(timers.Count(), 0);
}
