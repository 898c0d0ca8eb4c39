/*
 * Creates a frame in a fixed order. LoadFrame lets PreCreateWindow adjust the parameters, applies
 * them, then creates the window while the context is stored, so that OnCreate and OnCreateClient
 * can read it. Commands are offered first to the active view, then to this frame, then to the
 * application. Accelerator keys are checked against the update rules before their commands are
 * sent. Keyboard focus entering a view makes it the active view.
 */
#include "platform/FrameWnd.h"

#include "platform/ControlId.h"
#include "platform/View.h"

#include <QApplication>

namespace platform
{

FrameWnd::FrameWnd(QWidget* parent)
    : Window(parent, WS_OVERLAPPEDWINDOW)
{
    // A view becomes the active one when it (or a widget inside it) takes the keyboard focus,
    // as clicking a view activates it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus changes in other windows are ignored.
        if (!now || now->window() != this)
            return;
        View* outermost = nullptr;
        // The walk stops at the frame and keeps the outermost View, so focus in a nested view
        // activates the view that encloses it.
        for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
            if (auto* view = qobject_cast<View*>(w))
                outermost = view;
        }
        if (outermost)
            SetActiveView(outermost);
    });
}

BOOL FrameWnd::LoadFrame(UINT resourceId, DWORD style, CreateContext* context, const QString& title)
{
    CreateStruct cs;
    cs.lpszName = title;
    cs.style = style;
    cs.hMenu = resourceId;
    if (!PreCreateWindow(cs))
        return FALSE;
    // The mask of all bits replaces the whole style with cs.style.
    ModifyStyle(~DWORD(0), cs.style);
    if (!cs.lpszName.isEmpty())
        setWindowTitle(cs.lpszName);
    // Size and position are applied only when both of their values were set.
    if (cs.cx != CW_USEDEFAULT && cs.cy != CW_USEDEFAULT)
        resize(cs.cx, cs.cy);
    if (cs.x != CW_USEDEFAULT && cs.y != CW_USEDEFAULT)
        move(cs.x, cs.y);
    m_createContext = context;
    const BOOL created = EnsureCreated();
    // Cleared so that the caller's context is not kept after this call.
    m_createContext = nullptr;
    return created;
}

BOOL FrameWnd::OnCmdMsg(UINT id, CmdUI* ui)
{
    // The active view is a QWidget and may not be a command target.
    if (auto* view = dynamic_cast<CommandTarget*>(m_activeView.data())) {
        if (view->OnCmdMsg(id, ui))
            return TRUE;
    }
    if (CommandTarget::OnCmdMsg(id, ui))
        return TRUE;
    if (CommandTarget* app = ApplicationCommandTarget())
        return app->OnCmdMsg(id, ui);
    return FALSE;
}

CmdUI FrameWnd::QueryCommand(UINT id)
{
    CmdUI ui(id);
    if (!OnCmdMsg(id, &ui))
        ui.Enable(FALSE);
    return ui;
}

BOOL FrameWnd::PreTranslateMessage(Msg& msg)
{
    if (const UINT id = m_accelerators.Translate(msg)) {
        // A disabled command's key does nothing, as its menu item would.
        if (QueryCommand(id).IsEnabled())
            SendCommand(id);
        // The key is consumed even when its command is disabled, so it never reaches the focused
        // widget.
        return TRUE;
    }
    return Window::PreTranslateMessage(msg);
}

BOOL FrameWnd::PreCreateWindow(CreateStruct&)
{
    return TRUE;
}

BOOL FrameWnd::OnCreateClient(CreateContext*)
{
    return TRUE;
}

int FrameWnd::OnCreate()
{
    // -1 fails the creation.
    if (!OnCreateClient(m_createContext))
        return -1;
    RecalcLayout();
    return 0;
}

void FrameWnd::RecalcLayout(bool)
{
    if (QWidget* pane = GetDlgItem(Client(), AFX_IDW_PANE_FIRST))
        pane->setGeometry(GetClientRect());
}

void FrameWnd::OnSize(UINT type, int, int)
{
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

} // namespace platform
