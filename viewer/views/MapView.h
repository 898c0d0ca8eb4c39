#pragma once
// The map pane: a web page on which the viewer draws, by calling the page's script functions, a
// start marker for every recording with GPS fixes, the current recording's route (one marker per
// fix) and the current position, which follows the shared playback position. Besides the map
// page it shows a loading animation while it tests the connection, an offline picture that
// retries every 5 seconds, and a no-route picture when there is nothing to draw.
//
// The view also owns the frame-to-fix and fix-to-frame tables of the recording whose route was
// drawn last (read by the graph and the printed report), moves the position from fix to fix on
// Left and Right, and renders the page for the report.
//
// Page calls go through runJavaScript, which never blocks this thread; the page cannot call
// back. Everything here runs on the user-interface thread except the two workers (MapWorkers.h).

#include "links/QuorvelView.h"
#include "links/ViewLinks.h"
#include "views/FixTable.h"
#include "views/ScriptText.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWebEngineView;
class QWebEngineLoadingInfo;
class MapMailbox;
struct PositionJob;

class CMapView : public QuorvelView, public IMapView
{
    Q_OBJECT
public:
    static constexpr platform::UINT_PTR ID_TIMER_ROUTE = 120;
    static constexpr platform::UINT_PTR ID_TIMER_RECONNECT = 140;
    static constexpr UINT kRouteDelayMs = 100;
    static constexpr UINT kReconnectDelayMs = 5000;
    // A route of more fixes than this goes to the page in slices of this many markers, each sent
    // once the page has handled the one before: composing and handing over the calls of a very
    // long track at once would hold this thread for seconds.
    static constexpr int kMarkersPerSlice = 10000;

    // What the pane shows.
    enum class Page { None, Loading, Offline, NoRoute, Map };

    explicit CMapView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CMapView() override;

    // IMapView
    void Reload() override;
    void DrawWholeRoute() override;
    HRESULT GetPageSize(int* width, int* height) override;
    void DrawPageToImage(QImage& image) override;
    // The frame-to-fix table: the fix matched to frame, or -1.
    int FindFixForFrame(int frame) const override;

    // The highest frame matched to fix, or -1 (the fix-to-frame table).
    int FindFrameForFix(int fix) const { return m_table.FrameForFix(fix); }
    const CFixTable& FixTable() const { return m_table; }

    void OnInitialUpdate() override;
    void OnUpdate(platform::View* sender, LPARAM hint, QObject* hintObject) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;

    int IsMapPageDue() const { return m_mapPageDue; }
    void SetMapPageDue(int due) { m_mapPageDue = due; }

    // State, for the frame and for tests.
    int IsOnline() const { return m_online; }
    int IsPageComplete() const { return m_pageComplete->load(); }
    int IsRoutesDrawn() const { return m_routesDrawn; }
    // True while the markers of a long route are still going to the page slice by slice.
    bool IsRouteInSlices() const { return m_routeSlices.has_value(); }
    int GetCurrentFix() const { return m_currentFix; }
    Page CurrentPage() const { return m_page; }
    // True once the page last navigated to has completed.
    bool IsCurrentPageLoaded() const { return m_loadedNavigation == m_navigation; }
    QUrl CurrentUrl() const { return m_target; }
    QWebEngineView* Browser() const { return m_browser; }
    // Sees every page call in the order it is handed to the page (tests).
    void SetScriptObserver(std::function<void(const QString&)> observer) { m_observer = std::move(observer); }
    // Sees each run of calls handed to the page at once (tests).
    void SetBatchObserver(std::function<void(const QStringList&)> observer)
    {
        m_batchObserver = std::move(observer);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(platform::UINT_PTR id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReloadPage();
    void ShowPage(int online);
    void Navigate(Page page, const QUrl& url);
    void ShowNoRoutePicture();
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnDocumentComplete();
    void DrawSingleRoute();
    // The next slice of a long route's markers; the last one also centres the map, marks the
    // position and lets the page follow playback.
    void SendRouteSlice(quint64 serial);
    void EndRouteBatch(const tagDATAFILEINFO* drawn);
    void CancelRouteSlices();
    // Runs after the page has handled everything flushed so far, while the drawing is current.
    std::function<void()> NextSliceWhenPageIsDone();
    void UpdatePosition();
    void MoveToNeighbourFix(int step);
    void RunScript(const QString& text);
    void FlushScripts(std::function<void()> done = nullptr);
    void ExecuteOnPage(const QStringList& texts, std::function<void()> done);
    void RunPositionJob(quint64 serial);
    void StopChecker();
    void WatchBrowserWidget(QObject* child);
    bool HandleKey(UINT vk, UINT repeat, UINT flags);
    // The keyboard focus is on the browser or one of its widgets (the page).
    bool IsFocusInBrowser() const;
    void ShowMapMenu(QPoint globalPos);
    void PrintPage();
    MapPageForm Form() const;
    // The current recording's record when it is loaded and has a fix, else null.
    const tagDATAFILEINFO* CurrentRecordWithFixes() const;

    QWebEngineView* m_browser = nullptr;
    std::shared_ptr<MapMailbox> m_mailbox;

    int m_online = 0;
    int m_mapPageDue = 0;
    CFixTable m_table;
    int m_currentFix = -1;
    std::shared_ptr<std::atomic<int>> m_pageComplete;
    int m_routesDrawn = 0;

    // The markers of the current route not yet sent to the page.
    struct RouteSlices {
        quint64 serial = 0;
        int recording = -1;
        const tagDATAFILEINFO* record = nullptr; // to notice a catalogue replaced meanwhile
        std::size_t fixCount = 0;
        std::size_t next = 0;
    };
    std::optional<RouteSlices> m_routeSlices;
    quint64 m_routeSerial = 0;

    Page m_page = Page::None;
    QUrl m_target;
    quint64 m_navigation = 0; // counts navigations, so a late answer of an old page is ignored
    quint64 m_loadedNavigation = 0;
    bool m_hadDocument = false;

    // The newest connectivity checker.
    quint64 m_checkerSerial = 0;
    std::shared_ptr<std::atomic<bool>> m_checkerStop;

    // Position workers not yet finished, by serial; calls of an older worker than the last one
    // handed to the page are dropped, so the page never goes back to a stale fix.
    quint64 m_positionSerial = 0;
    quint64 m_lastPositionShown = 0;
    std::map<quint64, std::shared_ptr<PositionJob>> m_positionJobs;

    // Page calls of one drawing, handed to the page together and in order.
    int m_batchDepth = 0;
    QStringList m_batch;
    std::function<void(const QString&)> m_observer;
    std::function<void(const QStringList&)> m_batchObserver;
};
