#pragma once
// Top-level window base of the viewer's skinned windows.
//
// The window is frameless: the root widget is the whole window (what the viewer's classes call
// the window rectangle) and paints the non-client area itself (OnNcPaint); one child, Client(),
// is the client area, placed inside the margins that OnNcCalcSize returns, and painted by
// OnPaint. Qt's input events addressed to any widget of the window are translated into window
// messages (key down/up, button down/up, the non-client mouse messages, timers) and offered to
// PreTranslateMessage before they are dispatched, so a window can swallow them the way the
// viewer's classes expect. Dragging the caption moves the window and dragging a sizing border
// resizes it, between OnEnterSizeMove and OnExitSizeMove.
//
// Window region = setMask, layered alpha = setWindowOpacity, timers by id = SetTimer/KillTimer.

#include "platform/TimerSet.h"
#include "platform/WindowMessages.h"

#include <QMargins>
#include <QPointer>
#include <QRegion>
#include <QWidget>

class QPainter;

namespace platform
{

struct MinMaxInfo {
    QSize minTrackSize { 0, 0 };
    QSize maxTrackSize { QWIDGETSIZE_MAX, QWIDGETSIZE_MAX };
};

class Window : public QWidget
{
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr, DWORD style = WS_OVERLAPPEDWINDOW);
    ~Window() override;

    // Creation: runs OnCreate once (on the first call, at the latest when the window is first
    // shown). FALSE when OnCreate returned -1.
    BOOL EnsureCreated();
    bool IsCreated() const { return m_created && !m_createFailed; }
    // Runs OnDestroy once and hides the window; the object lives on until deleted.
    void DestroyWindow();

    DWORD GetStyle() const { return m_style; }
    void ModifyStyle(DWORD remove, DWORD add);
    DWORD GetExStyle() const { return m_exStyle; }
    void ModifyStyleEx(DWORD remove, DWORD add);
    bool HasCaption() const { return (m_style & WS_CAPTION) != 0; }

    // The client area widget: a window's controls and views are its children.
    QWidget* Client() const { return m_client; }
    // The window in screen coordinates.
    QRect GetWindowRect() const;
    // The client area in client coordinates (0, 0, width, height).
    QRect GetClientRect() const;
    // The client area in window coordinates.
    QRect ClientRectInWindow() const;
    // Resizes the window so that its client area gets the given size.
    void SetClientSize(const QSize& size);
    // Re-asks OnNcCalcSize and places the client area.
    void RecalcNonClient();

    bool IsZoomed() const;
    bool IsIconic() const;
    BOOL ShowWindow(int command);

    // Mouse capture: a press on the window keeps the pointer's messages with it until release;
    // these record that the window asked for it (the skin's pressed state follows them).
    void SetCapture() { m_capture = true; }
    void ReleaseCapture() { m_capture = false; }
    bool HasCapture() const { return m_capture; }
    // Asks for one WM_NCMOUSELEAVE when the pointer leaves the non-client area.
    void TrackNcMouseLeave() { m_ncLeaveTracking = true; }
    bool IsTrackingNcLeave() const { return m_ncLeaveTracking; }

    // Window region; an empty region removes it.
    void SetWindowRgn(const QRegion& region, bool redraw);
    QRegion GetWindowRgn() const { return m_region; }
    // Alpha of a layered window (WS_EX_LAYERED); removing the layered style makes it opaque.
    void SetLayeredAlpha(BYTE alpha);

    // Timers by id: setting an id again replaces its timer. Expiry goes through
    // PreTranslateMessage as WM_TIMER, then OnTimer.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs) { return m_timers.SetTimer(id, elapseMs); }
    BOOL KillTimer(UINT_PTR id) { return m_timers.KillTimer(id); }
    bool IsTimerActive(UINT_PTR id) const { return m_timers.IsActive(id); }

    // Posts a message to this window (any thread): WM_CLOSE closes it, others reach OnMessage.
    void PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Delivers a message now and returns OnMessage's result (WM_CLOSE closes the window).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // First look at every translated message of this window and its children; TRUE swallows it.
    virtual BOOL PreTranslateMessage(Msg& msg);

    // The hit-test code of a point in window coordinates.
    virtual int OnNcHitTest(QPoint windowPos) const;

protected:
    // 0 to go on, -1 to fail the creation.
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() { }
    // Margins of the non-client area for a window of the given size.
    virtual QMargins OnNcCalcSize(const QSize& windowSize);
    // Paints the non-client area (the client widget is drawn over it).
    virtual void OnNcPaint(QPainter& painter);
    // Paints the client area.
    virtual void OnPaint(QPainter& painter);
    // Cursor query for a hit code; TRUE when the handler chose the cursor itself.
    virtual BOOL OnSetCursor(int hitTest);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnActivate(UINT state);
    virtual void OnEnterSizeMove() { }
    virtual void OnExitSizeMove() { }
    virtual void OnGetMinMaxInfo(MinMaxInfo& info);
    virtual void OnTimer(UINT_PTR id);
    // WM_CLOSE: the default lets the window close.
    virtual void OnClose();
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Sets the minimum and maximum size from OnGetMinMaxInfo.
    void ApplyMinMaxInfo();

    // Set by OnClose overrides that want the close to go ahead.
    void AllowClose() { m_closeAllowed = true; }

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class ClientArea;
    friend class ClientArea;
    class InputHub;
    friend class InputHub;
    enum class Track { None, Move, Size };

    UINT SizeType() const;
    // Input events of this window's widgets, from the one application-wide filter.
    bool FilterInput(QObject* watched, QEvent* event);
    bool TranslateAndFilter(QWidget* target, QEvent* event);
    bool IsPropagationStep(QObject* watched, QEvent* event);
    void NcLeave();
    void DispatchTimer(UINT_PTR id);
    void ApplyCursor(int hit);
    void TrackTo(QPoint globalPos);
    void EndTracking();

    DWORD m_style;
    DWORD m_exStyle = 0;
    QWidget* m_client = nullptr;
    TimerSet m_timers;
    QRegion m_region;
    bool m_created = false;
    bool m_createFailed = false;
    bool m_destroyed = false;
    bool m_capture = false;
    bool m_ncLeaveTracking = false;
    bool m_closeAllowed = false;

    Track m_track = Track::None;
    int m_trackHit = HTNOWHERE;
    QPoint m_trackStart;
    QRect m_trackGeometry;

    // Propagation of one input event to the parents of its receiver must not be taken for a
    // second message.
    const QEvent* m_lastEvent = nullptr;
    int m_lastType = 0;
    quint64 m_lastTimestamp = 0;
    QPointF m_lastGlobal;
    QPointer<QObject> m_lastReceiver; // may go away between two events

    // A key press offered to PreTranslateMessage at its shortcut check is not offered again.
    bool m_swallowNextKey = false;
    bool m_preTranslatedKey = false;
    int m_swallowKey = 0;
};

// Attributes of a layered window (one with WS_EX_LAYERED): with LWA_ALPHA the window's opacity
// becomes alpha / 255. FALSE for a window without the layered style.
BOOL SetLayeredWindowAttributes(QWidget* window, COLORREF key, BYTE alpha, DWORD flags);
using PFN_SetLayeredWindowAttributes = BOOL (*)(QWidget* window, COLORREF key, BYTE alpha, DWORD flags);

} // namespace platform
