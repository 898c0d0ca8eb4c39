/*
 * Implements the grid's rules as plain arithmetic on frame indices, pane counts and rates.
 * PaneBounds is the one limit that both PanePosition and StepPane clamp to, and PublishedFrame and
 * Tick turn pane steps into the grid's position and its end-of-tick decision.
 */
#include "playback/GridPlan.h"

#include <algorithm>
#include <cmath>

GridPlan::Bounds GridPlan::PaneBounds(LONGLONG frameCount, int paneCount, int paneIndex)
{
    // With 10 frames and 4 panes, pane 1 gets lower 1 and upper 10 - 4 + 1 = 7. With 2 frames,
    // pane 3 gets lower min(3, 1) = 1 and upper 1. With 0 frames both bounds are 0.
    const LONGLONG last = std::max<LONGLONG>(frameCount - 1, 0);
    Bounds b;
    b.lower = std::min<LONGLONG>(std::max(paneIndex, 0), last);
    b.upper = std::max<LONGLONG>(frameCount - paneCount + paneIndex, b.lower);
    return b;
}

LONGLONG GridPlan::GridStart(LONGLONG position, LONGLONG frameCount, int paneCount)
{
    LONGLONG s = position;
    // Position 8 on 10 frames with 4 panes becomes 6; a recording shorter than the grid makes s
    // negative, which the max lifts to 0.
    if (s + paneCount > frameCount)
        s = frameCount - paneCount;
    return std::max<LONGLONG>(s, 0);
}

LONGLONG GridPlan::PanePosition(LONGLONG start, LONGLONG frameCount, int paneCount, int paneIndex)
{
    const Bounds b = PaneBounds(frameCount, paneCount, paneIndex);
    return std::clamp(start + paneIndex, b.lower, b.upper);
}

GridPlan::PaneStep GridPlan::StepPane(
    LONGLONG current, double rate, LONGLONG frameCount, int paneCount, int paneIndex)
{
    // Truncation goes toward zero, so a rate of -1.7 moves one frame back.
    const LONGLONG p = current + static_cast<LONGLONG>(std::trunc(rate));
    const Bounds b = PaneBounds(frameCount, paneCount, paneIndex);
    if (p < b.lower)
        return { b.lower, PaneResult::StartBound };
    // Landing exactly on the upper bound counts as reaching it, not as an ordinary step.
    if (p >= b.upper)
        return { b.upper, PaneResult::EndBound };
    return { p, PaneResult::Ordinary };
}

LONGLONG GridPlan::PublishedFrame(LONGLONG frame, bool endBound, LONGLONG frameCount, int paneCount)
{
    // Pane 0's upper bound with 10 frames and 4 panes is 6, published as min(6 + 4, 10) = 10.
    return endBound ? std::min(frame + paneCount, frameCount) : frame;
}

bool GridPlan::Tick::Record(Outcome outcome)
{
    if (outcome == Outcome::ReachedBound)
        m_reachedBound = true;
    // A failed seek also ends grid play, but only a reached bound makes the recording advance
    // afterwards.
    return outcome != Outcome::Moved;
}
