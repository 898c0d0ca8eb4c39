#pragma once
// The notification a graph delivers to its owner window when events are waiting in its queue:
// the owner's message id (WM_GRAPHNOTIFY for the video views) and two parameters.

#include "platform/WinTypes.h"

#include <QEvent>

namespace platform::media
{

class GraphNotifyEvent : public QEvent
{
public:
    GraphNotifyEvent(UINT message, WPARAM wParam, LPARAM lParam);

    static QEvent::Type EventType();

    UINT Message() const { return m_message; }
    WPARAM WParam() const { return m_wParam; }
    LPARAM LParam() const { return m_lParam; }

private:
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

} // namespace platform::media
