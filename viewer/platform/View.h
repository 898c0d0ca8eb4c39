#pragma once
// The view half of the document/view pair: a widget that shows part of a Document and follows it
// through OnUpdate. Like a window, a view takes posted and sent messages (OnMessage), timers by
// id (OnTimer), keys as virtual keys (OnKeyDown, OnKeyUp) and commands (its CommandMap); the
// frame offers commands to the active view before anyone else.

#include "platform/Command.h"
#include "platform/TimerSet.h"
#include "platform/WinTypes.h"

#include <QWidget>

namespace platform
{

class Document;
class FrameWnd;

class View : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    // A view created with a document attaches itself to it, after the views created before it.
    explicit View(Document* document = nullptr, QWidget* parent = nullptr);
    ~View() override;

    Document* GetDocument() const { return m_document; }
    // The frame window this view sits in, or null.
    FrameWnd* GetParentFrame() const;

    // Another view (or nobody, sender == nullptr) changed the document.
    virtual void OnUpdate(View* sender, LPARAM hint, QObject* hintObject);
    // Called once after the frame has created all views; by default a full update with no sender.
    virtual void OnInitialUpdate();

    // Queues a message for this view (any thread); it is dropped if the view goes first.
    void PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Delivers a message now and returns OnMessage's result.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Timers by id: setting an id again replaces its timer; expiry calls OnTimer(id).
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs) { return m_timers.SetTimer(id, elapseMs); }
    BOOL KillTimer(UINT_PTR id) { return m_timers.KillTimer(id); }
    bool IsTimerActive(UINT_PTR id) const { return m_timers.IsActive(id); }

    // Key handlers; public so that other views can hand keys on, as the viewer's views do.
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);

protected:
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(UINT_PTR id);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend class Document;
    Document* m_document = nullptr;
    TimerSet m_timers;
};

} // namespace platform
