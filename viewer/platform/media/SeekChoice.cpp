#include "platform/media/SeekChoice.h"

#include <gst/gst.h>

#include <cmath>

namespace platform::media
{

SeekChoice SeekChoice::ForRate(double rate, LONGLONG tick, LONGLONG keyframeInterval)
{
    SeekChoice choice;
    const double speed = std::fabs(rate);
    if (!std::isfinite(speed) || speed <= 1.0)
        return choice; // normal speed and slower: every frame, forward or backward
    const LONGLONG period = tick > 0 ? tick : kDefaultTick;
    const LONGLONG interval = keyframeInterval > 0 ? keyframeInterval : kDefaultKeyframeInterval;
    // Stream time that passes during one tick.
    const double span = speed * static_cast<double>(period);
    if (span < static_cast<double>(interval))
        return choice;
    choice.mode = Mode::KeyUnits;
    // Half a tick's span keeps at least one key frame in every tick (with the key frames kept
    // never further apart than the span) and leaves room for the tick and the frames to drift.
    choice.decodeInterval = static_cast<LONGLONG>(span / 2);
    return choice;
}

unsigned SeekChoice::SeekFlags() const
{
    if (mode == Mode::KeyUnits)
        return GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_TRICKMODE | GST_SEEK_FLAG_TRICKMODE_KEY_UNITS
            | GST_SEEK_FLAG_TRICKMODE_NO_AUDIO;
    return GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE;
}

} // namespace platform::media
