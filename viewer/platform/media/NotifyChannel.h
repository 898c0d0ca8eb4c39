#pragma once
// Carries "something happened" from GStreamer's streaming threads to the user-interface thread.
// Post() may be called from any thread at any time; the handler runs on the application's
// (user-interface) thread, from its event loop, and never after Close().

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace platform::media
{

class NotifyChannel
{
public:
    explicit NotifyChannel(std::function<void()> handler);
    ~NotifyChannel();
    NotifyChannel(const NotifyChannel&) = delete;
    NotifyChannel& operator=(const NotifyChannel&) = delete;

    void Post();
    // Stops delivery; pending posts are dropped. Call on the user-interface thread.
    void Close();

private:
    class Relay;
    std::mutex m_mutex;
    Relay* m_relay = nullptr;
};

} // namespace platform::media
