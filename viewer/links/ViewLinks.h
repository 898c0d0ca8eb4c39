#pragma once
// What the views and the main frame call of each other. The frame (shell) knows every view; a
// view in a library below another view's reaches it only through these interfaces, which the
// real classes implement and tests may fake. A view finds the frame with GetMainFrame(this).
//
// Only operations that another part of the viewer calls belong here.

#include "platform/WinTypes.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QImage;
class QWidget;
class CQuorvelDoc;
class CProgressViewer;
class CMediaPlayView;
class CPlayControlView;

// The recordings list.
class IContentListView
{
public:
    virtual ~IContentListView() = default;
    // Makes row index the current recording and opens it in the video view.
    virtual void OpenContent(int index) = 0;
    // Empties the list (the frame's folder reload calls it before the views refill).
    virtual void ClearList() = 0;
};

// The map view.
class IMapView
{
public:
    virtual ~IMapView() = default;
    // Loads the map page again (after the page address changed or a recording opened).
    virtual void Reload() = 0;
    // Draws the start markers of every recording and the current route.
    virtual void DrawWholeRoute() = 0;
    // The page body's size in pixels; S_OK only when both were read.
    virtual HRESULT GetPageSize(int* width, int* height) = 0;
    // Draws the page into image (for the printed report); draws nothing without a page.
    virtual void DrawPageToImage(QImage& image) = 0;
    // The index of the current recording's GPS fix for frame, or -1 (the frame-to-fix table).
    virtual int FindFixForFrame(int frame) const = 0;
};

// The G-sensor graph, which also holds the viewer's one key table.
class IAccelSensorGraphView
{
public:
    virtual ~IAccelSensorGraphView() = default;
    // The key table every view hands its keys to.
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags) = 0;
    // Rebuilds the curves and the frame-to-sample table of the current recording.
    virtual void RebuildGraph() = 0;
    // Back to the empty graph (no recording).
    virtual void ResetGraph() = 0;
    // Draws the graph as it shows now into image, at the image's size (for the printed report).
    virtual void RenderSnapshot(QImage& image) = 0;
    // The index of the current recording's G-sensor sample for frame, or -1.
    virtual int FindSampleForFrame(int frame) const = 0;
};

// The print view (never seen; it serves printing and preview).
class IPrintView
{
public:
    virtual ~IPrintView() = default;
    // 1 while a print or print preview job runs.
    virtual int IsPrinting() const = 0;
};

// The state of the video view and of each of its grid panes.
enum PlayViewState : std::int32_t {
    PlayViewPlaying = 0,
    PlayViewPaused = 1,
    PlayViewStopped = 2,
    PlayViewClosed = 3, // nothing open
};

// What the user is told of a recording that does not play: by the list when it opens one, and by
// a grid whose panes cannot open it.
inline QString UnplayableMediaMessage()
{
    return QString::fromUtf8("재생할 수 없는 형식의 미디어 입니다.");
}

// The video view as the list, the key table, the graph's panel and the printed report use it.
// Pane kSingleView is the single view's own player; 0.. are the grid panes.
class IMediaPlayView
{
public:
    static constexpr int kSingleView = -1;
    virtual ~IMediaPlayView() = default;
    virtual PlayViewState GetPlayState() const = 0;
    // 1 while the grid of panes is shown, 0 in the single layout.
    virtual int IsMultiView() const = 0;
    // Opens the document's current recording; negative on failure. On success frame 0, the frame
    // count, duration and frame time are in the document and every view was updated.
    virtual HRESULT OpenCurrent() = 0;
    // Closes the open recording and releases its file; showProgress 1 shows the layout progress.
    virtual void CloseMedia(BOOL showProgress) = 0;
    // The playback rate; negative plays backwards.
    virtual double GetPlayRate() const = 0;
    virtual void SetPlayRate(double rate) = 0;
    virtual HRESULT StartPlayback() = 0;
    virtual HRESULT PausePlayback() = 0;
    // The number of grid panes.
    virtual int GetPaneCount() const = 0;
    // 1 when grid pane `pane` is selected; 0 otherwise, also for an index that is no pane.
    virtual int IsPaneSelected(int pane) const = 0;
    // Of the player of the single view or of grid pane `pane`: a deep copy of the frame on show,
    // the media time (100-ns units) and the current frame index. A failure when that view has
    // no player, nothing open or no frame on show yet.
    virtual HRESULT GetCurrentImage(int pane, QImage* image) = 0;
    virtual HRESULT GetMediaTime(int pane, std::int64_t* time) = 0;
    virtual HRESULT GetCurrentFrame(int pane, std::int64_t* frame) = 0;
    // The frame count of that view's open recording; 0 without one.
    virtual std::int64_t GetFrameCount(int pane) const = 0;
    // Readies what GetCurrentImage will give for these views, decoding off the user-interface
    // thread what is not at hand; ready runs on that thread once it is (at once when nothing
    // needs decoding, as by default).
    virtual void PrepareImages(const std::vector<int>& panes, std::function<void()> ready)
    {
        (void)panes;
        if (ready)
            ready();
    }
};

// The play-control bar, as the key table uses it.
class IPlayControlView
{
public:
    virtual ~IPlayControlView() = default;
    // The bar's own keys (Up and Down move the volume slider).
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags) = 0;
    virtual void ToggleMute() = 0;
};

// The main frame: the hub through which views reach each other, the document and the popup, and
// the frame's commands that views call directly.
class IMainFrame
{
public:
    virtual ~IMainFrame() = default;

    virtual CQuorvelDoc* GetDocument() const = 0;
    virtual CProgressViewer* GetProgressViewer() = 0;
    virtual int IsContinuousPlay() const = 0;

    virtual CMediaPlayView* GetMediaPlayView() const = 0;
    virtual CPlayControlView* GetPlayControlView() const = 0;
    virtual IContentListView* GetContentListView() const = 0;
    virtual IMapView* GetMapView() const = 0;
    virtual IAccelSensorGraphView* GetAccelSensorGraphView() const = 0;
    virtual IPrintView* GetPrintView() const = 0;
    // The video view and the control bar through their interfaces; by default the first widget
    // of the frame's tree (parents before children) that implements each, or null.
    virtual IMediaPlayView* GetMediaPlayViewLink() const;
    virtual IPlayControlView* GetPlayControlViewLink() const;

    // Commands of the frame that views call as operations.
    virtual int CheckContent() = 0;
    virtual void ReloadFolder() = 0;
    virtual void OnFrameForward() = 0;
    virtual void OnFrameBack() = 0;
    virtual void OnGoStart() = 0;
    virtual void OnGoEnd() = 0;
    virtual void OnSingleView() = 0;
    virtual void OnMultiView4() = 0;
    virtual void OnMultiView9() = 0;
    virtual void OnMultiView16() = 0;
    virtual void OnMultiView25() = 0;
    virtual void OnSaveImage() = 0;
};

// The main frame that widget sits in; for a widget outside any frame (a window made without a
// parent) the application's main window; null when there is neither (as in some tests).
IMainFrame* GetMainFrame(const QWidget* widget);

// The application's main window, which GetMainFrame falls back to. The application object sets
// it once its frame exists and clears it before the frame goes; a frame destroyed without that
// is never returned. Null for none.
void SetApplicationMainFrame(IMainFrame* frame);
IMainFrame* ApplicationMainFrame();

// Runs one of the frame's commands (&IMainFrame::OnSingleView, ...) on the frame widget sits in;
// nothing without a frame. The views' buttons and menu items that stand for a frame command
// come here.
inline void ForwardToFrame(const QWidget* widget, void (IMainFrame::*command)())
{
    if (IMainFrame* frame = GetMainFrame(widget))
        (frame->*command)();
}
