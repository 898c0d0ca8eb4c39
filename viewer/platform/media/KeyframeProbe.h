#pragma once
// Measures the keyframe interval of a file's video stream by reading its first key frames through
// a parsing pipeline of its own (no decoding). Internal to the media layer.

#include "platform/WinTypes.h"

#include <QString>

namespace platform::media
{

class KeyframeProbe
{
public:
    // Stream time (100 ns) between the first two key frames of the video stream: the frame time
    // of an all-intra stream, the group of pictures of others. 0 when the file has no video, no
    // second key frame among its first frames, or the answer takes longer than timeoutMs.
    static LONGLONG Measure(const QString& path, int timeoutMs);
};

} // namespace platform::media
