#pragma once
// The rules of the video view's grid of panes, with no widget and no player behind them: the
// frames each pane may show, where a grid starts, where each pane goes, one step of a pane, what
// the grid publishes as its position, and that a tick advances the recording at most once.
//
// Pane i of a grid shows the grid's position + i, so the panes show consecutive frames row by row
// from the top left.

#include "platform/WinTypes.h"

class GridPlan
{
public:
    // The frames pane paneIndex may show in a grid of paneCount panes on a recording of
    // frameCount frames: from its index up to frameCount - paneCount + index. On a recording
    // shorter than the grid, a pane past its end keeps to the last frame and no bound is ever
    // negative.
    struct Bounds {
        LONGLONG lower = 0;
        LONGLONG upper = 0;
        bool operator==(const Bounds&) const = default;
    };
    static Bounds PaneBounds(LONGLONG frameCount, int paneCount, int paneIndex);

    // The frame pane 0 of a grid of paneCount panes starts at when the grid is built at
    // position: pulled back so that the last pane stays inside the recording, never below 0.
    static LONGLONG GridStart(LONGLONG position, LONGLONG frameCount, int paneCount);

    // Where pane paneIndex goes in a grid whose pane 0 is at start: start + index, within the
    // pane's bounds.
    static LONGLONG PanePosition(LONGLONG start, LONGLONG frameCount, int paneCount, int paneIndex);

    // One step of a pane during grid play. Only the rate's whole frames count: 0.5 does not move,
    // -2.0 moves two back. A step below the lower bound goes to the lower bound, a step to or past
    // the upper bound to the upper bound; either one ends grid play for this recording.
    enum class PaneResult {
        Ordinary,
        StartBound,
        EndBound,
    };
    struct PaneStep {
        LONGLONG frame = 0;
        PaneResult result = PaneResult::Ordinary;
        bool operator==(const PaneStep&) const = default;
    };
    static PaneStep StepPane(
        LONGLONG current, double rate, LONGLONG frameCount, int paneCount, int paneIndex);

    // The grid's position published when pane 0's step ended grid play with the pane on frame:
    // pane 0 at its end bound stands for the end of the recording (the frame count).
    static LONGLONG PublishedFrame(LONGLONG frame, bool endBound, LONGLONG frameCount, int paneCount);

    // One tick of grid play over every pane. All panes reach their bounds in the same tick, but
    // the recording advances once for the whole grid, after every pane has stepped (advancing may
    // build a new grid).
    class Tick
    {
    public:
        enum class Outcome {
            Moved,
            ReachedBound,
            SeekFailed,
        };
        // Records one pane's step; true when the step ended grid play (playback pauses).
        bool Record(Outcome outcome);
        // Whether the recording advances once the tick is over.
        bool AdvanceAfterwards() const { return m_reachedBound; }

    private:
        bool m_reachedBound = false;
    };
};
