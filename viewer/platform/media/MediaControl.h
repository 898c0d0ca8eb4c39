#pragma once
// Run, pause, stop and cue of a graph.

#include "platform/media/MediaTypes.h"

namespace platform::media
{

class MediaControl
{
public:
    virtual ~MediaControl() = default;

    // S_OK when the graph reached the state, S_FALSE while it is still getting there.
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    // Stops the clock; the position and the picture shown are kept.
    virtual HRESULT Stop() = 0;
    // Cues the graph at its position (the picture there is shown) and stops it.
    virtual HRESULT StopWhenReady() = 0;
    // The state last asked for. Waits at most timeoutMs for the graph to get there:
    // VFW_S_STATE_INTERMEDIATE when it has not, a failure when the graph broke down.
    virtual HRESULT GetState(DWORD timeoutMs, FilterState* state) = 0;
};

} // namespace platform::media
