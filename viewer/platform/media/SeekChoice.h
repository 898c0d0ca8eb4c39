#pragma once
// How the graph seeks when it is asked to play at a rate: a plain rule of the rate, the period at
// which the picture is looked at (one tick of the view's frame timer) and the stream's keyframe
// interval, so that it can be checked without a pipeline.
//
// Up to the rate at which one tick covers less than a keyframe interval, every frame is decoded
// and shown where it is due (an accurate seek; the sink drops what the decoder cannot deliver in
// time). From there on decoding every frame is wasted work: only key frames are decoded, without
// sound, and of those no more than about two per tick (an all-intra stream such as MJPEG makes
// every frame a key frame, and decoding all of them at 32x would leave every one of them late).

#include "platform/WinTypes.h"

namespace platform::media
{

struct SeekChoice {
    enum class Mode {
        Accurate, // every frame decoded, the one at the position shown first
        KeyUnits, // key frames only, no sound
    };

    // The keyframe interval taken when the stream's own cannot be measured (100 ns).
    static constexpr LONGLONG kDefaultKeyframeInterval = 10'000'000;
    // The tick taken when the stream gives no frame time (100 ns): 25 pictures a second.
    static constexpr LONGLONG kDefaultTick = 400'000;

    Mode mode = Mode::Accurate;
    // With key units: the least stream time (100 ns) between two frames handed to the decoder;
    // key frames closer to the last one passed on are dropped undecoded. 0 passes every one.
    LONGLONG decodeInterval = 0;

    bool operator==(const SeekChoice&) const = default;

    // The seek for playing at rate with the picture looked at every tick (100 ns) on a stream
    // whose key frames are keyframeInterval apart (100 ns; 0 or less: not known).
    static SeekChoice ForRate(double rate, LONGLONG tick, LONGLONG keyframeInterval);
    // The GStreamer seek flags of the choice (GstSeekFlags), flushing in every case.
    unsigned SeekFlags() const;
};

} // namespace platform::media
