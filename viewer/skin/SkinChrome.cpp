/*
 * Builds each skinned window's frame from parts that SetUp copies out of g_global. SetUp must
 * therefore run after the store has loaded its bitmaps, icons and colours. The frame is drawn as
 * fixed corners and stretched edges. Caption buttons are placed from the close button's size, and
 * the window region has rounded top corners. A press-hover-release machine tracks the caption
 * buttons: HitButtons feeds Press, Hover and ReleaseAction, and RunAction applies the result to
 * the window. The owner window calls ApplySize, Activate, SetCursorFor and BeginSizeMove from its
 * message handlers.
 */
#include "skin/SkinChrome.h"

#include <QFontMetrics>
#include <QPainter>

namespace
{
void Copy(QPainter& p, HBITMAP part, int x, int y)
{
    if (part)
        p.drawImage(QPoint(x, y), *part);
}

void Stretch(QPainter& p, HBITMAP part, int x, int y, int w, int h)
{
    if (part && w > 0 && h > 0)
        p.drawImage(QRect(x, y, w, h), *part);
}
} // namespace

// Family 7 gives an offset of 7, anything else 4; with the platform's own query it is 7.
CSkinChrome::CSkinChrome()
    : m_buttonOffset(g_global.GetOSVersion() == 7 ? 7 : 4)
{
}

void CSkinChrome::SetUp()
{
    m_captionTextColor = g_global.GetColor(3);
    m_keyColor = g_global.GetColor(0);
    // Size slots 6 and 7 read parts 7 and 6. Slot 8 reads part 11, NormalPart(kClose), so the
    // close picture's size serves every button.
    static constexpr UINT sizeParts[9] = { 0, 1, 2, 3, 4, 5, 7, 6, 11 };
    for (size_t i = 0; i < 9; ++i)
        m_sizes[i] = g_global.GetBitmapSize(sizeParts[i]);
    static constexpr UINT bitmapParts[8] = { 0, 1, 2, 3, 4, 5, 7, 6 };
    for (size_t i = 0; i < 8; ++i)
        m_parts[i] = g_global.GetBitmap(bitmapParts[i]);
    ResetButtons();
    // Row 0 is the active icon, the same one SetActive picks for an active window.
    m_icon = g_global.GetIcon(0, 1);
}

QMargins CSkinChrome::ClientMargins() const
{
    // The client area lies inside the painted skin whatever the border: a fixed border is
    // treated like a sizing one so that the client never covers the edges.
    return QMargins(m_sizes[3].width(), m_sizes[1].height(), m_sizes[6].width(), m_sizes[5].height());
}

QRegion CSkinChrome::WindowRegion(int w, int h, bool maximised) const
{
    // For a 400 x 300 window the region starts as 401 x 301 at 0,0. Maximised with offset 7, it
    // runs from 7,7 to 394,294.
    int wr = w + 1;
    int hr = h + 1;
    int x0 = 0;
    int y0 = 0;
    if (maximised) {
        x0 = y0 = m_buttonOffset;
        wr -= m_buttonOffset;
        hr -= m_buttonOffset;
    }
    // Non-positive extents give an empty region instead of an inverted rectangle.
    auto rectRgn
        = [](int l, int t, int r, int b) { return r > l && b > t ? QRegion(l, t, r - l, b - t) : QRegion(); };
    auto ellipseRgn = [](int l, int t, int r, int b) {
        return r > l && b > t ? QRegion(QRect(l, t, r - l, b - t), QRegion::Ellipse) : QRegion();
    };
    QRegion region = rectRgn(x0, y0, wr, hr);
    // Removes the part of the 7 x 7 corner square outside the 14 x 14 ellipse, which rounds each
    // top corner with radius 7.
    region -= rectRgn(x0, y0, 7, 7) - ellipseRgn(x0, y0, 14, 14);
    region -= rectRgn(wr - 7, y0, wr, 7) - ellipseRgn(wr - 14, y0, wr, 14);
    return region;
}

QRect CSkinChrome::ButtonPaintRect(Button button, int w, DWORD style, bool minimised, bool maximised) const
{
    const QSize b = m_sizes[8];
    // Buttons move down by the offset only when maximised and not minimised.
    const int y = (!minimised && maximised) ? m_buttonOffset : 0;
    // With w 400 and buttons 20 wide, close sits at x 370.
    int x = w - kButtonRightMargin - b.width();
    if (button == kClose)
        return QRect(QPoint(x, y), b);
    const bool maxBox = (style & WS_MAXIMIZEBOX) != 0;
    const bool minBox = (style & WS_MINIMIZEBOX) != 0;
    // Minimised windows with a maximise box draw maximise one slot left of close and restore two
    // slots left; minimise is not drawn.
    if (minimised) {
        if (!maxBox)
            return {};
        if (button == kMaximise)
            return QRect(QPoint(x - b.width(), y), b);
        if (button == kRestore)
            return QRect(QPoint(x - 2 * b.width(), y), b);
        return {};
    }
    // The maximise slot shows restore while maximised. Without a maximise box, x stays at the
    // close slot, so minimise lands just left of close.
    if (maxBox) {
        x -= b.width();
        if ((button == kRestore && maximised) || (button == kMaximise && !maximised))
            return QRect(QPoint(x, y), b);
    }
    if (minBox && button == kMinimise)
        return QRect(QPoint(x - b.width(), y), b);
    return {};
}

void CSkinChrome::PaintFrame(QPainter& p, int w, int h, DWORD style, bool minimised, bool maximised) const
{
    const QSize capL = m_sizes[0];
    const QSize capM = m_sizes[1];
    const QSize capR = m_sizes[2];
    const QSize edgeL = m_sizes[3];
    const QSize cornerBL = m_sizes[4];
    const QSize edgeB = m_sizes[5];
    const QSize edgeR = m_sizes[6];
    const QSize cornerBR = m_sizes[7];

    // Corners are copied at their own size; the caption middle and the three edges are stretched
    // to fill the space between them.
    Copy(p, m_parts[0], 0, 0);
    Stretch(p, m_parts[1], capL.width(), 0, w - capL.width() - capR.width(), capM.height());
    Copy(p, m_parts[2], w - capR.width(), 0);
    Stretch(p, m_parts[3], 0, capL.height(), edgeL.width(), h - capL.height() - edgeB.height());
    Copy(p, m_parts[4], 0, h - cornerBL.height());
    Stretch(p, m_parts[5], cornerBL.width(), h - edgeB.height(), w - edgeL.width() - edgeR.width(),
        edgeB.height());
    Stretch(p, m_parts[6], w - edgeR.width(), capR.height(), edgeR.width(),
        h - capR.height() - cornerBR.height());
    Copy(p, m_parts[7], w - cornerBR.width(), h - cornerBR.height());

    if (m_icon) {
        const int side = minimised ? 16 : 24;
        // The icon is scaled into a 16-pixel square when minimised, 24 otherwise, at 15,5.
        p.drawImage(QRect(15, 5, side, side), *m_icon);
    }
    for (Button b : { kMinimise, kMaximise, kRestore, kClose }) {
        const QRect r = ButtonPaintRect(b, w, style, minimised, maximised);
        // An empty rectangle means the style or state shows no such button.
        if (!r.isEmpty() && m_buttons[b])
            p.drawImage(r.topLeft(), *m_buttons[b]);
    }
}

QFont CSkinChrome::CaptionFont()
{
    QFont font(QStringLiteral("NanumGothic"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

QString CSkinChrome::MinimisedCaption(const QString& text)
{
    // "Viewer" becomes "View...", while "Doc" stays as it is.
    return text.size() > 4 ? text.left(4) + QStringLiteral("...") : text;
}

void CSkinChrome::PaintCaptionText(
    QPainter& p, const QString& text, int h, bool minimised, const QFont& font) const
{
    p.setFont(font);
    p.setPen(CGlobal::ToQColor(m_captionTextColor));
    p.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics fm(font);
    if (!minimised) {
        // The 0x7FFF width with TextDontClip lets long text run on without wrapping or clipping.
        p.drawText(QRect(50, 10, 0x7FFF, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        return;
    }
    // Minimised windows centre the text vertically in the height h, starting at x 30.
    const int y = (h - fm.height()) / 2;
    p.drawText(QRect(30, y, 0x7FFF, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
        MinimisedCaption(text));
}

QRect CSkinChrome::ButtonHitRect(Button button, const QRect& windowRect, DWORD style) const
{
    const QSize b = m_sizes[8];
    // Unlike ButtonPaintRect, the hit rectangle always adds the button offset, whatever the window
    // state.
    const int top = windowRect.top() + m_buttonOffset;
    const int right = windowRect.left() + windowRect.width(); // one past the last column
    const QRect close(right - kButtonRightMargin - b.width(), top, b.width(), b.height());
    const bool maxBox = (style & WS_MAXIMIZEBOX) != 0;
    const bool minBox = (style & WS_MINIMIZEBOX) != 0;
    // Maximise and restore share one rectangle, which is empty without a maximise box.
    const QRect maximise = maxBox ? close.translated(-b.width(), 0) : QRect();
    switch (button) {
    case kClose:
        return close;
    case kMaximise:
    case kRestore:
        return maximise;
    case kMinimise:
        if (!minBox)
            return {};
        // Minimise lies one button left of maximise, or of close when there is no maximise box.
        return (maxBox ? maximise : close).translated(-b.width(), 0);
    }
    return {};
}

void CSkinChrome::ResetButtons()
{
    // Normal pictures are parts 8..11.
    for (Button b : { kMinimise, kMaximise, kRestore, kClose })
        m_buttons[b] = g_global.GetBitmap(NormalPart(b));
}

void CSkinChrome::SetActive(bool active)
{
    m_active = active ? TRUE : FALSE;
    // Active uses icon row 0 and colour 3; inactive uses row 1 and colour 4.
    m_icon = g_global.GetIcon(active ? 0 : 1, 1);
    m_captionTextColor = g_global.GetColor(active ? 3 : 4);
}

CSkinChrome::ButtonHits CSkinChrome::HitButtons(const QRect& windowRect, DWORD style, QPoint pt) const
{
    ButtonHits hits;
    hits.close = ButtonHitRect(kClose, windowRect, style).contains(pt);
    hits.maximise = ButtonHitRect(kMaximise, windowRect, style).contains(pt);
    hits.minimise = ButtonHitRect(kMinimise, windowRect, style).contains(pt);
    return hits;
}

bool CSkinChrome::Press(const ButtonHits& hits, bool zoomed, bool iconic)
{
    // When several hits are set, close wins over maximise, and maximise over minimise.
    if (hits.close) {
        m_pressed = Pressed::Close;
        SetButtonPicture(kClose, PressedPart(kClose));
    } else if (hits.maximise) {
        m_pressed = Pressed::Maximise;
        const Button b = zoomed ? kRestore : kMaximise;
        SetButtonPicture(b, PressedPart(b));
    } else if (hits.minimise) {
        m_pressed = Pressed::Minimise;
        const Button b = iconic ? kRestore : kMinimise;
        SetButtonPicture(b, PressedPart(b));
    } else {
        return false;
    }
    return true;
}

void CSkinChrome::Hover(const ButtonHits& hits, bool zoomed, bool iconic)
{
    // Resetting first returns a previously hovered button to its normal picture.
    ResetButtons();
    if (hits.close)
        SetButtonPicture(kClose, HoverPart(kClose));
    if (hits.maximise) {
        const Button b = zoomed ? kRestore : kMaximise;
        SetButtonPicture(b, HoverPart(b));
    }
    if (hits.minimise) {
        const Button b = iconic ? kRestore : kMinimise;
        SetButtonPicture(b, HoverPart(b));
    }
}

CSkinChrome::ButtonAction CSkinChrome::ReleaseAction(const ButtonHits& hits) const
{
    if (hits.close)
        return m_pressed == Pressed::Close ? ButtonAction::Close : ButtonAction::None;
    if (hits.maximise && m_pressed == Pressed::Maximise)
        return ButtonAction::ToggleMaximise;
    if (hits.minimise && m_pressed == Pressed::Minimise)
        return ButtonAction::ToggleMinimise;
    return ButtonAction::None;
}

void CSkinChrome::RunAction(platform::Window& window, ButtonAction action)
{
    switch (action) {
    case ButtonAction::Close:
        // Posted, so the window closes after the current handler returns.
        window.PostMessage(WM_CLOSE);
        break;
    case ButtonAction::ToggleMaximise:
        window.ShowWindow(window.IsZoomed() ? SW_RESTORE : SW_MAXIMIZE);
        break;
    case ButtonAction::ToggleMinimise:
        window.ShowWindow(window.IsIconic() ? SW_RESTORE : SW_MINIMIZE);
        break;
    case ButtonAction::None:
        break;
    }
}

BOOL CSkinChrome::SetCursorFor(int hitTest)
{
    m_onSizingBorder = IsSizingHit(hitTest) ? TRUE : FALSE;
    // Any press counts, Title included.
    return m_pressed != Pressed::None ? TRUE : FALSE;
}

void CSkinChrome::ApplySize(platform::Window& window, UINT type) const
{
    // Windows without a caption keep their current region.
    if (window.HasCaption())
        window.SetWindowRgn(WindowRegion(window.width(), window.height(), type == SIZE_MAXIMIZED), true);
}

bool CSkinChrome::Activate(const platform::Window& window, UINT state)
{
    const bool active = state != WA_INACTIVE;
    // m_active changes even when the skin does not show activation.
    m_active = active ? TRUE : FALSE;
    if (!window.HasCaption())
        return false;
    SetActive(active);
    return true;
}

bool CSkinChrome::BeginSizeMove()
{
    // m_onSizingBorder is the value the last SetCursorFor recorded.
    if (m_onSizingBorder)
        return false;
    m_leaveTracking = FALSE;
    return true;
}
