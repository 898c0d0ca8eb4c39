#pragma once
// Positions, duration, time format and rate of a graph. Media times are in 100-ns units.

#include "platform/media/MediaTypes.h"

namespace platform::media
{

class MediaSeeking
{
public:
    virtual ~MediaSeeking() = default;

    virtual HRESULT GetCapabilities(DWORD* capabilities) = 0;
    virtual HRESULT IsFormatSupported(TimeFormat format) = 0;
    // TimeFormat::Frame is accepted only when the video stream's container counts its frames;
    // otherwise VFW_E_NO_TIME_FORMAT.
    virtual HRESULT SetTimeFormat(TimeFormat format) = 0;
    virtual HRESULT GetTimeFormat(TimeFormat* format) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* position) = 0;
    // current/stop may be null with AM_SEEKING_NoPositioning.
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
    // Negative rates play backwards; 0 is refused.
    virtual HRESULT SetRate(double rate) = 0;
    virtual HRESULT GetRate(double* rate) = 0;
};

} // namespace platform::media
