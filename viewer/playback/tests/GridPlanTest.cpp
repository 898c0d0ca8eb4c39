// The grid's rules on their own: no widget, no player.

#include "playback/GridPlan.h"
#include "playback/RecordingEnd.h"

#include <gtest/gtest.h>

#include <string>

using Result = GridPlan::PaneResult;
using Outcome = GridPlan::Tick::Outcome;

TEST(GridPlan, PaneBounds)
{
    const struct {
        LONGLONG count;
        int panes;
        int index;
        GridPlan::Bounds expected;
    } cases[] = {
        { 1000, 4, 0, { 0, 996 } },
        { 1000, 4, 3, { 3, 999 } },
        { 1000, 25, 24, { 24, 999 } },
        // Shorter than the grid: a pane past the end keeps to the last frame.
        { 10, 25, 0, { 0, 0 } },
        { 10, 25, 9, { 9, 9 } },
        { 10, 25, 24, { 9, 9 } },
        { 25, 25, 24, { 24, 24 } },
        // Nothing to show: everything at 0.
        { 0, 4, 0, { 0, 0 } },
        { 0, 4, 3, { 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridPlan::PaneBounds(c.count, c.panes, c.index), c.expected)
            << c.count << " " << c.panes << " " << c.index;
}

TEST(GridPlan, StartAndPanePositions)
{
    const struct {
        LONGLONG position;
        LONGLONG count;
        int panes;
        LONGLONG start;
    } starts[] = {
        { 100, 1000, 4, 100 },
        { 996, 1000, 4, 996 },
        { 997, 1000, 4, 996 },
        { 1000, 1000, 4, 996 },
        { 990, 1000, 25, 975 },
        { 4, 10, 25, 0 },
        { 0, 0, 4, 0 },
    };
    for (const auto& c : starts)
        EXPECT_EQ(GridPlan::GridStart(c.position, c.count, c.panes), c.start) << c.position << " " << c.count;

    const struct {
        LONGLONG start;
        LONGLONG count;
        int panes;
        int index;
        LONGLONG position;
    } positions[] = {
        { 100, 1000, 4, 0, 100 },
        { 100, 1000, 4, 3, 103 },
        { 996, 1000, 4, 3, 999 },
        // A position another view set past the grid's last start keeps each pane in its bounds.
        { 999, 1000, 4, 0, 996 },
        { 999, 1000, 4, 3, 999 },
        { 0, 10, 25, 12, 9 },
        { 0, 10, 25, 5, 5 },
    };
    for (const auto& c : positions)
        EXPECT_EQ(GridPlan::PanePosition(c.start, c.count, c.panes, c.index), c.position)
            << c.start << " " << c.index;
}

TEST(GridPlan, OnePaneStepBothDirections)
{
    const struct {
        LONGLONG current;
        double rate;
        LONGLONG count;
        int panes;
        int index;
        GridPlan::PaneStep expected;
    } cases[] = {
        { 100, 1.0, 1000, 4, 0, { 101, Result::Ordinary } },
        { 100, 4.0, 1000, 4, 2, { 104, Result::Ordinary } },
        { 100, -2.0, 1000, 4, 0, { 98, Result::Ordinary } },
        // Whole frames only.
        { 100, 0.5, 1000, 4, 0, { 100, Result::Ordinary } },
        { 100, -2.7, 1000, 4, 0, { 98, Result::Ordinary } },
        // Reaching the upper bound ends there (reaching, not only passing).
        { 995, 1.0, 1000, 4, 0, { 996, Result::EndBound } },
        { 994, 1.0, 1000, 4, 0, { 995, Result::Ordinary } },
        { 990, 32.0, 1000, 4, 1, { 997, Result::EndBound } },
        // Below the lower bound ends there; the lower bound itself is an ordinary step.
        { 3, -1.0, 1000, 4, 3, { 3, Result::StartBound } },
        { 4, -1.0, 1000, 4, 3, { 3, Result::Ordinary } },
        { 0, -1.0, 1000, 4, 0, { 0, Result::StartBound } },
        { 10, -32.0, 1000, 25, 5, { 5, Result::StartBound } },
        // A recording shorter than the grid: every pane is at its end at once.
        { 9, 1.0, 10, 25, 24, { 9, Result::EndBound } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridPlan::StepPane(c.current, c.rate, c.count, c.panes, c.index), c.expected)
            << c.current << " " << c.rate << " " << c.index;
}

TEST(GridPlan, PublishedFrameAtTheEndStandsForTheFrameCount)
{
    EXPECT_EQ(GridPlan::PublishedFrame(996, true, 1000, 4), 1000);
    EXPECT_EQ(GridPlan::PublishedFrame(0, true, 10, 25), 10);
    EXPECT_EQ(GridPlan::PublishedFrame(0, false, 1000, 4), 0);
    EXPECT_EQ(GridPlan::PublishedFrame(500, false, 1000, 4), 500);
}

TEST(GridPlan, ATickAdvancesTheRecordingOnceAtMost)
{
    // Each string is one tick: per pane M moved, B reached a bound, F seek failed. Expected: the
    // panes whose step stops play (pause) and whether the recording advances after the tick.
    const struct {
        const char* panes;
        const char* pauses;
        bool advance;
    } cases[] = {
        { "MMMM", "----", false },
        { "BBBB", "PPPP", true },
        { "BBBBBBBBB", "PPPPPPPPP", true },
        { "MMMB", "---P", true },
        { "FMMM", "P---", false },
        { "FFFF", "PPPP", false },
        { "FBMM", "PP--", true },
        { "", "", false },
    };
    for (const auto& c : cases) {
        GridPlan::Tick tick;
        std::string pauses;
        for (const char* p = c.panes; *p; ++p) {
            const Outcome o = *p == 'M' ? Outcome::Moved
                : *p == 'B'             ? Outcome::ReachedBound
                                        : Outcome::SeekFailed;
            pauses += tick.Record(o) ? 'P' : '-';
        }
        EXPECT_EQ(pauses, c.pauses) << c.panes;
        EXPECT_EQ(tick.AdvanceAfterwards(), c.advance) << c.panes;
    }
}

TEST(RecordingEnd, EveryLayoutDirectionAndPlace)
{
    using A = RecordingEnd::Action;
    const struct {
        bool continuous;
        bool forward;
        bool grid;
        int index;
        int count;
        A expected;
    } cases[] = {
        // Continuous play off: stay at the end reached, in either layout.
        { false, true, false, 0, 3, A::ShowBound },
        { false, false, false, 1, 3, A::ShowBound },
        { false, true, true, 0, 3, A::ShowBound },
        { false, false, true, 2, 3, A::ShowBound },
        // On, single layout.
        { true, true, false, 0, 3, A::OpenNext },
        { true, true, false, 1, 3, A::OpenNext },
        { true, true, false, 2, 3, A::ShowBound },
        { true, false, false, 2, 3, A::OpenPrevious },
        { true, false, false, 1, 3, A::OpenPrevious },
        { true, false, false, 0, 3, A::StopAtStart },
        { true, true, false, 0, 1, A::ShowBound },
        { true, false, false, 0, 1, A::StopAtStart },
        // On, grid.
        { true, true, true, 0, 3, A::OpenNext },
        { true, true, true, 2, 3, A::Nothing },
        { true, false, true, 2, 3, A::OpenPrevious },
        { true, false, true, 0, 3, A::Nothing },
        // Nothing in the list.
        { true, true, false, -1, 0, A::ShowBound },
        { true, false, true, -1, 0, A::Nothing },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordingEnd::Decide(c.continuous, c.forward, c.grid, c.index, c.count), c.expected)
            << c.continuous << c.forward << c.grid << " " << c.index << "/" << c.count;
}
