#pragma once
// The one message path of the viewer's windows and views: a message is a number and two
// parameters. PostMessage queues it for the receiver's event loop (from any thread); a message
// posted to an object that is destroyed before the loop reaches it is dropped with the object.
// SendMessage delivers it at once and returns the handler's result. Graph notifications,
// workers' results and the windows' own posted messages all travel this way.

#include "platform/WinTypes.h"

#include <QEvent>

class QObject;

namespace platform
{

class MessageEvent : public QEvent
{
public:
    MessageEvent(UINT message, WPARAM wParam, LPARAM lParam);

    static QEvent::Type EventType();

    UINT Message() const { return m_message; }
    WPARAM WParam() const { return m_wParam; }
    LPARAM LParam() const { return m_lParam; }
    LRESULT Result() const { return m_result; }
    void SetResult(LRESULT result) { m_result = result; }

private:
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    LRESULT m_result = 0;
};

// Queues the message for target's thread; safe to call from any thread.
void PostMessageTo(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Delivers the message now (on target's thread only); 0 for a null target or an unhandled message.
LRESULT SendMessageTo(QObject* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

} // namespace platform
