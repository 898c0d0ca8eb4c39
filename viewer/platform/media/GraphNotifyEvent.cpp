/*
 * Carries a graph notification's message id and two parameters as a Qt event, whose type is
 * registered once, on first use.
 */
#include "platform/media/GraphNotifyEvent.h"

namespace platform::media
{

GraphNotifyEvent::GraphNotifyEvent(UINT message, WPARAM wParam, LPARAM lParam)
    : QEvent(EventType())
    , m_message(message)
    , m_wParam(wParam)
    , m_lParam(lParam)
{
}

QEvent::Type GraphNotifyEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace platform::media
