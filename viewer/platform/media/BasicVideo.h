#pragma once
// Properties of the graph's rendered video stream.

#include "platform/media/MediaTypes.h"

namespace platform::media
{

class BasicVideo
{
public:
    virtual ~BasicVideo() = default;
    // Average time per frame in seconds; VFW_E_NOT_CONNECTED without rendered video, E_FAIL when
    // the stream gives no frame rate.
    virtual HRESULT GetAvgTimePerFrame(double* seconds) = 0;
    virtual HRESULT GetVideoSize(long* width, long* height) = 0;
    // The video stream's own length in 100-ns units, which may differ from the graph's duration
    // (the longest stream's). VFW_E_NOT_CONNECTED without rendered video, E_FAIL when unknown.
    virtual HRESULT GetVideoDuration(LONGLONG* duration) = 0;
};

} // namespace platform::media
