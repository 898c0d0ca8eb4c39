#include "platform/media/NotifyChannel.h"

#include "platform/Message.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace platform::media
{

class NotifyChannel::Relay : public QObject
{
public:
    explicit Relay(std::function<void()> handler)
        : m_handler(std::move(handler))
    {
    }
    bool m_closed = false;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == MessageEvent::EventType()) {
            if (!m_closed && m_handler)
                m_handler();
            return true;
        }
        return QObject::event(e);
    }

private:
    std::function<void()> m_handler;
};

NotifyChannel::NotifyChannel(std::function<void()> handler)
    : m_relay(new Relay(std::move(handler)))
{
    // The handlers repaint widgets: they run on the user-interface thread even for a graph that
    // a worker built (the grid's panes open off that thread).
    if (QCoreApplication* app = QCoreApplication::instance())
        m_relay->moveToThread(app->thread());
}

NotifyChannel::~NotifyChannel()
{
    Close();
}

void NotifyChannel::Post()
{
    std::lock_guard lock(m_mutex);
    if (m_relay)
        PostMessageTo(m_relay, WM_NULL);
}

void NotifyChannel::Close()
{
    Relay* relay = nullptr;
    {
        std::lock_guard lock(m_mutex);
        relay = m_relay;
        m_relay = nullptr;
    }
    if (relay) {
        // The handler itself may be what closes the channel, so the relay goes later; the flag
        // keeps already queued posts from reaching the handler.
        relay->m_closed = true;
        relay->deleteLater();
    }
}

} // namespace platform::media
