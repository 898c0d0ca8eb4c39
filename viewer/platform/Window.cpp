/*
 * Implements the frameless skinned window. One application-wide event filter hands the input of
 * each window's widgets to FilterInput, which skips repeated deliveries of one event up the parent
 * chain and turns the rest into Msg records offered to PreTranslateMessage. Creation runs lazily
 * through EnsureCreated, and layout puts the client child inside the OnNcCalcSize margins; size
 * and state changes then report OnSize. A left press on the root's caption or sizing band starts
 * move or size tracking, which later mouse moves and the release apply against the geometry saved
 * at the press. Timer expiry and posted messages also reach the virtual handlers, through
 * PreTranslateMessage or event().
 */
#include "platform/Window.h"

#include "platform/Message.h"
#include "platform/VirtualKeys.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform
{

namespace
{
// Thickness of the band along the left, right and bottom edges that resizes a window with a
// sizing border, and of the band along the top (thin, so that the caption stays draggable).
constexpr int kSizingEdge = 8;
constexpr int kSizingTop = 4;
// Length of the corner grips along each edge.
constexpr int kCornerGrip = 16;

// Strict ancestry: only the child's parents are walked, so an object is not its own ancestor, and
// a null child gives false.
bool IsAncestorOf(const QObject* ancestor, const QObject* child)
{
    for (const QObject* o = child ? child->parent() : nullptr; o; o = o->parent()) {
        if (o == ancestor)
            return true;
    }
    return false;
}
} // namespace

// One filter on the application for every window: it hands each input event of a window's
// widgets to that window, before the widget sees it.
class Window::InputHub : public QObject
{
public:
    // Called from every Window constructor, it creates the filter at most once while it lives. The
    // QPointer goes null if the hub is deleted with qApp, so a later call can install a new one.
    // It does nothing while no application exists.
    static void Install()
    {
        static QPointer<InputHub> hub;
        if (!hub && qApp) {
            hub = new InputHub(qApp);
            qApp->installEventFilter(hub);
        }
    }

protected:
    explicit InputHub(QObject* parent)
        : QObject(parent)
    {
    }

    // Only key, mouse button, mouse move and enter/leave events on widgets are looked at;
    // everything else passes through. The target Window is the top-level of the widget, and a
    // widget outside any Window gets false, so Qt delivers the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Enter:
        case QEvent::Leave:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        auto* window = qobject_cast<Window*>(static_cast<QWidget*>(watched)->window());
        return window && window->FilterInput(watched, event);
    }
};

// Child widget that covers the client rectangle and paints it by calling the owner's OnPaint.
class Window::ClientArea : public QWidget
{
public:
    explicit ClientArea(Window* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_owner->OnPaint(painter);
    }

private:
    Window* m_owner;
};

// The TimerSet callback routes each expiry through DispatchTimer, so PreTranslateMessage sees
// WM_TIMER before OnTimer. OnCreate does not run here; it waits for the first EnsureCreated.
Window::Window(QWidget* parent, DWORD style)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_style(style)
    , m_client(new ClientArea(this))
    , m_timers([this](UINT_PTR id) { DispatchTimer(id); })
{
    // Mouse tracking lets moves with no button held reach the filter, which non-client hover,
    // cursors and WM_NCMOUSELEAVE depend on.
    setMouseTracking(true);
    m_client->setObjectName(QStringLiteral("client"));
    InputHub::Install();
}

Window::~Window()
{
    // Stops every timer, so that no expiry calls into this object while it is being torn down.
    m_timers.KillAll();
}

BOOL Window::EnsureCreated()
{
    // m_created is set before OnCreate runs, so a nested call (for example OnCreate showing the
    // window, which reaches showEvent) does not run it twice. A failure is remembered, and every
    // later call returns FALSE.
    if (!m_created) {
        m_created = true;
        if (OnCreate() == -1) {
            m_createFailed = true;
            return FALSE;
        }
        // These steps run only after a successful OnCreate; after a failure, OnSize is never sent
        // from here.
        ApplyMinMaxInfo();
        RecalcNonClient();
        // A new window learns its size once, as it would from the platform's first size message.
        OnSize(SizeType(), m_client->width(), m_client->height());
    }
    return m_createFailed ? FALSE : TRUE;
}

void Window::DestroyWindow()
{
    // A second call returns at once. OnDestroy runs only when OnCreate ran and succeeded, the same
    // condition as IsCreated(). Timers stop before it runs.
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_timers.KillAll();
    if (m_created && !m_createFailed)
        OnDestroy();
    hide();
}

void Window::ModifyStyle(DWORD remove, DWORD add)
{
    // Example: style 0b1011 with remove 0b0011 and add 0b0100 gives 0b1100. Margins and hit
    // testing read the style, so the client is placed again and the frame repainted.
    m_style = (m_style & ~remove) | add;
    RecalcNonClient();
    update();
}

void Window::ModifyStyleEx(DWORD remove, DWORD add)
{
    const DWORD before = m_exStyle;
    m_exStyle = (m_exStyle & ~remove) | add;
    // Only the change from layered to not layered resets the opacity; adding the style does
    // nothing until SetLayeredAlpha is called.
    if ((before & WS_EX_LAYERED) && !(m_exStyle & WS_EX_LAYERED))
        setWindowOpacity(1.0);
}

QRect Window::GetWindowRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

QRect Window::GetClientRect() const
{
    return QRect(QPoint(0, 0), m_client->size());
}

QRect Window::ClientRectInWindow() const
{
    return m_client->geometry();
}

void Window::SetClientSize(const QSize& size)
{
    // Example: a client of 400x300 with margins left 5, top 30, right 5, bottom 5 gives a 410x335
    // window. RecalcNonClient is called directly because Qt delivers the resize event of a hidden
    // widget only later.
    const QMargins m = OnNcCalcSize(this->size());
    resize(size.width() + m.left() + m.right(), size.height() + m.top() + m.bottom());
    RecalcNonClient();
}

void Window::RecalcNonClient()
{
    const QRect inner = rect().marginsRemoved(OnNcCalcSize(size()));
    // When the margins exceed the window, for example a 10-pixel-wide window with 8 + 8 horizontal
    // margins, the inner rectangle is invalid. The client then collapses to zero size at its
    // top-left corner instead of getting a negative size.
    m_client->setGeometry(inner.isValid() ? inner : QRect(inner.topLeft(), QSize(0, 0)));
}

bool Window::IsZoomed() const
{
    return (windowState() & Qt::WindowMaximized) != 0;
}

bool Window::IsIconic() const
{
    return (windowState() & Qt::WindowMinimized) != 0;
}

BOOL Window::ShowWindow(int command)
{
    // Returns the visibility before the call. Creation runs first, so OnCreate comes before the
    // first show. Any command not listed simply shows the window.
    const BOOL wasVisible = isVisible() ? TRUE : FALSE;
    EnsureCreated();
    switch (command) {
    case SW_HIDE:
        hide();
        break;
    case SW_MAXIMIZE:
        showMaximized();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        showMinimized();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        showNormal();
        break;
    default:
        show();
        break;
    }
    return wasVisible;
}

void Window::SetWindowRgn(const QRegion& region, bool redraw)
{
    // The region is kept exactly as given, which is what GetWindowRgn returns; an empty region
    // removes the mask.
    m_region = region;
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
    if (redraw)
        update();
}

void Window::SetLayeredAlpha(BYTE alpha)
{
    // Ignored unless WS_EX_LAYERED is set. Alpha 0..255 maps to opacity 0.0..1.0; for example, 128
    // gives about 0.502.
    if (m_exStyle & WS_EX_LAYERED)
        setWindowOpacity(alpha / 255.0);
}

void Window::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    PostMessageTo(this, message, wParam, lParam);
}

LRESULT Window::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageTo(this, message, wParam, lParam);
}

// By default every message is kept; overrides return TRUE to swallow one.
BOOL Window::PreTranslateMessage(Msg&)
{
    return FALSE;
}

// The checks run in this order: outside, client, sizing bands (only with WS_THICKFRAME and in the
// normal state), caption, border. The client is tested first, so the bands act only where they lie
// in the non-client margins. In a wide window a corner beats an edge: a point 3 px from the top
// and 10 px from the left is HTTOPLEFT, while one 3 px down and 40 px in is HTTOP.
int Window::OnNcHitTest(QPoint p) const
{
    if (!rect().contains(p))
        return HTNOWHERE;
    if (m_client->geometry().contains(p))
        return HTCLIENT;
    if ((m_style & WS_THICKFRAME) && !IsZoomed() && !IsIconic()) {
        const int w = width();
        const int h = height();
        const bool left = p.x() < kSizingEdge;
        const bool right = p.x() >= w - kSizingEdge;
        const bool top = p.y() < kSizingTop;
        const bool bottom = p.y() >= h - kSizingEdge;
        const bool nearLeft = p.x() < kCornerGrip;
        const bool nearRight = p.x() >= w - kCornerGrip;
        const bool nearTop = p.y() < kCornerGrip;
        const bool nearBottom = p.y() >= h - kCornerGrip;
        if ((top && nearLeft) || (left && nearTop))
            return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop))
            return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom))
            return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom))
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    // The caption is the strip above the client that is not a sizing band; points beside or below
    // the client fall to HTBORDER.
    if (HasCaption() && p.y() < m_client->geometry().top())
        return HTCAPTION;
    return HTBORDER;
}

QMargins Window::OnNcCalcSize(const QSize&)
{
    // The default has no non-client area, so the client fills the window.
    return {};
}

void Window::OnNcPaint(QPainter&) { }

void Window::OnPaint(QPainter&) { }

BOOL Window::OnSetCursor(int)
{
    return FALSE;
}

void Window::OnSize(UINT, int, int) { }

void Window::OnActivate(UINT) { }

void Window::OnGetMinMaxInfo(MinMaxInfo&) { }

void Window::OnTimer(UINT_PTR) { }

void Window::OnClose()
{
    // The default lets every close go ahead.
    AllowClose();
}

LRESULT Window::OnMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}

void Window::ApplyMinMaxInfo()
{
    // MinMaxInfo starts at 0 and QWIDGETSIZE_MAX, so an override that sets nothing leaves the size
    // unconstrained.
    MinMaxInfo info;
    OnGetMinMaxInfo(info);
    setMinimumSize(info.minTrackSize);
    setMaximumSize(info.maxTrackSize);
}

UINT Window::SizeType() const
{
    // Minimized is checked first, because a Qt window state can hold both the minimized and the
    // maximized flags.
    if (IsIconic())
        return SIZE_MINIMIZED;
    if (IsZoomed())
        return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

void Window::DispatchTimer(UINT_PTR id)
{
    // The timer id travels in wParam. TRUE from PreTranslateMessage suppresses OnTimer for this
    // expiry.
    Msg msg;
    msg.hwnd = this;
    msg.message = WM_TIMER;
    msg.wParam = id;
    msg.pt = QCursor::pos();
    if (PreTranslateMessage(msg))
        return;
    OnTimer(id);
}

void Window::NcLeave()
{
    // Sends at most one WM_NCMOUSELEAVE per TrackNcMouseLeave. The flag is cleared before the
    // message goes out, so a handler that asks again arms a new one. Only PreTranslateMessage sees
    // the message, and its result is ignored.
    if (!m_ncLeaveTracking)
        return;
    m_ncLeaveTracking = false;
    Msg msg;
    msg.hwnd = this;
    msg.message = WM_NCMOUSELEAVE;
    msg.pt = QCursor::pos();
    PreTranslateMessage(msg);
}

void Window::ApplyCursor(int hit)
{
    // TRUE from OnSetCursor keeps the cursor the override chose. Otherwise each sizing hit gets
    // the matching resize cursor, and any other hit returns to the inherited cursor.
    if (OnSetCursor(hit))
        return;
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        setCursor(Qt::SizeHorCursor);
        break;
    case HTTOP:
    case HTBOTTOM:
        setCursor(Qt::SizeVerCursor);
        break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        setCursor(Qt::SizeBDiagCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

// Qt offers an ignored input event to each parent in turn, and the application filter sees every
// one of those deliveries. A delivery counts as the same event when its type matches and it is the
// same object, or, for pointer events, when its timestamp and global position match. It is a
// propagation step only if the new receiver is an ancestor of the previous one. The receiver is
// then advanced, so the next step up is recognized too.
bool Window::IsPropagationStep(QObject* watched, QEvent* event)
{
    quint64 timestamp = 0;
    QPointF global;
    if (event->isInputEvent())
        timestamp = static_cast<QInputEvent*>(event)->timestamp();
    if (event->isPointerEvent())
        global = static_cast<QSinglePointEvent*>(event)->globalPosition();
    const bool sameEvent = event->type() == m_lastType
        && (event == m_lastEvent
            || (event->isPointerEvent() && timestamp == m_lastTimestamp && global == m_lastGlobal));
    if (sameEvent && IsAncestorOf(watched, m_lastReceiver.data())) {
        m_lastReceiver = watched;
        return true;
    }
    // Any other delivery becomes the new reference event.
    m_lastEvent = event;
    m_lastType = event->type();
    m_lastTimestamp = timestamp;
    m_lastGlobal = global;
    m_lastReceiver = watched;
    return false;
}

bool Window::FilterInput(QObject* watched, QEvent* event)
{
    QWidget* target = static_cast<QWidget*>(watched);
    // Events on widgets of another top-level, and all events after DestroyWindow, pass through
    // untouched.
    if (target->window() != this || m_destroyed)
        return false;
    if (IsPropagationStep(watched, event))
        return false;
    // A true result stops Qt from delivering the event to the widget.
    return TranslateAndFilter(target, event);
}

bool Window::TranslateAndFilter(QWidget* target, QEvent* event)
{
    Msg msg;
    // hwnd is the receiving widget, not the window, so handlers can tell which child got the
    // input.
    msg.hwnd = target;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt held, or F10 on its own, produces the system key messages.
        const bool alt = (key->modifiers() & Qt::AltModifier) || key->key() == Qt::Key_F10;
        const bool down = event->type() != QEvent::KeyRelease;
        msg.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        msg.wParam = VirtualKeyFromEvent(*key);
        msg.modifiers = key->modifiers();
        // Repeat count 1 sits in the low bits; bit 30 is set for auto-repeat, and bits 30 and 31
        // are both set on release. Example: an auto-repeated press gives 0x40000001, and a release
        // gives 0xC0000001.
        msg.lParam = 1 | (key->isAutoRepeat() ? (LPARAM(1) << 30) : 0) | (down ? 0 : (LPARAM(3) << 30));
        msg.pt = QCursor::pos();
        if (event->type() == QEvent::ShortcutOverride) {
            // A key that the window swallows must not trigger a shortcut either: the override
            // is accepted (no shortcut runs) and the key press that follows is swallowed.
            Msg probe = msg;
            if (PreTranslateMessage(probe)) {
                event->accept();
                m_swallowNextKey = true;
                m_swallowKey = key->key();
                return true;
            }
            m_preTranslatedKey = true;
            m_swallowKey = key->key();
            return false;
        }
        // The KeyPress that follows a ShortcutOverride for the same key reuses the decision
        // already made: swallowed if the probe swallowed it, delivered if it was offered and kept.
        // Either way the flags clear, so only that one press is affected; a press of another key
        // clears them as well.
        if (event->type() == QEvent::KeyPress && key->key() == m_swallowKey
            && (m_swallowNextKey || m_preTranslatedKey)) {
            const bool swallow = m_swallowNextKey;
            m_swallowNextKey = m_preTranslatedKey = false;
            return swallow;
        }
        m_swallowNextKey = m_preTranslatedKey = false;
        return PreTranslateMessage(msg) != FALSE;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        msg.pt = mouse->globalPosition().toPoint();
        const QPoint inWindow = mapFromGlobal(msg.pt);
        const bool onRoot = target == this;
        // Only the root widget is hit-tested. Any child counts as client, so children never
        // produce non-client messages.
        const int hit = onRoot ? OnNcHitTest(inWindow) : HTCLIENT;
        if (event->type() == QEvent::MouseMove) {
            // While the window is being moved or sized, moves are left to mouseMoveEvent and are
            // not offered as messages.
            if (m_track != Track::None)
                return false;
            // Moving into the client or onto a child ends non-client hover, which sends a pending
            // WM_NCMOUSELEAVE.
            if (hit == HTCLIENT || !onRoot) {
                NcLeave();
                msg.message = WM_MOUSEMOVE;
            } else {
                // The cursor changes only while no button is held, so a drag keeps the cursor it
                // started with.
                if (mouse->buttons() == Qt::NoButton)
                    ApplyCursor(hit);
                msg.message = WM_NCMOUSEMOVE;
                msg.wParam = static_cast<WPARAM>(hit);
            }
            return PreTranslateMessage(msg) != FALSE;
        }
        // Buttons other than left and right are not translated. A right press or double click
        // becomes WM_RBUTTONDOWN, without hit testing.
        if (mouse->button() != Qt::LeftButton) {
            if (mouse->button() != Qt::RightButton)
                return false;
            msg.message = event->type() == QEvent::MouseButtonRelease ? WM_RBUTTONUP : WM_RBUTTONDOWN;
            return PreTranslateMessage(msg) != FALSE;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // With capture, a release over the non-client area still counts as a client
            // WM_LBUTTONUP, so the capture holder gets its release.
            msg.message = (hit == HTCLIENT || m_capture) ? WM_LBUTTONUP : WM_NCLBUTTONUP;
            msg.wParam = msg.message == WM_NCLBUTTONUP ? static_cast<WPARAM>(hit) : 0;
            return PreTranslateMessage(msg) != FALSE;
        }
        // A left double click is reported as a plain button down. A non-client press also sets the
        // cursor for the grip it hit.
        if (hit == HTCLIENT) {
            msg.message = WM_LBUTTONDOWN;
        } else {
            ApplyCursor(hit);
            msg.message = WM_NCLBUTTONDOWN;
            msg.wParam = static_cast<WPARAM>(hit);
        }
        return PreTranslateMessage(msg) != FALSE;
    }
    case QEvent::Enter:
        // Enter on a child means the pointer left the root's non-client area; Leave on the root
        // means it left the window.
        if (target != this)
            NcLeave();
        return false;
    case QEvent::Leave:
        if (target == this)
            NcLeave();
        return false;
    default:
        return false;
    }
}

bool Window::event(QEvent* event)
{
    // Posted and sent messages arrive as a MessageEvent. WM_CLOSE goes through close(), so OnClose
    // decides whether the window closes; every other message sets the event's result from
    // OnMessage.
    if (event->type() == MessageEvent::EventType()) {
        auto* m = static_cast<MessageEvent*>(event);
        if (m->Message() == WM_CLOSE)
            close();
        else
            m->SetResult(OnMessage(m->Message(), m->WParam(), m->LParam()));
        return true;
    }
    return QWidget::event(event);
}

void Window::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The root widget paints only the non-client area; Qt draws the client child over it.
    OnNcPaint(painter);
}

void Window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The client is placed before OnSize, so handlers read the new client size.
    RecalcNonClient();
    OnSize(SizeType(), m_client->width(), m_client->height());
}

void Window::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A maximize, minimize or restore changes the size type and possibly the margins, so layout is
    // redone, OnSize is sent and the frame is repainted.
    if (event->type() == QEvent::ActivationChange) {
        OnActivate(isActiveWindow() ? WA_ACTIVE : WA_INACTIVE);
    } else if (event->type() == QEvent::WindowStateChange) {
        RecalcNonClient();
        OnSize(SizeType(), m_client->width(), m_client->height());
        update();
    }
}

void Window::showEvent(QShowEvent* event)
{
    // Creation runs before the base show handling, so OnCreate and the first OnSize come before
    // the window is shown.
    EnsureCreated();
    QWidget::showEvent(event);
}

void Window::closeEvent(QCloseEvent* event)
{
    // Reset on each close, so an AllowClose from an earlier close does not carry over to this one.
    m_closeAllowed = false;
    OnClose();
    if (m_closeAllowed)
        event->accept();
    else
        event->ignore();
}

void Window::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on the root's caption (when not maximized) or on a sizing band starts
    // tracking. Every other press, and any press while tracking, goes to QWidget.
    if (event->button() != Qt::LeftButton || m_track != Track::None) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int hit = OnNcHitTest(event->position().toPoint());
    if (hit == HTCAPTION && !IsZoomed()) {
        m_track = Track::Move;
    } else if (IsSizingHit(hit)) {
        m_track = Track::Size;
    } else {
        QWidget::mousePressEvent(event);
        return;
    }
    m_trackHit = hit;
    // The press point and the starting geometry are kept, so each move is computed afresh from the
    // press instead of adding up steps.
    m_trackStart = event->globalPosition().toPoint();
    m_trackGeometry = geometry();
    OnEnterSizeMove();
}

void Window::mouseMoveEvent(QMouseEvent* event)
{
    if (m_track == Track::None) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    TrackTo(event->globalPosition().toPoint());
}

void Window::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_track == Track::None || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    TrackTo(event->globalPosition().toPoint());
    EndTracking();
}

// A move adds the pointer delta to the original top-left corner. Sizing keeps the edge opposite
// the dragged one fixed and clamps to the minimum and maximum sizes. Example: dragging the left
// edge 30 px right on a 400-wide window with minimum width 380 gives width 380, so the left edge
// moves only 20 px and the right edge stays where it was.
void Window::TrackTo(QPoint globalPos)
{
    const QPoint delta = globalPos - m_trackStart;
    QRect g = m_trackGeometry;
    if (m_track == Track::Move) {
        move(g.topLeft() + delta);
        return;
    }
    const QSize minSize = minimumSize();
    const QSize maxSize = maximumSize();
    auto clampW = [&](int w) { return std::clamp(w, minSize.width(), maxSize.width()); };
    auto clampH = [&](int h) { return std::clamp(h, minSize.height(), maxSize.height()); };
    const int hit = m_trackHit;
    if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) {
        const int w = clampW(g.width() - delta.x());
        // QRect::right() is left + width - 1, hence the +1; setting left from right keeps the
        // right edge fixed.
        g.setLeft(g.right() + 1 - w);
    }
    if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
        g.setWidth(clampW(g.width() + delta.x()));
    if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) {
        const int h = clampH(g.height() - delta.y());
        g.setTop(g.bottom() + 1 - h);
    }
    if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
        g.setHeight(clampH(g.height() + delta.y()));
    setGeometry(g);
}

void Window::EndTracking()
{
    // Tracking is cleared before OnExitSizeMove, so the handler already sees the window out of
    // move/size mode.
    m_track = Track::None;
    m_trackHit = HTNOWHERE;
    OnExitSizeMove();
}

BOOL SetLayeredWindowAttributes(QWidget* window, COLORREF, BYTE alpha, DWORD flags)
{
    auto* w = qobject_cast<Window*>(window);
    // A widget that is not a Window passes without any style check, while a Window needs
    // WS_EX_LAYERED. The color key is ignored, and without LWA_ALPHA nothing changes but TRUE is
    // still returned.
    if (!window || (w && !(w->GetExStyle() & WS_EX_LAYERED)))
        return FALSE;
    if (flags & LWA_ALPHA)
        window->setWindowOpacity(alpha / 255.0);
    return TRUE;
}

} // namespace platform
