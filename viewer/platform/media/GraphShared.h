#pragma once
// State shared between a graph (user-interface thread) and GStreamer's threads: the event queue,
// the first error and the wake-up for bounded waits. Internal to the media layer.

#include "platform/media/MediaTypes.h"
#include "platform/media/NotifyChannel.h"

#include <atomic>
#include <condition_variable>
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
