/*
 * Tests LocalTimeToUnixSeconds, which reads calendar fields in the current time zone and returns
 * Unix seconds. ScopedTz sets the zone for one block. A field outside its range raises
 * OleException with E_FAIL, while a day past the end of its month rolls over into the next month.
 */
#include "platform/LocalTime.h"
#include "platform/OleException.h"

#include "testing/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{

TEST(LocalTimeTest, ConvertsInTheLocalZone)
{
    {
        ScopedTz tz("UTC");
        // In UTC, 2012-01-23 13:14:15 is 1327324455 seconds, and the epoch itself is 0.
        EXPECT_EQ(platform::LocalTimeToUnixSeconds(2012, 1, 23, 13, 14, 15), 1327324455);
        EXPECT_EQ(platform::LocalTimeToUnixSeconds(1970, 1, 1, 0, 0, 0), 0);
    }
    {
        ScopedTz tz("KST-9"); // UTC+9, no daylight saving
        // The zone is nine hours ahead, so the same wall time is nine hours earlier in UTC.
        EXPECT_EQ(platform::LocalTimeToUnixSeconds(2012, 1, 23, 13, 14, 15), 1327324455 - 9 * 3600);
    }
    {
        // Daylight saving is decided by the system: summer and winter differ by the zone's offset.
        ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
        // In January the zone is one hour ahead; in July, with daylight saving, it is two.
        EXPECT_EQ(platform::LocalTimeToUnixSeconds(2012, 1, 23, 13, 0, 0), 1327323600 - 3600);
        EXPECT_EQ(platform::LocalTimeToUnixSeconds(2012, 7, 23, 13, 0, 0), 1343048400 - 2 * 3600);
    }
}

TEST(LocalTimeTest, DayBeyondTheMonthRollsOver)
{
    ScopedTz tz("UTC");
    // February 2012 has 29 days, so day 31 is two days past its end, which is 2 March.
    EXPECT_EQ(platform::LocalTimeToUnixSeconds(2012, 2, 31, 0, 0, 0),
        platform::LocalTimeToUnixSeconds(2012, 3, 2, 0, 0, 0));
}

TEST(LocalTimeTest, OutOfRangeFieldsRaiseEFail)
{
    ScopedTz tz("UTC");
    struct Case {
        int y, mo, d, h, mi, s;
    };
    // Each case puts a single field just outside its range.
    const Case bad[] = {
        { 2012, 0, 1, 0, 0, 0 },
        { 2012, 13, 1, 0, 0, 0 },
        { 2012, 1, 0, 0, 0, 0 },
        { 2012, 1, 32, 0, 0, 0 },
        { 2012, 1, 1, 24, 0, 0 },
        { 2012, 1, 1, -1, 0, 0 },
        { 2012, 1, 1, 0, 60, 0 },
        { 2012, 1, 1, 0, 0, 60 },
    };
    // Every bad case must throw, and the code must be E_FAIL.
    for (const Case& c : bad) {
        try {
            platform::LocalTimeToUnixSeconds(c.y, c.mo, c.d, c.h, c.mi, c.s);
            ADD_FAILURE() << "no exception for " << c.mo << "/" << c.d << " " << c.h << ":" << c.mi << ":"
                          << c.s;
        } catch (const platform::OleException& e) {
            EXPECT_EQ(e.GetCode(), E_FAIL);
        }
    }
    // The edges themselves are fine.
    EXPECT_NO_THROW(platform::LocalTimeToUnixSeconds(2012, 12, 31, 23, 59, 59));
    EXPECT_NO_THROW(platform::LocalTimeToUnixSeconds(2012, 1, 1, 0, 0, 0));
}

} // namespace
