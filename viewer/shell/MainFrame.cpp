/*
 * Builds and keeps the main window's fixed layout. OnCreateClient creates the outer splitter, then
 * the left and right splitters in its two columns. It sizes every row and column, adds the six
 * views through the replaceable factories and locks the splitters. A failure at any step tears the
 * splitters down and fails creation. The ids that AddView returns are stored, and each typed
 * getter looks its view up by splitter and id and casts it to its class, so it yields null for a
 * view of the wrong class. OnSize reapplies the same sizes once the layout is ready.
 */
#include "shell/MainFrame.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/ControlId.h"
#include "platform/MessageBox.h"
#include "playback/MediaPlayView.h"
#include "playback/PlayControlView.h"
#include "views/AccelSensorGraphView.h"
#include "views/ContentListView.h"
#include "views/MapView.h"
#include "views/PrintView.h"

#include <QCloseEvent>
#include <QMoveEvent>

// The order follows the fields of ViewFactories: list, map, print, video, control bar, graph.
CMainFrame::ViewFactories CMainFrame::DefaultViews()
{
    return ViewFactories { &QuorvelView::Create<CContentListView>, &QuorvelView::Create<CMapView>,
        &QuorvelView::Create<CPrintView>, &QuorvelView::Create<CMediaPlayView>,
        &QuorvelView::Create<CPlayControlView>, &QuorvelView::Create<CAccelSensorGraphView> };
}

CMainFrame::CMainFrame(QWidget* parent)
    : CSkinFrameWnd(parent)
    , m_factories(DefaultViews())
{
    SetUpCommands();
}

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(platform::CreateStruct& cs)
{
    if (!CSkinFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // The base's size is overridden with 1024 x 768, which OnGetMinMaxInfo also makes the minimum.
    cs.cx = kDefaultWidth;
    cs.cy = kDefaultHeight;
    // Exactly the overlapped style: the document's name never enters the window title.
    cs.style = WS_OVERLAPPEDWINDOW;
    return TRUE;
}

QSize CMainFrame::LayoutExtent() const
{
    const QRect client = GetClientRect();
    return QSize(client.width() + 1, client.height() + 1);
}

// Example for a 1023 x 767 client, so w = 1024 and h = 768: the right column is 651 wide, the list
// 395 high, the map 373, the video 538, the control bar 50 and the graph 180. Only the left
// splitter's first two rows are sized; the print row is left as it is.
void CMainFrame::SetLayoutSizes(const QSize& wh)
{
    const int w = wh.width();
    const int h = wh.height();
    m_wndSplitter.SetRowInfo(0, h, kMinPane);
    m_wndSplitter.SetColumnInfo(0, kLeftWidth, kMinPane);
    m_wndSplitter.SetColumnInfo(1, w - kLeftWidth, kMinPane);

    m_wndLeftSplitter.SetColumnInfo(0, kLeftWidth, kMinPane);
    m_wndLeftSplitter.SetRowInfo(0, h - kMapHeight, kMinPane);
    m_wndLeftSplitter.SetRowInfo(1, kMapHeight, kMinPane);

    m_wndRightSplitter.SetColumnInfo(0, w - kLeftWidth, kMinPane);
    m_wndRightSplitter.SetRowInfo(0, h - kVideoReserve, kMinPane);
    m_wndRightSplitter.SetRowInfo(1, kControlBarHeight, kMinPane);
    m_wndRightSplitter.SetRowInfo(2, kGraphHeight, kMinPane);
}

void CMainFrame::DestroySplitters()
{
    // Inner splitters are handled before the outer one. The inner splitters are members of the
    // frame, so they are only detached from the outer splitter, never deleted; only the views and
    // other widget children are deleted.
    for (CMultiViewSplitter* s : { &m_wndRightSplitter, &m_wndLeftSplitter, &m_wndSplitter }) {
        for (QObject* child : s->children()) {
            if (child->isWidgetType() && child != &m_wndLeftSplitter && child != &m_wndRightSplitter)
                delete child;
        }
        s->hide();
        s->setParent(nullptr);
    }
}

BOOL CMainFrame::OnCreateClient(platform::CreateContext* context)
{
    // The popup first; a popup that cannot be created leaves the program without progress
    // display, nothing more.
    m_wndProgress.CreatePopup();

    const QSize wh = LayoutExtent();
    const int w = wh.width();
    const int h = wh.height();

    // Each stage runs only if the one before it succeeded. The inner splitters are created in the
    // outer splitter's panes (0,0) and (0,1) and take those panes' ids.
    const bool outer = m_wndSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST);
    if (outer) {
        m_wndSplitter.SetRowInfo(0, h, kMinPane);
        m_wndSplitter.SetColumnInfo(0, kLeftWidth, kMinPane);
        m_wndSplitter.SetColumnInfo(1, w - kLeftWidth, kMinPane);
    }
    const bool left = outer
        && m_wndLeftSplitter.CreateStatic(
            &m_wndSplitter, 3, 1, WS_CHILD | WS_VISIBLE, UINT(m_wndSplitter.IdFromRowCol(0, 0)));
    if (left) {
        m_wndLeftSplitter.SetColumnInfo(0, kLeftWidth, kMinPane);
        m_wndLeftSplitter.SetRowInfo(0, h - kMapHeight, kMinPane);
        m_wndLeftSplitter.SetRowInfo(1, kMapHeight, kMinPane);
    }
    const bool right = left
        && m_wndRightSplitter.CreateStatic(
            &m_wndSplitter, 3, 1, WS_CHILD | WS_VISIBLE, UINT(m_wndSplitter.IdFromRowCol(0, 1)));
    if (!right) {
        DestroySplitters();
        return FALSE;
    }
    m_wndRightSplitter.SetColumnInfo(0, w - kLeftWidth, kMinPane);
    m_wndRightSplitter.SetRowInfo(0, h - kVideoReserve, kMinPane);
    m_wndRightSplitter.SetRowInfo(1, kControlBarHeight, kMinPane);
    m_wndRightSplitter.SetRowInfo(2, kGraphHeight, kMinPane);

    // The print view is added with a size of 0 x 0, so it takes no room in the left column.
    const int rightWidth = w - kLeftWidth;
    m_nListViewId
        = m_wndLeftSplitter.AddView(0, 0, m_factories.list, QSize(kLeftWidth, h - kMapHeight), context);
    m_nMapViewId = m_wndLeftSplitter.AddView(1, 0, m_factories.map, QSize(kLeftWidth, kMapHeight), context);
    m_nPrintViewId = m_wndLeftSplitter.AddView(2, 0, m_factories.print, QSize(0, 0), context);
    m_nVideoViewId
        = m_wndRightSplitter.AddView(0, 0, m_factories.video, QSize(rightWidth, h - kVideoReserve), context);
    m_nControlBarId = m_wndRightSplitter.AddView(
        1, 0, m_factories.controlBar, QSize(rightWidth, kControlBarHeight), context);
    m_nGraphViewId
        = m_wndRightSplitter.AddView(2, 0, m_factories.graph, QSize(rightWidth, kGraphHeight), context);

    // Every caller of the getters relies on getting its view: a view that cannot be created (or
    // is not of its class) fails the frame's creation instead of leaving a null view behind.
    if (!GetContentListView() || !GetMapView() || !GetPrintView() || !GetMediaPlayView()
        || !GetPlayControlView() || !GetAccelSensorGraphView()) {
        DestroySplitters();
        // The ids go back to -1 with the views, so the getters no longer look up the deleted views
        // by their old ids.
        m_nPrintViewId = m_nListViewId = m_nVideoViewId = m_nControlBarId = m_nMapViewId = m_nGraphViewId
            = -1;
        return FALSE;
    }

    for (CMultiViewSplitter* s : { &m_wndSplitter, &m_wndLeftSplitter, &m_wndRightSplitter }) {
        s->SetLocked(1);
        s->SetGapAndBorder(2, 2);
    }
    // Set only after every view exists and every splitter is locked; until then OnSize leaves the
    // layout alone.
    m_layoutReady = 1;
    return TRUE;
}

void CMainFrame::InitialUpdateFrame(CQuorvelDoc* document)
{
    // The framework's rule: the active view is the first pane, descending through panes that
    // carry their parent's id; the outer splitter, the left splitter and the list all carry the
    // first pane's id, so the list becomes active.
    if (!GetActiveView()) {
        QWidget* pane = platform::GetDlgItem(Client(), AFX_IDW_PANE_FIRST);
        while (pane) {
            QWidget* inner = platform::GetDlgItem(pane, AFX_IDW_PANE_FIRST);
            if (!inner)
                break;
            pane = inner;
        }
        // A pane is activated only if the innermost one found is a view; otherwise nothing becomes
        // active.
        if (qobject_cast<platform::View*>(pane)) {
            SetActiveView(pane);
            pane->setFocus(Qt::OtherFocusReason);
        }
    }
    // The initial update is sent even when a view was already active.
    if (document)
        document->SendInitialUpdate();
}

CQuorvelDoc* CMainFrame::GetActiveDocument() const
{
    auto* view = qobject_cast<platform::View*>(GetActiveView());
    // The view's document is cast to the program's document class without a check.
    return view ? static_cast<CQuorvelDoc*>(view->GetDocument()) : nullptr;
}

QWidget* CMainFrame::GetView(int splitter, int id) const
{
    // View ids are per splitter, so the same id can name different views in the left and right
    // splitters.
    switch (splitter) {
    case kLeftSplitter:
        return m_wndLeftSplitter.GetView(id);
    case kRightSplitter:
        return m_wndRightSplitter.GetView(id);
    default:
        return nullptr;
    }
}

CContentListView* CMainFrame::GetContentListView() const
{
    return qobject_cast<CContentListView*>(GetView(kLeftSplitter, m_nListViewId));
}

CMapView* CMainFrame::GetMapView() const
{
    return qobject_cast<CMapView*>(GetView(kLeftSplitter, m_nMapViewId));
}

CPrintView* CMainFrame::GetPrintView() const
{
    return qobject_cast<CPrintView*>(GetView(kLeftSplitter, m_nPrintViewId));
}

// Returns the same view as GetMediaPlayView, seen through its link interface; the next getter does
// the same for the control bar.
IMediaPlayView* CMainFrame::GetMediaPlayViewLink() const
{
    return GetMediaPlayView();
}

IPlayControlView* CMainFrame::GetPlayControlViewLink() const
{
    return GetPlayControlView();
}

CMediaPlayView* CMainFrame::GetMediaPlayView() const
{
    return qobject_cast<CMediaPlayView*>(GetView(kRightSplitter, m_nVideoViewId));
}

CPlayControlView* CMainFrame::GetPlayControlView() const
{
    return qobject_cast<CPlayControlView*>(GetView(kRightSplitter, m_nControlBarId));
}

CAccelSensorGraphView* CMainFrame::GetAccelSensorGraphView() const
{
    return qobject_cast<CAccelSensorGraphView*>(GetView(kRightSplitter, m_nGraphViewId));
}

void CMainFrame::OnSize(UINT type, int cx, int cy)
{
    CSkinFrameWnd::OnSize(type, cx, cy);
    // Before the layout exists, and while the print view is printing, a resize leaves the
    // splitters' sizes untouched.
    if (!m_layoutReady)
        return;
    if (CPrintView* print = GetPrintView(); print && print->IsPrinting())
        return;

    const QRect client = GetClientRect();
    // A minimised window has an empty client area: its sizes stay as they were.
    if (client.width() > 0 && client.height() > 0 && type != SIZE_MINIMIZED) {
        SetLayoutSizes(LayoutExtent());
        // The outer splitter is laid out first, then the two inner ones, then the frame; the video
        // view is repainted last.
        m_wndSplitter.RecalcLayout();
        m_wndRightSplitter.RecalcLayout();
        m_wndLeftSplitter.RecalcLayout();
        RecalcLayout(true);
        update();
        if (CMediaPlayView* video = GetMediaPlayView())
            video->RepaintAll();
    }
    // The document pointer is filled from the active view on the first resize that finds one, and
    // is kept after that.
    if (!m_pDocument)
        m_pDocument = GetActiveDocument();
}

void CMainFrame::OnGetMinMaxInfo(platform::MinMaxInfo& info)
{
    // The minimum is set before the base handler runs, so the base sees this value and may adjust
    // it.
    info.minTrackSize = QSize(kDefaultWidth, kDefaultHeight);
    CSkinFrameWnd::OnGetMinMaxInfo(info);
}

void CMainFrame::OnDestroy()
{
    // A copy under way ends with the window: nothing of it may show the popup again.
    if (CContentListView* list = GetContentListView())
        list->StopCopy();
    // The base's destruction runs first; the processing popup is destroyed after it.
    CSkinFrameWnd::OnDestroy();
    m_wndProgress.DestroyWindow();
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    CSkinFrameWnd::moveEvent(event);
    // Each move of the frame repaints the video view as well.
    if (CMediaPlayView* video = GetMediaPlayView())
        video->RepaintAll();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CSkinFrameWnd::closeEvent(event);
    // Closing the main window ends the program: the frame is destroyed, not merely hidden, so
    // that a popup left showing by an operation that failed half-way goes too and cannot keep
    // the program running without its main window.
    if (event->isAccepted())
        DestroyWindow();
}
