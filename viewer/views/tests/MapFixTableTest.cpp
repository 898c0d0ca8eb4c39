// The frame-to-fix and fix-to-frame tables: the one-pass build against the walk for each frame.
#include "testing/TestEnv.h"
#include "views/FixTable.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace
{

SYSTEMTIME At(int hour, int minute, int second, int ms = 0)
{
    SYSTEMTIME t {};
    t.wYear = 12;
    t.wMonth = 1;
    t.wDay = 23;
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
}

// A record synced at 13:14:15.000 with fixes at the given offsets (ms) from the sync time.
tagDATAFILEINFO Record(std::initializer_list<int> offsetsMs)
{
    tagDATAFILEINFO info;
    info.loaded = 1;
    info.syncTime = At(13, 14, 15);
    for (int ms : offsetsMs) {
        tagGPSINFO fix;
        const int total = 15 * 1000 + ms;
        fix.time = At(13, 14 + total / 60000, (total / 1000) % 60, total % 1000);
        info.fixes.push_back(fix);
    }
    return info;
}

constexpr std::int64_t k10Fps = 1000000; // 100 ms per frame

class MapFixTableTest : public ::testing::Test
{
protected:
    ScopedTz tz { "UTC" };
};

} // namespace

TEST_F(MapFixTableTest, FindFixForFrameAtTheWindowEdges)
{
    // Frame f at 10 fps has the clock sync + 100 f ms; a fix matches from T to T + 999 ms.
    const struct {
        int fixOffsetMs;
        int frame;
        int expected;
    } cases[] = {
        { 1000, 10, 0 }, // t == T
        { 1999, 10, 0 }, // t == T + 999
        { 2000, 10, -1 }, // t == T + 1000: too late
        { 999, 10, -1 }, // t == T - 1: passed, and no fix left
        { 0, 0, 0 }, // frame 0 on the sync instant
    };
    for (const auto& c : cases) {
        const tagDATAFILEINFO info = Record({ c.fixOffsetMs });
        EXPECT_EQ(CFixTable::FindFixForFrame(info, c.frame, k10Fps), c.expected)
            << "fix at +" << c.fixOffsetMs << " frame " << c.frame;
        CFixTable table;
        table.Build(info, 100, k10Fps);
        EXPECT_EQ(table.FixForFrame(c.frame), c.expected)
            << "fix at +" << c.fixOffsetMs << " frame " << c.frame;
    }
}

TEST_F(MapFixTableTest, WalkStopsAtTheFirstFixPastTheWindowEvenOutOfOrder)
{
    // Fix 0 is two seconds late for frame 0; fix 1 (stored later, earlier in time) would fit
    // but the walk never reaches it.
    const tagDATAFILEINFO info = Record({ 2000, 500 });
    EXPECT_EQ(CFixTable::FindFixForFrame(info, 0, k10Fps), -1);
    CFixTable table;
    table.Build(info, 30, k10Fps);
    EXPECT_EQ(table.FixForFrame(0), -1);
    EXPECT_EQ(table.FixForFrame(10), -1); // fix 0 exactly one second after the frame
    EXPECT_EQ(table.FixForFrame(11), 0);
    EXPECT_EQ(table.FrameForFix(0), 20);
    EXPECT_EQ(table.FrameForFix(1), -1);
}

TEST_F(MapFixTableTest, TablesKeepTheHighestFrameAndTheEndPosition)
{
    // 1 fix per second, 10 frames per second, 3 seconds of video: frame count 30 has an entry.
    const tagDATAFILEINFO info = Record({ 0, 1000, 2000, 3000 });
    CFixTable table;
    table.Build(info, 30, k10Fps);
    EXPECT_EQ(table.FixForFrame(0), 0);
    EXPECT_EQ(table.FixForFrame(1), 1); // T = 100: fix 0 passed, fix 1 at 1000 within 999
    EXPECT_EQ(table.FixForFrame(10), 1);
    EXPECT_EQ(table.FixForFrame(11), 2);
    EXPECT_EQ(table.FixForFrame(30), 3);
    EXPECT_EQ(table.FixForFrame(31), -1);
    EXPECT_EQ(table.FrameForFix(0), 0);
    EXPECT_EQ(table.FrameForFix(1), 10);
    EXPECT_EQ(table.FrameForFix(2), 20);
    EXPECT_EQ(table.FrameForFix(3), 30);
    EXPECT_EQ(table.FrameEntries(), 31);
}

TEST_F(MapFixTableTest, DuplicateTimesAndFixesOutsideTheVideo)
{
    // The first of two equal times wins every frame; a fix before frame 0 or after the end
    // gets no frame.
    const tagDATAFILEINFO info = Record({ -5000, 500, 500, 9000 });
    CFixTable table;
    table.Build(info, 20, k10Fps);
    EXPECT_EQ(table.FrameForFix(0), -1);
    EXPECT_EQ(table.FrameForFix(1), 5);
    EXPECT_EQ(table.FrameForFix(2), -1);
    EXPECT_EQ(table.FrameForFix(3), -1);
}

TEST_F(MapFixTableTest, OnePassEqualsTheWalkForEveryFrame)
{
    // Random records, ordered and shuffled, with gaps, duplicates and odd frame times.
    std::mt19937 random(20121023);
    for (int round = 0; round < 40; ++round) {
        tagDATAFILEINFO info;
        info.loaded = 1;
        info.syncTime = At(13, 14, 15);
        const int n = 1 + static_cast<int>(random() % 60);
        int ms = static_cast<int>(random() % 4000) - 2000;
        for (int i = 0; i < n; ++i) {
            ms += static_cast<int>(random() % 1500);
            if (round % 3 == 0 && random() % 4 == 0)
                ms -= static_cast<int>(random() % 3000); // out of time order
            const int total = 30000 + ms;
            tagGPSINFO fix;
            fix.time = At(13, 14 + total / 60000, (total / 1000) % 60, total % 1000);
            info.fixes.push_back(fix);
        }
        const std::int64_t frameTimes[] = { 333333, 400000, 1000000, 166833, 0 };
        const std::int64_t frameTime = frameTimes[round % 5];
        const int frames = 50 + static_cast<int>(random() % 600);
        CFixTable table;
        table.Build(info, frames, frameTime);
        for (int f = 0; f <= frames + 1; ++f) {
            const int expected = f <= frames ? CFixTable::FindFixForFrame(info, f, frameTime) : -1;
            ASSERT_EQ(table.FixForFrame(f), expected) << "round " << round << " frame " << f;
            if (expected >= 0) {
                ASSERT_GE(table.FrameForFix(expected), f);
            }
        }
    }
}

TEST_F(MapFixTableTest, ImpossibleTimesMatchNothingAndStopNothing)
{
    tagDATAFILEINFO info = Record({ 0, 1000 });
    info.fixes[0].time.wMonth = 13; // cannot exist
    CFixTable table;
    table.Build(info, 20, k10Fps);
    EXPECT_EQ(table.FrameForFix(0), -1);
    EXPECT_EQ(table.FixForFrame(5), 1);

    info = Record({ 0, 1000 });
    info.syncTime.wDay = 0;
    table.Build(info, 20, k10Fps);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(CFixTable::FindFixForFrame(info, 0, k10Fps), -1);
}

TEST_F(MapFixTableTest, MarkedFixAtTheEndAndInTheGridsPositions)
{
    // A recording of 8 s at 25 frames a second whose data file holds a fix for each of its 8
    // seconds (0 to 7 s): frames 176 to 200 (7.04 s to the end position at 8 s) have no fix of
    // their own, which is where playback ends and where 4- and 9-pane grids stand at the end.
    constexpr std::int64_t k25Fps = 400000;
    const tagDATAFILEINFO info = Record({ 0, 1000, 2000, 3000, 4000, 5000, 6000, 7000 });
    CFixTable table;
    table.Build(info, 200, k25Fps);
    const struct {
        int frame;
        int own; // the frame's own fix (the frame-to-fix table)
        int marked; // the fix the map marks there
    } cases[] = {
        { 0, 0, 0 }, { 1, 1, 1 }, // 40 ms: the next fix lies within a second
        { 150, 6, 6 }, { 175, 7, 7 }, // 7 s exactly: the last fix
        { 176, -1, 7 }, // past the last fix: it stays marked
        { 191, -1, 7 }, // pane 0 of a 9-pane grid at the end
        { 196, -1, 7 }, // pane 0 of a 4-pane grid at the end
        { 199, -1, 7 }, { 200, -1, 7 }, // the end position
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table.FixForFrame(c.frame), c.own) << "frame " << c.frame;
        EXPECT_EQ(table.FixPassedAt(c.frame), c.marked) << "frame " << c.frame;
    }
}

TEST_F(MapFixTableTest, MarkedFixInAGapAndBeforeTheTrack)
{
    // A track that starts 2.5 s into the video and pauses between 3 s and 6 s.
    const tagDATAFILEINFO info = Record({ 2500, 3000, 6000 });
    CFixTable table;
    table.Build(info, 80, k10Fps);
    const struct {
        int frame;
        int own;
        int marked;
    } cases[] = {
        { 0, -1, -1 }, // before the track: nothing passed yet
        { 15, -1, -1 }, // 1.5 s: the first fix is a second or more ahead
        { 16, 0, 0 },
        { 25, 0, 0 },
        { 26, 1, 1 },
        { 30, 1, 1 },
        { 31, -1, 1 }, // in the gap: the fix before it
        { 50, -1, 1 },
        { 51, 2, 2 },
        { 60, 2, 2 },
        { 61, -1, 2 }, // after the track
        { 80, -1, 2 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table.FixForFrame(c.frame), c.own) << "frame " << c.frame;
        EXPECT_EQ(table.FixPassedAt(c.frame), c.marked) << "frame " << c.frame;
    }

    // An empty table marks nothing.
    table.Clear();
    EXPECT_EQ(table.FixPassedAt(30), -1);
}

TEST_F(MapFixTableTest, MarkedFixIsTheFixOfTheNearestEarlierMatchedFrame)
{
    // Against the walk for every frame, on random tracks with gaps and fixes out of order.
    std::mt19937 random(20261216);
    for (int round = 0; round < 30; ++round) {
        tagDATAFILEINFO info;
        info.loaded = 1;
        info.syncTime = At(13, 14, 15);
        const int n = 1 + static_cast<int>(random() % 40);
        int ms = static_cast<int>(random() % 6000) - 3000;
        for (int i = 0; i < n; ++i) {
            ms += static_cast<int>(random() % 2500);
            if (round % 4 == 0 && random() % 5 == 0)
                ms -= static_cast<int>(random() % 3000);
            const int total = 30000 + ms;
            tagGPSINFO fix;
            fix.time = At(13, 14 + total / 60000, (total / 1000) % 60, total % 1000);
            info.fixes.push_back(fix);
        }
        const std::int64_t frameTime = round % 2 ? 400000 : 333667;
        const int frames = 100 + static_cast<int>(random() % 500);
        CFixTable table;
        table.Build(info, frames, frameTime);
        int passed = -1;
        for (int f = 0; f <= frames; ++f) {
            const int own = CFixTable::FindFixForFrame(info, f, frameTime);
            if (own >= 0)
                passed = own;
            ASSERT_EQ(table.FixPassedAt(f), passed) << "round " << round << " frame " << f;
        }
    }
}
