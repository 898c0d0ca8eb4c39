#pragma once
// Rendering mode of the video renderer (windowless is the only one that draws anything here).

#include "platform/media/MediaTypes.h"

namespace platform::media
{

class RendererConfig
{
public:
    virtual ~RendererConfig() = default;
    virtual HRESULT SetRenderingMode(RenderingMode mode) = 0;
    virtual HRESULT GetRenderingMode(RenderingMode* mode) = 0;
};

} // namespace platform::media
