#pragma once
// One pane of the video view's grid: a child of the video view with its own silent, lightly
// decoding player on the current recording. Pane i shows the shared position + i, kept within
// its bounds (GridPlan holds those rules). A click toggles
// the pane's selection (the image save and the printed report use it), a double click captures
// its frame, and the right button shows the video view's menu for this pane.
//
// A pane opens its player on a worker (PaneJobs): built, opened, sent to its first frame and
// prerolled there while the user-interface thread goes on; the pane takes the player over when it
// comes back, follows the position it missed meanwhile and tells the grid (the grid then places
// and shows it). While it opens, the pane stays hidden and its player is a closed one, so the
// grid's operations fail on it as on a pane that could not open. A pane that goes never waits for
// its worker or its pipeline: what comes back later finds nobody and is let go.
//
// The printed report wants a pane's frame at the video's own size, which the pane does not keep:
// PrepareOriginal decodes it off the user-interface thread once per position and keeps it until
// the pane moves.

#include "playback/GridPlan.h"
#include "playback/MediaPlayView.h"
#include "playback/PaneJobs.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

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

    // Starts opening the document's current recording for this pane on a worker and returns 0 at
    // once. The pane goes to start + its index when a start is given (the grid keeps a position),
    // otherwise to its first frame; where the document's position is by the time the pane has
    // opened wins. Set the pane's index, count, rate and cell before.
    int OpenForPane(std::optional<LONGLONG> start = std::nullopt);
    // True from OpenForPane until the pane has taken its opened player over.
    bool IsOpening() const { return m_jobs.IsOpening(); }
    // Called on the user-interface thread once the pane has taken its player over, with the
    // open's result (a pane that could not open keeps a closed player); not for a pane that was
    // given up meanwhile.
    using OpenedHandler = std::function<void(CMultiPlayView*, HRESULT)>;
    void SetOpenedHandler(OpenedHandler handler) { m_onOpened = std::move(handler); }
    // The grid no longer wants this pane: it lets its graph go to the teardown owner, an open
    // under way is left to its worker (which lets its player go once done), and the widget goes
    // at the next turn of the event loop. Those waiting for its original picture
    // (PrepareOriginal) hear at once.
    void GiveUp();

    // The full-size picture of the frame on show, decoded by grabber off the user-interface
    // thread; ready is called on that thread once it is there (at once when it already is). One
    // decode per pane and position: a decode under way for the same frame is not started again.
    void PrepareOriginal(std::function<void()> ready);
    // The picture PrepareOriginal decoded, when the pane still shows that frame.
    bool GetOriginal(QImage* image) const;
    // How the originals are decoded (see PaneJobs); tests count decodes through it.
    using OriginalGrabber = PaneJobs::OriginalGrabber;
    static void SetOriginalGrabber(OriginalGrabber grabber)
    {
        PaneJobs::SetOriginalGrabber(std::move(grabber));
    }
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
    // The frame this pane is to show at the document's position.
    LONGLONG TargetFrame() const;
    // Takes over the player the worker opened (or failed to open).
    void OnOpenFinished(std::unique_ptr<CGraphPlayer> player, HRESULT hr);
    void OnOriginalDecoded(LONGLONG frame, QImage image);
    void ForgetOriginal();

    int m_paneIndex = 0;
    BOOL m_selected = FALSE;
    QString m_path; // the recording the pane opened
    bool m_givenUp = false;
    bool m_placed = false; // the pane was given a start position
    OpenedHandler m_onOpened;
    // The original of the frame on show: the frame it is of, the picture, and a decode under way.
    LONGLONG m_originalFrame = -1;
    QImage m_original;
    LONGLONG m_decodingFrame = -1;
    std::vector<std::function<void()>> m_originalWaiters;
    // The pane's open and decodes; last, so that it goes first and nothing comes back to a pane
    // half destroyed.
    PaneJobs m_jobs;
};
