#pragma once
// Volume of the graph's audio renderer in 1/100 dB: 0 full, -10000 silent.

#include "platform/media/MediaTypes.h"

namespace platform::media
{

class BasicAudio
{
public:
    virtual ~BasicAudio() = default;
    // E_NOTIMPL when no audio renderer is connected; E_INVALIDARG outside -10000..0.
    virtual HRESULT SetVolume(long volume) = 0;
    virtual HRESULT GetVolume(long* volume) = 0;
};

} // namespace platform::media
