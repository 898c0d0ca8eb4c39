/*
 * Gives a dialog a skinned frame. The CSkinChrome member m_skin supplies the margins, frame
 * painting, cursors and caption-button state, and these handlers feed it window events and repaint
 * the non-client area through DrawSkin. OnCreate must run SetUp on the skin before
 * RecalcNonClient, so that OnNcCalcSize returns the skin's margins. Caption-button clicks are
 * handled in PreTranslateMessage: a press captures the mouse, moves and leaves change hover
 * pictures only while nothing is pressed, and a release runs whatever action the skin returns.
 * Without a caption, the margins are empty, nothing is painted outside the client area and button
 * messages pass straight through.
 */
#include "skin/SkinDialog.h"

#include <QCloseEvent>
#include <QPainter>

namespace
{
bool IsKeyboardMessage(UINT message)
{
    // The range is inclusive, from WM_KEYDOWN up to the fixed upper bound, and anything outside it
    // is never treated as a key message.
    return message >= WM_KEYDOWN && message <= 0x0109;
}
} // namespace

CSkinDialog::CSkinDialog(UINT templateId, QWidget* parent)
    : platform::Dialog(templateId, parent)
{
    // The client area and the button controls in it stand on colour 1.
    QPalette palette = Client()->palette();
    palette.setColor(QPalette::Window, g_global.GetQColor(1));
    Client()->setPalette(palette);
    // Auto-fill is off because OnPaint fills the client rect with colour 1 itself.
    Client()->setAutoFillBackground(false);
}

CSkinDialog::~CSkinDialog() = default;

int CSkinDialog::OnCreate()
{
    // A failure of the base creation is passed on as -1 before the skin is touched.
    if (platform::Dialog::OnCreate() == -1)
        return -1;
    ModifyStyle(WS_SYSMENU, 0);
    m_skin.SetUp();
    // This runs after SetUp, so the recalculation asks OnNcCalcSize only once the skin's sizes are
    // known.
    RecalcNonClient();
    return 0;
}

void CSkinDialog::OnDestroy()
{
    platform::Dialog::OnDestroy();
    // An empty region drops the shaped outline once the base teardown has run, without a redraw.
    SetWindowRgn(QRegion(), false);
}

void CSkinDialog::DrawSkin()
{
    // Only the area between the window rect and the client rect is invalidated, so the client
    // content is not repainted. Without a caption nothing is scheduled.
    if (HasCaption())
        update(QRegion(rect()) - QRegion(ClientRectInWindow()));
}

QMargins CSkinDialog::OnNcCalcSize(const QSize&)
{
    return HasCaption() ? m_skin.ClientMargins() : QMargins();
}

void CSkinDialog::OnNcPaint(QPainter& painter)
{
    if (!HasCaption())
        return;
    // While minimised no clip is set, so the frame paint may cover the whole window.
    const bool minimised = IsIconic();
    if (!minimised)
        painter.setClipRegion(QRegion(rect()) - QRegion(ClientRectInWindow()));
    m_skin.PaintFrame(painter, width(), height(), GetStyle(), minimised, IsZoomed());
    m_skin.PaintCaptionText(painter, windowTitle(), height(), minimised, CSkinChrome::CaptionFont());
}

void CSkinDialog::OnPaint(QPainter& painter)
{
    painter.fillRect(GetClientRect(), g_global.GetQColor(1));
}

BOOL CSkinDialog::OnSetCursor(int hitTest)
{
    return m_skin.SetCursorFor(hitTest);
}

void CSkinDialog::OnSize(UINT type, int cx, int cy)
{
    platform::Dialog::OnSize(type, cx, cy);
    // The base handler runs first, and then the skin adapts to the size type.
    m_skin.ApplySize(*this, type);
}

void CSkinDialog::OnActivate(UINT state)
{
    // When the skin takes the activation change, only the frame is repainted; otherwise the base
    // handler runs.
    if (m_skin.Activate(*this, state))
        DrawSkin();
    else
        platform::Dialog::OnActivate(state);
}

void CSkinDialog::OnEnterSizeMove()
{
    // Resizing stays opaque; only a drag by the caption turns the window translucent.
    if (!m_skin.BeginSizeMove())
        return;
    // Without a layered-attributes function, the dialog stays opaque during the drag.
    const auto setLayered = g_global.GetLayeredFunction();
    // m_translucent keeps the layered style from being applied twice in one drag, and it tells
    // OnExitSizeMove to undo the style.
    if (!m_skin.m_translucent && setLayered) {
        m_skin.m_translucent = TRUE;
        ModifyStyleEx(0, WS_EX_LAYERED);
        setLayered(this, 0, CSkinChrome::kDragAlpha, LWA_ALPHA);
        update();
    }
}

void CSkinDialog::OnExitSizeMove()
{
    if (m_skin.m_translucent) {
        m_skin.m_translucent = FALSE;
        ModifyStyleEx(WS_EX_LAYERED, 0);
        update();
    }
    m_skin.EndSizeMove();
}

void CSkinDialog::DoDataExchange(platform::DataExchange& dx)
{
    platform::Dialog::DoDataExchange(dx);
}

BOOL CSkinDialog::PreTranslateMessage(platform::Msg& msg)
{
    // Key filter: only keyboard messages are looked at, so a timer or a mouse message whose
    // parameter happens to equal one of these key codes goes through.
    if (IsKeyboardMessage(msg.message)
        && ((msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4) || msg.wParam == VK_ESCAPE
            || msg.wParam == VK_RETURN))
        return TRUE;

    const UINT m = msg.message;
    if (HasCaption()
        && (m == WM_NCLBUTTONDOWN || m == WM_NCMOUSEMOVE || m == WM_LBUTTONUP || m == WM_NCLBUTTONUP
            || m == WM_NCMOUSELEAVE)) {
        const CSkinChrome::ButtonHits hits = m_skin.HitButtons(GetWindowRect(), GetStyle(), msg.pt);
        if (m == WM_NCLBUTTONDOWN) {
            // When the skin accepts the press, the mouse is captured so that the release still
            // arrives off the caption, and the message is consumed.
            if (m_skin.Press(hits, IsZoomed(), IsIconic())) {
                SetCapture();
                DrawSkin();
                return TRUE;
            }
            // A press that the skin refuses clears any pressed state, and the message goes on to
            // the base handler.
            m_skin.m_pressed = CSkinChrome::Pressed::None;
        } else if (m == WM_NCMOUSEMOVE) {
            // Leave tracking is requested once; WM_NCMOUSELEAVE clears the flag, so the next move
            // requests it again.
            if (!m_skin.m_leaveTracking) {
                TrackNcMouseLeave();
                m_skin.m_leaveTracking = TRUE;
            }
            if (m_skin.m_pressed == CSkinChrome::Pressed::None) {
                m_skin.Hover(hits, IsZoomed(), IsIconic());
                DrawSkin();
            }
        } else if (m == WM_NCMOUSELEAVE) {
            m_skin.m_leaveTracking = FALSE;
            if (m_skin.m_pressed == CSkinChrome::Pressed::None) {
                m_skin.ResetButtons();
                DrawSkin();
            }
        } else { // WM_LBUTTONUP, WM_NCLBUTTONUP
            // Capture is released only if a press took it.
            if (m_skin.m_pressed != CSkinChrome::Pressed::None)
                ReleaseCapture();
            // The release action is computed while the press is still recorded, because m_pressed
            // is cleared only afterwards.
            CSkinChrome::RunAction(*this, m_skin.ReleaseAction(hits));
            // After a release off every button, the hover and pressed pictures go back to normal.
            if (!hits.Any()) {
                m_skin.ResetButtons();
                DrawSkin();
            }
            m_skin.m_pressed = CSkinChrome::Pressed::None;
        }
    }
    // Button messages that were not consumed, and all other messages, still reach the base
    // handler.
    return platform::Dialog::PreTranslateMessage(msg);
}

void CSkinDialog::closeEvent(QCloseEvent* event)
{
    // Spontaneous close events come from the window system and are ignored; a close from code is
    // passed on.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    platform::Dialog::closeEvent(event);
}
