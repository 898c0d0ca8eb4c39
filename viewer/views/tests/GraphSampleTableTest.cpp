/*
 * Tests how samples are matched to video frames and how sample clock times become millisecond
 * values. BuildFrameSampleTable makes one map from each frame to the first sample inside that
 * frame's time window, and the cases hold it against ScanSampleForFrame, a per-frame search used
 * as the reference. ConvertSampleTimes makes the SampleTime list both take, leaving out samples
 * whose time cannot be read while keeping each kept sample's original index.
 */
#include "views/SampleTable.h"

#include "catalogue/TimeBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>

using namespace graph;

namespace
{

// Builds a sample with the given clock time on a fixed date; hours and seconds are passed through
// unchecked so that conversion can reject out-of-range ones.
tagACCELINFO At(int hour, int minute, int second, int ms)
{
    tagACCELINFO s;
    s.time.wYear = 12;
    s.time.wMonth = 1;
    s.time.wDay = 23;
    s.time.wHour = static_cast<WORD>(hour);
    s.time.wMinute = static_cast<WORD>(minute);
    s.time.wSecond = static_cast<WORD>(second);
    s.time.wMilliseconds = static_cast<WORD>(ms);
    return s;
}

} // namespace

TEST(GraphSampleTableTest, FramesMatchTheFirstSampleInsideTheirWindow)
{
    // F 333333: frame 3 covers [99, 132), frame 30 [999, 1032), frame 31 [1033, 1066).
    const std::vector<SampleTime> samples { { 100, 0 }, { 120, 1 }, { 999, 2 }, { 1032, 3 }, { 1033, 4 } };
    // The windows in the comment start at f × 333333 / 10000 ms and last 333333 / 10000 = 33 ms,
    // both truncated: frame 3 starts at 99 and frame 30 at 999. 120 also falls in frame 3, but the
    // earlier sample is kept.
    const FrameSampleTable table = BuildFrameSampleTable(samples, 0, 333333, 300);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at(3), 0); // the first of two in the window
    EXPECT_EQ(table.at(30), 2); // at the window's start
    EXPECT_EQ(table.count(2), 0u);
    EXPECT_EQ(table.count(29), 0u);
    EXPECT_EQ(table.at(31), 4); // 1032 is past frame 30's end and before frame 31's start
    for (std::int64_t f = 0; f < 300; ++f) {
        const auto it = table.find(static_cast<int>(f));
        // A frame absent from the table reads as −1, the scan's answer for no sample.
        EXPECT_EQ(it == table.end() ? -1 : it->second, ScanSampleForFrame(samples, 0, 333333, f)) << f;
    }
}

TEST(GraphSampleTableTest, TableCoversFramesZeroToCountLessOne)
{
    // Frame 299 covers [9966, 9999); frame 300, the end position, is not in the table.
    const std::vector<SampleTime> samples { { 0, 0 }, { 9966, 1 }, { 9999, 2 } };
    const FrameSampleTable table = BuildFrameSampleTable(samples, 0, 333333, 300);
    EXPECT_EQ(table.at(0), 0);
    EXPECT_EQ(table.at(299), 1);
    EXPECT_EQ(table.count(300), 0u);
    // The scan still finds a sample for frame 300, so its absence from the table comes from the
    // frame count, not from missing data.
    EXPECT_EQ(ScanSampleForFrame(samples, 0, 333333, 300), 2);
}

TEST(GraphSampleTableTest, OnePassAgreesWithTheScanForSamplesInAnyOrder)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(-400, 400);
    // The fixed seed makes every round repeatable. When round % 3 is 0 the times rise by 50 ms
    // steps; otherwise jitter of up to ±400 or ±800 ms adds steps back and repeated times.
    for (int round = 0; round < 20; ++round) {
        std::vector<SampleTime> samples;
        for (int i = 0; i < 200; ++i) {
            // Mostly ascending, with steps back and repeated times as a recorder can write.
            samples.push_back({ 1'000'000 + i * 50 + jitter(random) * (round % 3), i });
        }
        const std::int64_t frameTime = round % 2 ? 333333 : 400000;
        // The sync time equals the first nominal time, so jittered samples can fall before it.
        const FrameSampleTable table = BuildFrameSampleTable(samples, 1'000'000, frameTime, 330);
        for (std::int64_t f = 0; f < 330; ++f) {
            const auto it = table.find(static_cast<int>(f));
            ASSERT_EQ(
                it == table.end() ? -1 : it->second, ScanSampleForFrame(samples, 1'000'000, frameTime, f))
                << "round " << round << " frame " << f;
        }
    }
}

TEST(GraphSampleTableTest, FramesWithoutLengthMatchNothing)
{
    const std::vector<SampleTime> samples { { 0, 0 }, { 1, 1 } };
    // A 9999 frame time gives windows of 0 ms, which no sample can fall inside.
    EXPECT_TRUE(BuildFrameSampleTable(samples, 0, 0, 100).empty());
    EXPECT_TRUE(BuildFrameSampleTable(samples, 0, 9999, 100).empty()); // under a millisecond
    EXPECT_TRUE(BuildFrameSampleTable({}, 0, 333333, 100).empty());
    EXPECT_TRUE(BuildFrameSampleTable(samples, 0, 333333, 0).empty());
    EXPECT_EQ(ScanSampleForFrame(samples, 0, 0, 0), -1);
}

TEST(GraphSampleTableTest, ConversionSharesMinutesAndLeavesOutUnreadableTimes)
{
    // The zone is fixed for the conversion and cleared at the end so that later tests see the
    // process default again.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    std::vector<tagACCELINFO> samples { At(13, 14, 15, 250), At(13, 14, 59, 999), At(13, 15, 0, 0),
        At(13, 14, 75, 0), At(24, 0, 0, 0), At(13, 16, 1, 5) };
    int failures = 0;
    const std::vector<SampleTime> times = ConvertSampleTimes(samples, &failures);
    // Second 75 and hour 24 are the two unreadable times; each is counted once and left out.
    EXPECT_EQ(failures, 2);
    ASSERT_EQ(times.size(), 4u);
    const std::vector<int> kept { 0, 1, 2, 5 };
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Kept entries carry their sample's original index, so 5 follows 2 after the gap, and
        // their ms must equal what TimeBase gives for that same sample.
        EXPECT_EQ(times[i].index, kept[i]);
        EXPECT_EQ(times[i].ms, TimeBase::GetInstantMs(samples[static_cast<std::size_t>(kept[i])].time));
    }
    unsetenv("TZ");
    tzset();
}
