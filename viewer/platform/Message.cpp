/*
 * Wraps a message number and its two parameters in one custom QEvent type. Posting gives a heap
 * event to Qt's queue, which then owns it. Sending uses a stack event and returns whatever result
 * a handler stored with SetResult, or 0.
 */
#include "platform/Message.h"

#include <QCoreApplication>
#include <QObject>

namespace platform
{

MessageEvent::MessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(EventType())
    , m_message(message)
    , m_wParam(wParam)
    , m_lParam(lParam)
{
}

QEvent::Type MessageEvent::EventType()
{
    // The type is registered on first use under a function-local static, so every MessageEvent
    // shares one type id.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostMessageTo(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (target)
        QCoreApplication::postEvent(target, new MessageEvent(message, wParam, lParam));
}

LRESULT SendMessageTo(QObject* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return 0;
    MessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(target, &event);
    return event.Result();
}

} // namespace platform
