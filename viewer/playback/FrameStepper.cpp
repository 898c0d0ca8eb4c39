#include "playback/FrameStepper.h"

#include <algorithm>

FrameStepper::PlayMode FrameStepper::ModeFor(double rate, bool canPlayBackwards)
{
    if (rate >= 0.0 && rate <= 1.0)
        return PlayMode::Native;
    return canPlayBackwards ? PlayMode::NativeAnyRate : PlayMode::Stepped;
}

FrameStepper::Step FrameStepper::Next(LONGLONG current, double rate, LONGLONG frameCount)
{
    double x = static_cast<double>(current) + rate;
    if (x < 0)
        x = 0;
    // Held below the largest position, so that the conversion stays defined.
    const double top = 9.0e18;
    const LONGLONG p = static_cast<LONGLONG>(std::min(x, top));
    if (p <= 0 || p >= frameCount)
        return { rate > 0 ? frameCount : 0, true };
    return { p, false };
}

FrameStepper::TickAction FrameStepper::ForTick(bool playing, bool grid, bool stepping)
{
    if (!playing)
        return TickAction::PublishOnly;
    if (grid)
        return TickAction::StepGrid;
    return stepping ? TickAction::Step : TickAction::PublishOnly;
}

int FrameStepper::TimerPeriodFromFrameTime(LONGLONG frameTime)
{
    const LONGLONG ms = frameTime / 10000;
    if (ms < 1)
        return 1;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

FrameStepper::Failure FrameStepper::StepFailed()
{
    // A file that keeps refusing to seek ends paused instead of failing on every tick for ever.
    if (++m_failedSteps >= kMaxFailedSteps) {
        m_failedSteps = 0;
        return Failure::Pause;
    }
    return Failure::Retry;
}
