#pragma once
// Base of the viewer's main window: the skin of the skinned dialogs applied to a frame, plus
// what a main window needs. The window has no menu bar: the frame owns its caption menus and shows
// five popups as picture titles in the caption (x = 200, 248, ... at y = 5), each opening its
// popup at the title's bottom-left corner; the product logo stands where a dialog shows its
// caption text. Escape and Alt+F4 are swallowed for every widget of the frame (Enter passes),
// and the frame stays opaque while dragged.

#include "platform/FrameWnd.h"
#include "skin/SkinChrome.h"

#include <QMenu>

#include <memory>

class CSkinFrameWnd : public platform::FrameWnd
{
    Q_OBJECT
public:
    static constexpr UINT kSkinMenuId = 128;
    static constexpr UINT kLogoBitmapId = 224;
    static constexpr int kTitleCount = 5;
    static constexpr int kTitleLeft = 200;
    static constexpr int kTitleTop = 5;
    static constexpr int kLogoLeft = 50;

    explicit CSkinFrameWnd(QWidget* parent = nullptr);
    ~CSkinFrameWnd() override;

    BOOL PreCreateWindow(platform::CreateStruct& cs) override;
    BOOL PreTranslateMessage(platform::Msg& msg) override;

    // The caption menus while the frame exists and was created with a menu, else null.
    QMenu* GetSkinMenu() const { return m_pSkinMenu.get(); }
    // Popup t (0..4) of the skin menu, or null.
    QMenu* GetSkinPopup(int t) const;

    void DrawSkin();

    const CSkinChrome& Skin() const { return m_skin; }
    HBITMAP TitlePicture(int t) const
    {
        return t >= 0 && t < kTitleCount ? m_titles[static_cast<size_t>(t)] : nullptr;
    }
    // Where title t is drawn (window coordinates) and where it reacts (screen coordinates).
    QRect TitlePaintRect(int t) const;
    QRect TitleHitRect(int t, const QRect& windowRect) const;

protected:
    // Builds the caption menus: five popups "파일(&F)", "영상제어", "화면제어", "지도(&M)", "도움말(&H)".
    // The main window fills in their items.
    virtual std::unique_ptr<QMenu> LoadSkinMenu();

    int OnCreate() override;
    void OnDestroy() override;
    QMargins OnNcCalcSize(const QSize& windowSize) override;
    void OnNcPaint(QPainter& painter) override;
    void OnPaint(QPainter& painter) override;
    BOOL OnSetCursor(int hitTest) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnActivate(UINT state) override;
    void OnEnterSizeMove() override;
    void OnExitSizeMove() override;
    // The window system's own close request (what Alt+F4 becomes under a window manager) is
    // refused like the key itself; the caption's close button closes through WM_CLOSE.
    void closeEvent(QCloseEvent* event) override;

    CSkinChrome m_skin;

private:
    void ResetTitles();
    int TitleX(int t) const;

    std::unique_ptr<QMenu> m_pSkinMenu;
    std::array<QSize, kTitleCount> m_titleSizes {};
    std::array<HBITMAP, kTitleCount> m_titles {};
};
