#pragma once
// Drops key frames on their way into the video decoder while the graph plays key frames only:
// of those closer than the interval (stream time) to the last one passed on, none is decoded.
// Without it an all-intra stream (MJPEG: every frame a key frame) hands the decoder every frame
// even in key-unit trick mode; at 32x that is 800 pictures a second, more than the decoder
// makes, so every frame comes out late and quality of service throws each one away.
// Internal to the media layer; the probe runs on the streaming thread.

#include "platform/WinTypes.h"

#include <gst/gst.h>

#include <memory>

namespace platform::media
{

struct ThinnerState;

class KeyFrameThinner
{
public:
    KeyFrameThinner();
    ~KeyFrameThinner();
    KeyFrameThinner(const KeyFrameThinner&) = delete;
    KeyFrameThinner& operator=(const KeyFrameThinner&) = delete;

    // Watches the decoder's sink pad (once; later calls with another pad move the watch).
    void Attach(GstPad* decoderSink);
    bool IsAttached() const { return m_pad != nullptr; }
    void Detach();
    // Least stream time (100 ns) between two frames passed on; 0 passes every frame. Applies
    // from the next segment (the seek that follows).
    void SetInterval(LONGLONG interval);
    // Frames dropped since the thinner was made.
    long long Dropped() const;

private:
    std::shared_ptr<ThinnerState> m_state;
    GstPad* m_pad = nullptr;
    gulong m_probe = 0;
};

} // namespace platform::media
