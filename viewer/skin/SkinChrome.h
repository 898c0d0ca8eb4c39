#pragma once
// The state and drawing that every skinned window shares: the parts copied from the skin store,
// the caption button pictures and the pressed/hover/translucent flags, the client margins, the
// window region with its cut top corners, the painting of caption, edges, icon, buttons and
// caption text, and the sensitive rectangles of the caption buttons. CSkinDialog and
// CSkinFrameWnd each own one and drive it from their message handling.

#include "skin/Global.h"

#include <QFont>
#include <QMargins>
#include <QRect>
#include <QRegion>

#include <array>

class QPainter;

class CSkinChrome
{
public:
    // Caption buttons.
    enum Button { kMinimise = 0, kMaximise = 1, kRestore = 2, kClose = 3 };
    // Skin store parts of a button's three pictures.
    static constexpr UINT NormalPart(int button) { return 8 + static_cast<UINT>(button); }
    static constexpr UINT PressedPart(int button) { return 12 + static_cast<UINT>(button); }
    static constexpr UINT HoverPart(int button) { return 16 + static_cast<UINT>(button); }
    // Distance of the close button's right end from the window's right edge.
    static constexpr int kButtonRightMargin = 10;
    static constexpr BYTE kDragAlpha = 176;

    CSkinChrome();

    // Copies sizes, part bitmaps, normal button pictures, the active caption icon and the
    // colours from the store (what window creation does).
    void SetUp();

    // The client area's margins inside a window with a caption (zero for parts the store lacks).
    QMargins ClientMargins() const;
    // The window region for a window of W x H (maximised: clipped by the button offset).
    QRegion WindowRegion(int w, int h, bool maximised) const;

    // Frame parts, caption icon and caption buttons (the caption text and titles are the
    // owner's), for a window of W x H with the given style and state.
    void PaintFrame(QPainter& painter, int w, int h, DWORD style, bool minimised, bool maximised) const;
    // The caption text of a dialog-like window.
    void PaintCaptionText(
        QPainter& painter, const QString& text, int h, bool minimised, const QFont& font) const;
    // Minimised windows show only the first 4 characters of a longer text, followed by "...".
    static QString MinimisedCaption(const QString& text);
    // The font the caption text is drawn in.
    static QFont CaptionFont();

    // Sensitive rectangle of a button (screen coordinates) for a window at windowRect; empty
    // when the style has no such button.
    QRect ButtonHitRect(Button button, const QRect& windowRect, DWORD style) const;
    // Where the picture of a button is drawn (window coordinates), empty when not drawn.
    QRect ButtonPaintRect(Button button, int w, DWORD style, bool minimised, bool maximised) const;

    // The caption buttons' press-and-release machine, the same for dialogs and frames: a button
    // acts only when the left button is released over the button it was pressed on.
    enum class Pressed { None, Minimise, Maximise, Title, Close };
    enum class ButtonAction { None, Close, ToggleMaximise, ToggleMinimise };
    struct ButtonHits {
        bool close = false;
        bool maximise = false;
        bool minimise = false;
        bool Any() const { return close || maximise || minimise; }
    };
    // Which buttons of a window at windowRect with the given style lie under pt (screen).
    ButtonHits HitButtons(const QRect& windowRect, DWORD style, QPoint pt) const;
    // A press: records the button under the pointer and shows its pressed picture (maximise and
    // minimise show the restore picture while zoomed or iconic); false when none was hit.
    bool Press(const ButtonHits& hits, bool zoomed, bool iconic);
    // Pointer over the caption with nothing pressed: the button under it shows its hover picture,
    // the others their normal one.
    void Hover(const ButtonHits& hits, bool zoomed, bool iconic);
    // What a release asks for; only the button that was pressed acts.
    ButtonAction ReleaseAction(const ButtonHits& hits) const;
    // Carries out a button's action on its window.
    static void RunAction(platform::Window& window, ButtonAction action);

    void ResetButtons();
    void SetButtonPicture(Button button, UINT part) { m_buttons[button] = g_global.GetBitmap(part); }
    HBITMAP ButtonPicture(Button button) const { return m_buttons[button]; }
    // Activation: caption icon and text colour of the state.
    void SetActive(bool active);

    // The window handlers a skinned dialog and a skinned frame share (each calls its own base
    // class where these say so).
    // The cursor is over hit-test area hitTest: remembers whether that is a sizing border;
    // TRUE (the cursor is taken care of) while a caption button is held.
    BOOL SetCursorFor(int hitTest);
    // After the base class sized the window: a window with a caption gets its cut region.
    void ApplySize(platform::Window& window, UINT type) const;
    // Activation (state WA_INACTIVE or not): true when the skin shows it (the window has a
    // caption; the owner redraws its skin), false when the base class handles it.
    bool Activate(const platform::Window& window, UINT state);
    // A move or resize starts: false for a resize by a sizing border (nothing to do), else the
    // caption drag starts with mouse-leave tracking off.
    bool BeginSizeMove();
    void EndSizeMove() { m_leaveTracking = FALSE; }

    QSize CaptionButtonSize() const { return m_sizes[8]; }
    int CaptionHeight() const { return m_sizes[1].height(); }

    int m_buttonOffset;
    Pressed m_pressed = Pressed::None;
    BOOL m_leaveTracking = FALSE;
    BOOL m_translucent = FALSE;
    BOOL m_onSizingBorder = FALSE;
    BOOL m_active = FALSE;
    COLORREF m_captionTextColor = 0;
    COLORREF m_keyColor = RGB(255, 0, 255);
    // caption left, middle, right, left edge, bottom-left, bottom edge, right edge,
    // bottom-right, caption button
    std::array<QSize, 9> m_sizes {};
    // parts 0, 1, 2, 3, 4, 5, 7, 6
    std::array<HBITMAP, 8> m_parts {};
    std::array<HBITMAP, 4> m_buttons {};
    HICON m_icon = nullptr;
};
