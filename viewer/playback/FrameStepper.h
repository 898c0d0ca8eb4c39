#pragma once
// The rules of playing a recording one still frame per timer tick, with no widget and no player
// behind them: which frame is due next for a rate, what happens at the start and the end, how
// playback starts for a rate, how long a tick is, and when a run of failed steps gives up.
//
// The caller asks which frame is due, shows it by whatever means it has, and reports back whether
// that worked.

#include "platform/WinTypes.h"

class FrameStepper
{
public:
    // Consecutive steps whose seek failed; after this many the stepping gives up and pauses.
    static constexpr int kMaxFailedSteps = 5;

    // How a play command plays at a given rate.
    enum class PlayMode {
        // 0 to 1: the graph plays at the rate itself and the stepping is over.
        Native,
        // Reverse or faster than 1, on a graph that can play that way itself.
        NativeAnyRate,
        // Otherwise: one frame per tick.
        Stepped,
    };
    static PlayMode ModeFor(double rate, bool canPlayBackwards);

    // The frame due after current at rate (sign = direction) on a recording of frameCount
    // frames. Reaching or passing either end gives that end (the frame count forward, 0
    // backward) with atBound set: playback then stops there and the recording advances.
    struct Step {
        LONGLONG frame = 0;
        bool atBound = false;
        bool operator==(const Step&) const = default;
    };
    static Step Next(LONGLONG current, double rate, LONGLONG frameCount);

    // What a tick of the frame timer does after publishing the position on show. The timer runs
    // on after the end of a recording (the view is paused then) and only publishes; it stops when
    // playback pauses, stops or gives up after failed steps.
    enum class TickAction {
        // Nothing more: paused, stopped, or the graph plays natively.
        PublishOnly,
        // One step of the single view.
        Step,
        // One step of every grid pane (through play).
        StepGrid,
    };
    // playing: the view plays; grid: the grid is shown; stepping: the document's stepping flag.
    static TickAction ForTick(bool playing, bool grid, bool stepping);

    // The tick period in milliseconds for a frame time in 100-ns units; never below 1 ms.
    static int TimerPeriodFromFrameTime(LONGLONG frameTime);

    // What the caller does after a step whose seek failed.
    enum class Failure {
        // Try again on the next tick.
        Retry,
        // Give up: pause and stop the timer (the count starts again).
        Pause,
    };
    Failure StepFailed();
    // A step that worked ends a run of failures.
    void StepSucceeded() { m_failedSteps = 0; }
    void Reset() { m_failedSteps = 0; }
    int FailedSteps() const { return m_failedSteps; }

private:
    int m_failedSteps = 0;
};
