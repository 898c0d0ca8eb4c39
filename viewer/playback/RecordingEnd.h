#pragma once
// What the video view does when playback reaches the start or the end of a recording, in the
// single layout and in the grid, with continuous play on or off. No widget and no player: the
// view carries the answer out.

class RecordingEnd
{
public:
    enum class Action {
        // Stay on the recording with the shared position at the end reached (the frame count
        // forward, 0 backward).
        ShowBound,
        // Open the next recording of the list and play it from its start.
        OpenNext,
        // Open the previous recording of the list and play it backward from its end.
        OpenPrevious,
        // Back at the very first frame of the first recording: stop there.
        StopAtStart,
        // The grid at either end of the list: leave everything as it is.
        Nothing,
    };

    // index: the current recording's row; count: the rows of the list.
    static Action Decide(bool continuousPlay, bool forward, bool grid, int index, int count);
};
