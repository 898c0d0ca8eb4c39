/*
 * Gives the main frame the skinned non-client area, with five picture titles in the caption that
 * open popup menus and a logo in place of the caption text. PreCreateWindow replaces any creation
 * menu with the frame's own menu from LoadSkinMenu. OnCreate then loads the normal title pictures
 * only if that menu exists, and every title method returns empty or null when it does not.
 * m_titles holds the picture each title shows now, and m_titleSizes holds the normal picture's
 * size, which places the titles along the caption. PreTranslateMessage swaps the title pictures
 * between the normal, hover and pressed states, and a title press released over a title opens that
 * title's popup.
 */
#include "skin/SkinFrameWnd.h"

#include "platform/PopupMenu.h"

#include <QCloseEvent>
#include <QPainter>

namespace
{
bool IsKeyboardMessage(UINT message)
{
    // The range is inclusive, from WM_KEYDOWN up to the fixed upper bound.
    return message >= WM_KEYDOWN && message <= 0x0109;
}

constexpr UINT NormalTitle(int t)
{
    // Each title has three pictures, starting at index 20 in the order normal, pressed, hover; for
    // example, title 1's normal picture is 20 + 3 = 23.
    return 20 + 3 * static_cast<UINT>(t);
}
constexpr UINT PressedTitle(int t)
{
    // The pressed picture of title t is 21 + 3t, so title 4 gives 33.
    return 21 + 3 * static_cast<UINT>(t);
}
constexpr UINT HoverTitle(int t)
{
    return 22 + 3 * static_cast<UINT>(t);
}

// Copies an image leaving out the pixels of the key colour.
void DrawTransparent(QPainter& painter, QPoint at, const QImage& image, COLORREF key)
{
    // The work is done on an ARGB copy, so the source image is left untouched and every pixel has
    // an alpha byte that can be cleared.
    QImage copy = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < copy.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x) {
            // Alpha is forced to opaque before the comparison because qRgb yields an opaque value;
            // matching pixels become fully transparent zero.
            if ((line[x] | 0xFF000000u) == keyRgb)
                line[x] = 0;
        }
    }
    painter.drawImage(at, copy);
}
} // namespace

CSkinFrameWnd::CSkinFrameWnd(QWidget* parent)
    : platform::FrameWnd(parent)
{
    QPalette palette = Client()->palette();
    palette.setColor(QPalette::Window, g_global.GetQColor(1));
    Client()->setPalette(palette);
}

CSkinFrameWnd::~CSkinFrameWnd() = default;

std::unique_ptr<QMenu> CSkinFrameWnd::LoadSkinMenu()
{
    auto menu = std::make_unique<QMenu>();
    // The order of these titles fixes the popup index that GetSkinPopup and the title handling
    // use.
    for (const char* title : { "파일(&F)", "영상제어", "화면제어", "지도(&M)", "도움말(&H)" }) {
        // Each popup is parented to the bar, so it is deleted with the bar.
        auto* popup = new QMenu(QString::fromUtf8(title), menu.get());
        menu->addMenu(popup);
    }
    return menu;
}

QMenu* CSkinFrameWnd::GetSkinPopup(int t) const
{
    if (!m_pSkinMenu || t < 0)
        return nullptr;
    const auto actions = m_pSkinMenu->actions();
    // An index past the last action also yields null.
    return t < actions.size() ? actions[t]->menu() : nullptr;
}

BOOL CSkinFrameWnd::PreCreateWindow(platform::CreateStruct& cs)
{
    if (!platform::FrameWnd::PreCreateWindow(cs))
        return FALSE;
    // A frame created without a menu never gets caption menus, so all title handling stays off.
    if (cs.hMenu != 0) {
        // Whatever menu the creation carried, the frame keeps its own caption menus for the titles and
        // gets no menu bar.
        m_pSkinMenu = LoadSkinMenu();
        cs.hMenu = 0;
    }
    return TRUE;
}

int CSkinFrameWnd::OnCreate()
{
    // The skin's sizes are known before the client content is built, so that the content is
    // laid out for the client area it will really have.
    m_skin.SetUp();
    ModifyStyle(WS_SYSMENU, 0);
    if (platform::FrameWnd::OnCreate() == -1)
        return -1;
    // Titles are loaded only for a frame that has caption menus; otherwise every entry of m_titles
    // stays null.
    if (m_pSkinMenu) {
        for (int t = 0; t < kTitleCount; ++t) {
            m_titles[static_cast<size_t>(t)] = g_global.GetBitmap(NormalTitle(t));
            // Sizes are read only here, from the normal pictures. Hover and pressed swaps do not
            // change them, so the hit rects stay fixed.
            m_titleSizes[static_cast<size_t>(t)] = g_global.GetBitmapSize(NormalTitle(t));
        }
    }
    return 0;
}

void CSkinFrameWnd::OnDestroy()
{
    platform::FrameWnd::OnDestroy();
    SetWindowRgn(QRegion(), false);
    // The menu is released after the window teardown, and from then on GetSkinMenu returns null.
    m_pSkinMenu.reset();
}

QMargins CSkinFrameWnd::OnNcCalcSize(const QSize&)
{
    return HasCaption() ? m_skin.ClientMargins() : QMargins();
}

void CSkinFrameWnd::DrawSkin()
{
    if (HasCaption())
        update(QRegion(rect()) - QRegion(ClientRectInWindow()));
}

int CSkinFrameWnd::TitleX(int t) const
{
    // Titles run left to right from kTitleLeft, each shifted by the widths of the earlier titles
    // that have a picture; with 48-pixel pictures, title 1 starts at 200 + 48 = 248.
    int x = kTitleLeft;
    for (int i = 0; i < t; ++i) {
        if (m_titles[static_cast<size_t>(i)])
            x += m_titleSizes[static_cast<size_t>(i)].width();
    }
    return x;
}

QRect CSkinFrameWnd::TitlePaintRect(int t) const
{
    if (!m_pSkinMenu || t < 0 || t >= kTitleCount || !m_titles[static_cast<size_t>(t)])
        return {};
    // The rect is in window coordinates at kTitleTop and takes the size of the picture shown now.
    return QRect(QPoint(TitleX(t), kTitleTop), m_titles[static_cast<size_t>(t)]->size());
}

QRect CSkinFrameWnd::TitleHitRect(int t, const QRect& windowRect) const
{
    // No picture is needed here: a title still gets a rect from its stored size, and the earlier
    // widths are summed without checking for a picture.
    if (!m_pSkinMenu || t < 0 || t >= kTitleCount)
        return {};
    int x = kTitleLeft;
    for (int i = 0; i < t; ++i)
        x += m_titleSizes[static_cast<size_t>(i)].width();
    // Offsets from the window's top-left give screen coordinates; for example, a window at (100,
    // 50) puts title 0 at (300, 55).
    return QRect(windowRect.left() + x, windowRect.top() + kTitleTop,
        m_titleSizes[static_cast<size_t>(t)].width(), m_titleSizes[static_cast<size_t>(t)].height());
}

void CSkinFrameWnd::OnNcPaint(QPainter& painter)
{
    if (!HasCaption())
        return;
    const bool minimised = IsIconic();
    if (!minimised)
        painter.setClipRegion(QRegion(rect()) - QRegion(ClientRectInWindow()));
    m_skin.PaintFrame(painter, width(), height(), GetStyle(), minimised, IsZoomed());
    if (m_pSkinMenu) {
        for (int t = 0; t < kTitleCount; ++t) {
            const QRect r = TitlePaintRect(t);
            // Titles without a picture give an empty rect and are skipped.
            if (!r.isEmpty())
                DrawTransparent(painter, r.topLeft(), *m_titles[static_cast<size_t>(t)], m_skin.m_keyColor);
        }
    }
    // Unless the frame is minimised, the logo takes the place of the caption text, and the method
    // returns before drawing any text.
    if (!minimised) {
        // The logo is loaded for this paint only.
        const QImage logo = g_global.LoadBitmapResource(kLogoBitmapId);
        // The logo is centred in the caption height; if CaptionHeight is 30, a logo 24 high is
        // drawn at y = 3.
        if (!logo.isNull())
            DrawTransparent(painter, QPoint(kLogoLeft, (m_skin.CaptionHeight() - logo.height()) / 2), logo,
                m_skin.m_keyColor);
        return;
    }
    // Only a minimised frame draws its title text, and it uses the frame's own font.
    m_skin.PaintCaptionText(painter, windowTitle(), height(), true, font());
}

void CSkinFrameWnd::OnPaint(QPainter& painter)
{
    painter.fillRect(GetClientRect(), g_global.GetQColor(1));
}

BOOL CSkinFrameWnd::OnSetCursor(int hitTest)
{
    return m_skin.SetCursorFor(hitTest);
}

void CSkinFrameWnd::OnSize(UINT type, int cx, int cy)
{
    platform::FrameWnd::OnSize(type, cx, cy);
    m_skin.ApplySize(*this, type);
}

void CSkinFrameWnd::OnActivate(UINT state)
{
    if (m_skin.Activate(*this, state))
        DrawSkin();
    else
        platform::FrameWnd::OnActivate(state);
}

void CSkinFrameWnd::OnEnterSizeMove()
{
    // The skin's move state is tracked, but no layered style is applied, so the frame stays
    // opaque.
    m_skin.BeginSizeMove();
}

void CSkinFrameWnd::OnExitSizeMove()
{
    m_skin.EndSizeMove();
}

void CSkinFrameWnd::ResetTitles()
{
    // Every title goes back to its normal picture, which undoes hover and pressed swaps.
    if (!m_pSkinMenu)
        return;
    for (int t = 0; t < kTitleCount; ++t)
        m_titles[static_cast<size_t>(t)] = g_global.GetBitmap(NormalTitle(t));
}

BOOL CSkinFrameWnd::PreTranslateMessage(platform::Msg& msg)
{
    // Only keyboard messages are filtered: Alt+F4 and Escape. Enter passes.
    if (IsKeyboardMessage(msg.message)
        && ((msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4) || msg.wParam == VK_ESCAPE))
        return TRUE;

    const UINT m = msg.message;
    // Without a caption, or for any other message, the message goes straight to the base handler.
    if (!HasCaption()
        || !(m == WM_NCLBUTTONDOWN || m == WM_NCMOUSEMOVE || m == WM_LBUTTONUP || m == WM_NCLBUTTONUP
            || m == WM_NCMOUSELEAVE))
        return platform::FrameWnd::PreTranslateMessage(msg);

    const QRect window = GetWindowRect();
    const DWORD style = GetStyle();
    const CSkinChrome::ButtonHits hits = m_skin.HitButtons(window, style, msg.pt);
    int onTitle = -1;
    // The first title that contains the point wins. onTitle stays -1 when the point is off every
    // title, or when there is no menu, because TitleHitRect is then empty.
    for (int t = 0; t < kTitleCount && onTitle < 0; ++t) {
        if (TitleHitRect(t, window).contains(msg.pt))
            onTitle = t;
    }

    if (m == WM_NCLBUTTONDOWN) {
        // Titles are checked before the caption buttons. A title press records Title as the
        // pressed state, so mouse moves stop changing pictures until the release.
        if (onTitle >= 0) {
            SetCapture();
            m_skin.m_pressed = CSkinChrome::Pressed::Title;
            m_titles[static_cast<size_t>(onTitle)] = g_global.GetBitmap(PressedTitle(onTitle));
            DrawSkin();
            return TRUE;
        }
        if (m_skin.Press(hits, IsZoomed(), IsIconic())) {
            SetCapture();
            DrawSkin();
            return TRUE;
        }
        m_skin.m_pressed = CSkinChrome::Pressed::None;
    } else if (m == WM_NCMOUSEMOVE) {
        if (!m_skin.m_leaveTracking) {
            TrackNcMouseLeave();
            m_skin.m_leaveTracking = TRUE;
        }
        if (m_skin.m_pressed == CSkinChrome::Pressed::None) {
            // All titles are reset first, so only the title under the pointer shows its hover
            // picture.
            ResetTitles();
            m_skin.Hover(hits, IsZoomed(), IsIconic());
            if (onTitle >= 0)
                m_titles[static_cast<size_t>(onTitle)] = g_global.GetBitmap(HoverTitle(onTitle));
            DrawSkin();
        }
    } else if (m == WM_NCMOUSELEAVE) {
        m_skin.m_leaveTracking = FALSE;
        if (m_skin.m_pressed == CSkinChrome::Pressed::None) {
            m_skin.ResetButtons();
            ResetTitles();
            DrawSkin();
        }
    } else { // WM_LBUTTONUP, WM_NCLBUTTONUP
        // Capture is released only if a press took it.
        if (m_skin.m_pressed != CSkinChrome::Pressed::None)
            ReleaseCapture();
        // A title pressed and released on another title opens the other one.
        for (int t = 0; t < kTitleCount; ++t) {
            const QRect r = TitleHitRect(t, window);
            if (m_skin.m_pressed == CSkinChrome::Pressed::Title && r.contains(msg.pt))
                platform::TrackPopupMenu(GetSkinPopup(t), QPoint(r.left(), r.top() + r.height()), this);
        }
        CSkinChrome::RunAction(*this, m_skin.ReleaseAction(hits));
        // Except after a release over the close button, the buttons and titles go back to normal
        // and the frame repaints.
        if (!hits.close) {
            m_skin.ResetButtons();
            ResetTitles();
            DrawSkin();
        }
        m_skin.m_pressed = CSkinChrome::Pressed::None;
    }
    return platform::FrameWnd::PreTranslateMessage(msg);
}

void CSkinFrameWnd::closeEvent(QCloseEvent* event)
{
    // Spontaneous close events come from the window system and are ignored.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    platform::FrameWnd::closeEvent(event);
}
