#pragma once
// Base of the viewer's skinned dialogs: paints caption, edges, caption icon, caption buttons and
// caption text from the skin store, cuts the two top corners off the window, paints the client
// area white, drives its caption buttons (normal, hover and pressed pictures; an action only
// when pressed and released on the same button), turns translucent while dragged by its caption
// and swallows Alt+F4, Escape and Enter, so that no skinned dialog closes on Escape or presses
// its default button on Enter.

#include "platform/Dialog.h"
#include "skin/SkinChrome.h"

class CSkinDialog : public platform::Dialog
{
    Q_OBJECT
public:
    explicit CSkinDialog(UINT templateId, QWidget* parent = nullptr);
    ~CSkinDialog() override;

    // Repaints the non-client area.
    void DrawSkin();
    // The skin again after a dialog's own painting (nothing without a caption). Painting of the
    // client area cannot reach the skin here, so this only schedules a repaint of it.
    void OnNcPaint() { DrawSkin(); }
    BOOL PreTranslateMessage(platform::Msg& msg) override;

    const CSkinChrome& Skin() const { return m_skin; }

protected:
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
    void DoDataExchange(platform::DataExchange& dx) override;

    CSkinChrome m_skin;
};
