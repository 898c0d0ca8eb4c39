#pragma once
// Frame window base: a platform::Window created through LoadFrame, which lets the frame adjust its
// creation parameters (PreCreateWindow), then creates it (OnCreate, which builds the client
// content in OnCreateClient). The frame's first pane (the child of Client() that carries the id
// AFX_IDW_PANE_FIRST) fills the client area whenever the frame is laid out.

#include "platform/Accelerators.h"
#include "platform/Command.h"
#include "platform/CreateContext.h"
#include "platform/Window.h"

#include <QPointer>

namespace platform
{

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

struct CreateStruct {
    QString lpszName;
    DWORD style = WS_OVERLAPPEDWINDOW;
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int cx = CW_USEDEFAULT;
    int cy = CW_USEDEFAULT;
    UINT hMenu = 0; // resource id of the window's menu, 0 for none
};

class FrameWnd : public Window, public CommandTarget
{
    Q_OBJECT
public:
    explicit FrameWnd(QWidget* parent = nullptr);

    // Creates the frame with menu and title of resource id; FALSE when PreCreateWindow or the
    // creation failed.
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW, CreateContext* context = nullptr,
        const QString& title = QString());

    virtual BOOL PreCreateWindow(CreateStruct& cs);
    virtual BOOL OnCreateClient(CreateContext* context);
    // Lays out the first pane over the client area.
    virtual void RecalcLayout(bool notify = true);

    QWidget* GetActiveView() const { return m_activeView; }
    void SetActiveView(QWidget* view) { m_activeView = view; }

    // Command routing: the active view, then this frame, then the application.
    BOOL OnCmdMsg(UINT id, CmdUI* ui) override;
    // Sends command id along the route, as a menu item or accelerator would; FALSE when nobody
    // answered it.
    BOOL SendCommand(UINT id) { return OnCmdMsg(id, nullptr); }
    // Runs the update rule of id along the route; disabled when nobody answers it.
    CmdUI QueryCommand(UINT id);

    // Keys of this table send their commands before the focused widget sees them.
    void SetAccelerators(AcceleratorTable table) { m_accelerators = std::move(table); }
    const AcceleratorTable& GetAccelerators() const { return m_accelerators; }

    BOOL PreTranslateMessage(Msg& msg) override;

protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    CreateContext* m_createContext = nullptr;
    AcceleratorTable m_accelerators;
    QPointer<QWidget> m_activeView;
};

} // namespace platform
