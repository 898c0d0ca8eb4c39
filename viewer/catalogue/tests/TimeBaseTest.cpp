/*
 * Tests TimeBase's conversion of a recorder SYSTEMTIME into epoch milliseconds under a forced time
 * zone, the frame wall clock built on that instant, the E_FAIL raised for impossible calendar
 * fields, and RecordingKind's display text for each kind number.
 */
#include "catalogue/TimeBase.h"
#include "catalogue/RecordingKind.h"
#include "platform/OleException.h"

#include "testing/TestEnv.h"

#include <gtest/gtest.h>

namespace
{

TEST(TimeBaseTest, SyncInstantAndFrameClock)
{
    const SYSTEMTIME sync { 12, 1, 0, 23, 13, 14, 15, 250 };
    {
        ScopedTz tz("UTC");
        // The expected 1327324455 s is 2012-01-23 13:14:15 UTC, so the year field 12 stands for
        // 2012 here.
        const std::int64_t s = TimeBase::GetInstantMs(sync);
        EXPECT_EQ(s, 1327324455LL * 1000 + 250);
        EXPECT_EQ(TimeBase::GetFrameWallClockMs(s, 0, TimeBase::DefaultFrameTime), s);
        EXPECT_EQ(TimeBase::GetFrameWallClockMs(s, 30, 333333), s + 999); // 9999990 / 10000, truncated
        // Frame times are in 100 ns units: 1 × 400000 / 10000 gives 40 ms.
        EXPECT_EQ(TimeBase::GetFrameWallClockMs(s, 1, 400000), s + 40);
    }
    {
        ScopedTz tz("KST-9"); // local calendar time
        // KST-9 is nine hours ahead of UTC, so the same calendar fields name an instant nine hours
        // earlier.
        EXPECT_EQ(TimeBase::GetInstantMs(sync), (1327324455LL - 9 * 3600) * 1000 + 250);
    }
}

TEST(TimeBaseTest, ImpossibleTimesRaiseEFail)
{
    ScopedTz tz("UTC");
    const SYSTEMTIME bad[] = {
        { 12, 13, 0, 1, 0, 0, 0, 0 },
        { 12, 0, 0, 1, 0, 0, 0, 0 },
        { 12, 1, 0, 0, 0, 0, 0, 0 },
        { 12, 1, 0, 32, 0, 0, 0, 0 },
        { 12, 1, 0, 1, 24, 0, 0, 0 },
        { 12, 1, 0, 1, 0, 60, 0, 0 },
        { 12, 1, 0, 1, 0, 0, 60, 0 },
        { 0, 0, 0, 0, 0, 0, 0, 0 },
    };
    // Each entry must throw platform::OleException carrying E_FAIL. A normal return records a
    // failure, and any other exception type ends the test with an error.
    for (const SYSTEMTIME& t : bad) {
        try {
            TimeBase::GetInstantMs(t);
            ADD_FAILURE() << "accepted month " << t.wMonth << " day " << t.wDay;
        } catch (const platform::OleException& e) {
            EXPECT_EQ(e.GetCode(), E_FAIL);
        }
    }
}

TEST(TimeBaseTest, KindTexts)
{
    const std::pair<int, const char*> cases[] = {
        { -1, "알수없음" },
        { 0, "상시" },
        { 1, "이벤트" },
        { 2, "사용자" },
        { 3, "오디오" },
        { 4, "주차이벤트" },
        { 5, "주차모션" },
        { 6, "주차오디오" },
        { 7, "알수없음" },
        { -2, "알수없음" },
    };
    // Kinds -1, 7 and -2 all expect the same text, so the out-of-range kinds checked here share
    // one fallback.
    for (const auto& [kind, text] : cases)
        EXPECT_EQ(RecordingKind::GetText(kind), QString::fromUtf8(text)) << kind;
}

} // namespace
