#pragma once
// State shared between a graph (user-interface thread) and GStreamer's threads: the event queue,
// the first error, the wake-up for bounded waits and a count of the pipeline's progress (what
// moved in it: buffers, plugged elements, messages). Internal to the media layer.

#include "platform/media/MediaTypes.h"
#include "platform/media/NotifyChannel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace platform::media
{

struct GraphEvent {
    long code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
};

struct GraphShared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<GraphEvent> events;
    HRESULT error = S_OK; // first error the pipeline reported
    std::shared_ptr<NotifyChannel> notify;
    std::atomic<int> decoderThreads { 0 };
    std::atomic<std::uint64_t> progress { 0 };
    // Whether the file's chain counts its buffers into progress: set by the graph before it
    // builds a source, for waits that count from the last progress only.
    bool countProgress = false;

    void PushEvent(const GraphEvent& event)
    {
        std::shared_ptr<NotifyChannel> channel;
        {
            std::lock_guard lock(mutex);
            events.push_back(event);
            channel = notify;
        }
        wake.notify_all();
        if (channel)
            channel->Post();
    }
};

} // namespace platform::media
