#pragma once
// How a CGraphPlayer hands the events of its graph to the view that owns it: one call per event
// taken from the graph's queue.

#include "platform/media/MediaTypes.h"

class GraphEventCallback
{
public:
    virtual void OnFilterGraphEvent(
        long eventCode, platform::media::LONG_PTR param1, platform::media::LONG_PTR param2)
        = 0;

protected:
    ~GraphEventCallback() = default;
};
