#pragma once
// One pane of the video view's grid: a child of the video view with its own silent, lightly
// decoding player on the current recording. Pane i shows the shared position + i, kept within
// its bounds (GridPlan holds those rules). A click toggles
// the pane's selection (the image save and the printed report use it), a double click captures
// its frame, and the right button shows the video view's menu for this pane.

#include "playback/GridPlan.h"
#include "playback/MediaPlayView.h"

#include <QRect>
#include <QSize>

class CMultiPlayView : public CMediaPlayView
{
    Q_OBJECT
public:
    // What StepPane returns when the step reached a bound (both are failures to the caller).
    static constexpr HRESULT kStartBound = -1;
    static constexpr HRESULT kEndBound = -2;
    // The selection frame's colour; an unselected pane's frame is white.
    static constexpr QRgb kSelectedColour = qRgb(255, 20, 50);
    // Width of the frame around the picture (the picture sits inside it).
    static constexpr int kFrameWidth = 2;

    explicit CMultiPlayView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CMultiPlayView() override;

    // Opens the document's current recording in this pane's player. Returns 0.
    int OpenForPane();
    // One step of grid play: S_OK-class on an ordinary step, kStartBound or kEndBound when the
    // step reached a bound (the pane then shows that bound), or the seek's failure.
    HRESULT StepPane();
    HRESULT PausePane();
    // Back to the pane's first frame (pane 0 also moves the shared position to 0).
    HRESULT StopPane();

    BOOL IsPaneSelected() const { return m_selected; }
    void SetPaneIndex(int index) { m_paneIndex = index; }
    int GetPaneIndex() const { return m_paneIndex; }

    // The cell of pane index in a grid of n x n over a client area of the given size; the last
    // column and row reach one pixel past it.
    static QRect CellRect(QSize client, int n, int index);

    // Follows the shared position: the pane seeks to position + its index, within its bounds.
    void OnUpdate(platform::View* sender, LPARAM hint, QObject* hintObject) override;
    void OnFilterGraphEvent(
        long eventCode, platform::media::LONG_PTR param1, platform::media::LONG_PTR param2) override;

protected:
    // The selection frame, then the picture inside it.
    void OnPaint(QPainter& painter) override;
    void OnLButtonDown();
    void OnLButtonDblClk();
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // This pane's bounds on its recording.
    GridPlan::Bounds OwnBounds() const;
    BOOL IsPlayerRunning() const;

    int m_paneIndex = 0;
    BOOL m_selected = FALSE;
};
