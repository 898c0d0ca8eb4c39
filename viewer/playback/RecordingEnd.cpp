/*
 * Chooses the action at a recording's end: without continuous play always ShowBound; otherwise the
 * neighbouring row if there is one, else Nothing in the grid.
 */
#include "playback/RecordingEnd.h"

RecordingEnd::Action RecordingEnd::Decide(bool continuousPlay, bool forward, bool grid, int index, int count)
{
    if (!continuousPlay)
        return Action::ShowBound;
    if (forward) {
        if (index + 1 < count)
            return Action::OpenNext;
        return grid ? Action::Nothing : Action::ShowBound;
    }
    if (index > 0)
        return Action::OpenPrevious;
    return grid ? Action::Nothing : Action::StopAtStart;
}
