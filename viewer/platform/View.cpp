/*
 * Base view on a QWidget. It joins its document when constructed and leaves it when destroyed. It
 * owns a TimerSet whose expiries arrive in OnTimer. Real keyboard events and posted or sent key
 * messages reach the same OnKeyDown and OnKeyUp handlers, and messages arriving as a MessageEvent
 * are answered by OnMessage.
 */
#include "platform/View.h"

#include "platform/Document.h"
#include "platform/FrameWnd.h"
#include "platform/Message.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"

#include <QKeyEvent>

namespace platform
{

View::View(Document* document, QWidget* parent)
    : QWidget(parent)
    , m_timers([this](UINT_PTR id) { OnTimer(id); })
{
    // A click gives a view the keyboard focus, which makes it its frame's active view.
    setFocusPolicy(Qt::ClickFocus);
    if (document)
        document->AddView(this);
}

View::~View()
{
    // Timers stop first, so OnTimer is no longer called for a view that is being destroyed.
    m_timers.KillAll();
    if (m_document)
        m_document->RemoveView(this);
}

FrameWnd* View::GetParentFrame() const
{
    // The nearest enclosing frame wins; nullptr when the view is inside none.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<FrameWnd*>(w))
            return frame;
    }
    return nullptr;
}

void View::OnUpdate(View*, LPARAM, QObject*)
{
    update();
}

void View::OnInitialUpdate()
{
    // Called with no sender and no hint; the default OnUpdate just repaints.
    OnUpdate(nullptr, 0, nullptr);
}

void View::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    PostMessageTo(this, message, wParam, lParam);
}

LRESULT View::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageTo(this, message, wParam, lParam);
}

void View::OnKeyDown(UINT, UINT, UINT) { }

void View::OnKeyUp(UINT, UINT, UINT) { }

// WM_COMMAND uses only the low 16 bits of wParam as the command id (0x00010123 gives 0x0123);
// every other message answers 0.
LRESULT View::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    // A key message sent to a view reaches its key handler, as it would from the keyboard.
    if (message == WM_KEYDOWN)
        OnKeyDown(static_cast<UINT>(wParam), 1, 0);
    else if (message == WM_KEYUP)
        OnKeyUp(static_cast<UINT>(wParam), 1, KF_UP);
    else if (message == WM_COMMAND)
        return OnCmdMsg(static_cast<UINT>(wParam & 0xFFFF), nullptr);
    return 0;
}

void View::OnTimer(UINT_PTR) { }

bool View::event(QEvent* event)
{
    if (event->type() == MessageEvent::EventType()) {
        auto* m = static_cast<MessageEvent*>(event);
        // The handler's answer goes back to the sender through the event; returning true stops
        // further handling.
        m->SetResult(OnMessage(m->Message(), m->WParam(), m->LParam()));
        return true;
    }
    return QWidget::event(event);
}

void View::keyPressEvent(QKeyEvent* event)
{
    const KeyStroke k = TranslateKey(*event);
    OnKeyDown(k.vk, k.repeat, k.flags);
}

void View::keyReleaseEvent(QKeyEvent* event)
{
    const KeyStroke k = TranslateKey(*event);
    OnKeyUp(k.vk, k.repeat, k.flags);
}

} // namespace platform
