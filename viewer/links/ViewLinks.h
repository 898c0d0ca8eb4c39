#pragma once
// What the views and the main frame call of each other. The frame (shell) knows every view; a
// view in a library below another view's reaches it only through these interfaces, which the
// real classes implement and tests may fake. A view finds the frame with GetMainFrame(this).
//
// Only operations that another part of the viewer calls belong here.

#include "platform/WinTypes.h"

#include <QSize>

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

// What the recordings list calls of the video view (CMediaPlayView implements it).
class IMediaPlayView
{
public:
    virtual ~IMediaPlayView() = default;
    // Opens the document's current recording; negative on failure. On success frame 0, the frame
    // count, duration and frame time are in the document and every view was updated.
    virtual HRESULT OpenCurrent() = 0;
    // Closes the open recording and releases its file; showProgress 1 shows the layout progress.
    virtual void CloseMedia(BOOL showProgress) = 0;
    // 1 while the pane grid is shown.
    virtual int IsMultiView() const = 0;
    // The playback rate; negative plays backwards.
    virtual double GetPlayRate() const = 0;
    virtual void SetPlayRate(double rate) = 0;
    virtual void StartPlayback() = 0;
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

// The main frame that widget sits in, or null (a view made without a frame, as in some tests).
IMainFrame* GetMainFrame(const QWidget* widget);

// The video view of the frame that widget sits in (the frame's one IMediaPlayView widget), or null.
IMediaPlayView* GetMediaPlayLink(const QWidget* widget);
