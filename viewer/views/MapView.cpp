#include "views/MapView.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/CommandIds.h"
#include "platform/Message.h"
#include "platform/PopupMenu.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "playback/PlayControlView.h"
#include "skin/SkinFrameWnd.h"
#include "views/MapPage.h"
#include "views/MapSchemeHandler.h"
#include "views/MapSettings.h"
#include "views/MapWorkers.h"

#include <QApplication>
#include <QChildEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <algorithm>

namespace
{

constexpr UINT kVkF5 = 0x74;

// The host part of a page address ("host[:port]/path").
QString HostOf(const QString& address)
{
    const qsizetype slash = address.indexOf(QLatin1Char('/'));
    return slash < 0 ? address : address.left(slash);
}

} // namespace

CMapView::CMapView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
    , m_mailbox(std::make_shared<MapMailbox>(this))
    , m_pageComplete(std::make_shared<std::atomic<int>>(0))
{
    MapSchemeHandler::RegisterScheme();
    m_browser = new QWebEngineView(this);
    auto* page = new MapPage(m_browser);
    m_browser->setPage(page);
    // The right button shows the frame's map menu instead of the browser's own.
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);

    // Keys and clicks reach the page through the browser's inner widgets; watch them all.
    m_browser->installEventFilter(this);
    for (QWidget* child : m_browser->findChildren<QWidget*>())
        WatchBrowserWidget(child);

    connect(page, &QWebEnginePage::loadingChanged, this, &CMapView::OnLoadingChanged);

    // While the map pane is the active view, copy, cut, paste and print act on the page.
    Commands().On(ID_EDIT_COPY, [this] { m_browser->page()->triggerAction(QWebEnginePage::Copy); });
    Commands().On(ID_EDIT_CUT, [this] { m_browser->page()->triggerAction(QWebEnginePage::Cut); });
    Commands().On(ID_EDIT_PASTE, [this] { m_browser->page()->triggerAction(QWebEnginePage::Paste); });
    Commands().OnUpdate(ID_EDIT_COPY, [this](platform::CmdUI& ui) { ui.Enable(m_browser->hasSelection()); });
    Commands().OnUpdate(ID_EDIT_CUT, [this](platform::CmdUI& ui) { ui.Enable(m_browser->hasSelection()); });
    Commands().OnUpdate(ID_EDIT_PASTE, [](platform::CmdUI& ui) { ui.Enable(TRUE); });
    Commands().On(ID_FILE_PRINT, [this] { PrintPage(); });
}

CMapView::~CMapView()
{
    // The browser answers the calls still pending when it goes; no slice of a route may follow.
    CancelRouteSlices();
    // Workers are told to stop and left to end on their own; none can post to us any more.
    m_mailbox->Close();
    StopChecker();
    for (auto& entry : m_positionJobs)
        entry.second->Stop();
    m_positionJobs.clear();
    KillTimer(ID_TIMER_ROUTE);
    KillTimer(ID_TIMER_RECONNECT);
    // The page goes before the rest of the view, so that none of its signals reaches a view
    // that is half destroyed.
    QWebEngineView* browser = m_browser;
    m_browser = nullptr;
    if (browser) {
        browser->page()->disconnect(this);
        delete browser;
    }
}

// ---- pages ----

void CMapView::Reload()
{
    ReloadPage();
}

void CMapView::OnInitialUpdate()
{
    QuorvelView::OnInitialUpdate();
    m_pageComplete->store(0);
    Reload();
}

void CMapView::ReloadPage()
{
    // Whether the system has a network at all is left to the connection test below.
    m_pageComplete->store(0);
    Navigate(Page::Loading, MapSchemeHandler::PicturePageUrl("loading"));

    StopChecker();
    m_checkerStop = std::make_shared<std::atomic<bool>>(false);
    CQuorvelDoc* doc = GetDocument();
    const QString address
        = doc ? doc->GetMapPage() : MapSettings::MapHost() + QLatin1String(ScriptText::NaverPagePath);
    ConnectivityRequest request;
    request.mailbox = m_mailbox;
    request.pageComplete = m_pageComplete;
    request.stop = m_checkerStop;
    request.serial = ++m_checkerSerial;
    request.ownHost = MapSchemeHandler::IsOwnAddress(address);
    request.testAddress = MapSettings::ConnectionTestAddress();
    if (request.testAddress.isEmpty())
        request.testAddress = QStringLiteral("http://") + HostOf(address) + QLatin1Char('/');
    request.timeoutMs = MapSettings::ConnectionTimeoutMs;
    StartConnectivityChecker(std::move(request));
}

void CMapView::StopChecker()
{
    if (m_checkerStop)
        m_checkerStop->store(true);
    m_checkerStop.reset();
}

void CMapView::ShowPage(int online)
{
    m_online = online;
    CQuorvelDoc* doc = GetDocument();
    if (online) {
        if (doc && doc->GetCurrentIndex() >= 0 && m_mapPageDue == 1) {
            Navigate(Page::Map, MapSchemeHandler::PageUrl(doc->GetMapPage()));
            m_mapPageDue = 0;
        } else {
            ShowNoRoutePicture();
        }
        return;
    }
    m_pageComplete->store(0);
    Navigate(Page::Offline, MapSchemeHandler::PicturePageUrl("offline"));
    SetTimer(ID_TIMER_RECONNECT, kReconnectDelayMs);
}

void CMapView::ShowNoRoutePicture()
{
    Navigate(Page::NoRoute, MapSchemeHandler::PicturePageUrl("noroute"));
    m_mapPageDue = 1;
}

void CMapView::Navigate(Page page, const QUrl& url)
{
    // Calls composed for the page shown now must not reach the next one.
    CancelRouteSlices();
    FlushScripts();
    m_page = page;
    m_target = url;
    ++m_navigation;
    m_browser->load(url);
}

void CMapView::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (!m_browser || info.status() != QWebEngineLoadingInfo::LoadSucceededStatus)
        return;
    // A page of another host may have been redirected; our own pages must be the one asked for.
    if (info.url() != m_target && m_target.scheme() == QLatin1String(MapSchemeHandler::Scheme))
        return;
    const quint64 navigation = m_navigation;
    QPointer<CMapView> self(this);
    m_browser->page()->runJavaScript(
        QStringLiteral("(function () { var b = document.body; if (!b) return 0;"
                       " b.setAttribute('scroll', 'no'); b.style.overflow = 'hidden'; return 1; })()"),
        [self, navigation](const QVariant& result) {
            if (!self || !self->m_browser || navigation != self->m_navigation || result.toInt() != 1)
                return;
            self->m_loadedNavigation = navigation;
            self->OnDocumentComplete();
        });
}

void CMapView::OnDocumentComplete()
{
    m_hadDocument = true;
    if (m_online)
        SetTimer(ID_TIMER_ROUTE, kRouteDelayMs);
    m_pageComplete->store(1);
}

void CMapView::OnTimer(platform::UINT_PTR id)
{
    if (id == ID_TIMER_ROUTE) {
        KillTimer(ID_TIMER_ROUTE);
        DrawWholeRoute();
    } else if (id == ID_TIMER_RECONNECT) {
        KillTimer(ID_TIMER_RECONNECT);
        ReloadPage();
    }
    QuorvelView::OnTimer(id);
}

LRESULT CMapView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MAP_CONNECTIVITY) {
        // Only the newest checker's verdict counts.
        if (static_cast<quint64>(lParam) == m_checkerSerial)
            ShowPage(wParam ? 1 : 0);
        return 0;
    }
    if (message == WM_MAP_POSITION) {
        RunPositionJob(static_cast<quint64>(lParam));
        return 0;
    }
    return QuorvelView::OnMessage(message, wParam, lParam);
}

// ---- routes and tables ----

MapPageForm CMapView::Form() const
{
    const CQuorvelDoc* doc = GetDocument();
    return ScriptText::FormOf(doc ? doc->GetMapPage() : QString(), MapSettings::MapHost());
}

const tagDATAFILEINFO* CMapView::CurrentRecordWithFixes() const
{
    const CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return nullptr;
    const int index = doc->GetCurrentIndex();
    const auto& infos = doc->GetInfoArray();
    if (index < 0 || index >= static_cast<int>(infos.size()))
        return nullptr;
    const tagDATAFILEINFO& info = infos[static_cast<size_t>(index)];
    return info.loaded == 1 && !info.fixes.empty() ? &info : nullptr;
}

void CMapView::DrawWholeRoute()
{
    m_routesDrawn = 0;
    CancelRouteSlices();
    CQuorvelDoc* doc = GetDocument();
    if (!m_online || !doc || doc->GetCurrentIndex() < 0)
        return;
    const auto& infos = doc->GetInfoArray();
    const int current = doc->GetCurrentIndex();
    if (!infos.empty() && current < static_cast<int>(infos.size())
        && infos[static_cast<size_t>(current)].fixes.size() >= 2) {
        if (m_page == Page::NoRoute) {
            // A recording with a route became current while the pane was still starting (its
            // first page verdict came before the recording): the no-route picture has nowhere
            // to draw, so the map page comes instead, and draws once it is ready.
            Navigate(Page::Map, MapSchemeHandler::PageUrl(doc->GetMapPage()));
            m_mapPageDue = 0;
            return;
        }
        const MapPageForm form = Form();
        ++m_batchDepth;
        RunScript(ScriptText::InitWholeRoute());
        m_mapPageDue = 1;
        for (size_t b = 0; b < infos.size(); ++b) {
            if (infos[b].loaded == 1 && !infos[b].fixes.empty())
                RunScript(ScriptText::CreateContentMarker(form, infos[b].fixes.front(), static_cast<int>(b)));
        }
        DrawSingleRoute();
        --m_batchDepth;
        FlushScripts();
        doc->UpdateAllViews(this, 0, nullptr);
        // A long route is drawn once its last slice is on its way.
        m_routesDrawn = m_routeSlices ? 0 : 1;
    } else if (m_mapPageDue != 1) {
        ShowNoRoutePicture();
    }
}

void CMapView::DrawSingleRoute()
{
    if (!m_online)
        return;
    CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return;
    ++m_batchDepth;
    RunScript(ScriptText::InitSingleRoute());
    const int current = doc->GetCurrentIndex();
    const auto& infos = doc->GetInfoArray();
    const tagDATAFILEINFO* drawn = nullptr;
    if (current >= 0 && current < static_cast<int>(infos.size())
        && infos[static_cast<size_t>(current)].loaded == 1) {
        const tagDATAFILEINFO& info = infos[static_cast<size_t>(current)];
        const MapPageForm form = Form();
        m_table.Clear();
        if (!info.fixes.empty()) {
            m_table.Build(info, doc->GetFrameCount(), doc->GetFrameTime());
            RunScript(ScriptText::ClearHomeMarker());
        }
        const std::size_t head = std::min<std::size_t>(info.fixes.size(), kMarkersPerSlice);
        for (size_t i = 0; i < head; ++i)
            RunScript(ScriptText::CreateMarker(form, info.fixes[i], static_cast<int>(i)));
        if (head < info.fixes.size()) {
            // The rest follow slice by slice; the centring and the position come with the last.
            m_routeSlices = RouteSlices { ++m_routeSerial, current, &info, info.fixes.size(), head };
            m_currentFix = -1;
            --m_batchDepth;
            FlushScripts(NextSliceWhenPageIsDone());
            return;
        }
        drawn = &info;
    }
    EndRouteBatch(drawn);
}

void CMapView::EndRouteBatch(const tagDATAFILEINFO* drawn)
{
    // The map centres on the route's first fix where the video's frames have fixes, and the
    // position marker goes where the video stands; then the batch goes to the page.
    if (drawn && !m_table.IsEmpty())
        RunScript(ScriptText::SetMapPosition(Form(), drawn->fixes.front()));
    m_currentFix = -1;
    UpdatePosition();
    --m_batchDepth;
    FlushScripts();
}

std::function<void()> CMapView::NextSliceWhenPageIsDone()
{
    QPointer<CMapView> self(this);
    const quint64 serial = m_routeSlices->serial;
    return [self, serial] {
        if (self)
            self->SendRouteSlice(serial);
    };
}

void CMapView::SendRouteSlice(quint64 serial)
{
    if (!m_routeSlices || m_routeSlices->serial != serial)
        return; // another drawing or page came meanwhile
    const CQuorvelDoc* doc = GetDocument();
    const auto* infos = doc ? &doc->GetInfoArray() : nullptr;
    const int index = m_routeSlices->recording;
    if (!doc || !m_online || doc->GetCurrentIndex() != index || index >= static_cast<int>(infos->size())
        || &(*infos)[static_cast<size_t>(index)] != m_routeSlices->record
        || m_routeSlices->record->fixes.size() != m_routeSlices->fixCount) {
        CancelRouteSlices();
        return;
    }
    const tagDATAFILEINFO& info = *m_routeSlices->record;
    const MapPageForm form = Form();
    const std::size_t first = m_routeSlices->next;
    const std::size_t end = std::min<std::size_t>(info.fixes.size(), first + kMarkersPerSlice);
    ++m_batchDepth;
    for (std::size_t i = first; i < end; ++i)
        RunScript(ScriptText::CreateMarker(form, info.fixes[i], static_cast<int>(i)));
    m_routeSlices->next = end;
    if (end < info.fixes.size()) {
        --m_batchDepth;
        FlushScripts(NextSliceWhenPageIsDone());
        return;
    }
    m_routeSlices.reset();
    EndRouteBatch(&info);
    m_routesDrawn = 1;
}

void CMapView::CancelRouteSlices()
{
    m_routeSlices.reset();
}

int CMapView::FindFixForFrame(int frame) const
{
    return m_table.FixForFrame(frame);
}

void CMapView::UpdatePosition()
{
    const tagDATAFILEINFO* info = CurrentRecordWithFixes();
    // While a long route is still going to the page its markers are not all there; the last
    // slice marks the position.
    if (!info || m_routeSlices)
        return;
    const int fixCount = static_cast<int>(info->fixes.size());
    // The tables may describe an earlier recording (they are not rebuilt offline): an index
    // beyond this recording's fixes is no entry. A position after the route's last fix keeps
    // that fix; only a position before the route starts gets fix 0 below.
    int g = m_table.FixPassedAt(static_cast<int>(GetDocument()->GetCurrentFrame()));
    if (g >= fixCount)
        g = -1;
    if (g >= 0 && g != m_currentFix) {
        m_currentFix = g;
    } else if (g < 0 && m_currentFix == -1) {
        m_currentFix = 0;
    } else {
        return;
    }
    const MapPageForm form = Form();
    RunScript(ScriptText::SetCurrentPosition(m_currentFix));
    RunScript(ScriptText::SetMapPosition(form, info->fixes[static_cast<size_t>(m_currentFix)]));
}

void CMapView::OnUpdate(platform::View*, LPARAM, QObject*)
{
    CQuorvelDoc* doc = GetDocument();
    if (!doc || !m_routesDrawn || !m_pageComplete->load() || doc->GetShowPosition() != 1 || !m_online)
        return;
    const tagDATAFILEINFO* info = CurrentRecordWithFixes();
    if (!info)
        return;
    // A position without a fix of its own (a gap in the track, or past its last fix) shows the
    // last fix passed: the marker must not stay wherever an earlier position (say frame 0 while
    // a grid is built) left it.
    const int g = m_table.FixPassedAt(static_cast<int>(doc->GetCurrentFrame()));
    if (g < 0 || g >= static_cast<int>(info->fixes.size()) || g == m_currentFix)
        return;
    m_currentFix = g;
    auto job = std::make_shared<PositionJob>();
    job->texts[0] = ScriptText::SetCurrentPosition(g);
    job->texts[1] = ScriptText::SetMapPosition(Form(), info->fixes[static_cast<size_t>(g)]);
    job->serial = ++m_positionSerial;
    m_positionJobs.emplace(job->serial, job);
    // The worker takes its turn among the user's viewers and hands the calls back to this
    // thread, which alone may touch the page; this thread never waits for it.
    StartPositionWorker(m_mailbox, job);
}

void CMapView::RunPositionJob(quint64 serial)
{
    const auto it = m_positionJobs.find(serial);
    if (it == m_positionJobs.end())
        return;
    std::shared_ptr<PositionJob> job = it->second;
    m_positionJobs.erase(it);
    if (serial < m_lastPositionShown || !m_browser) {
        // A newer position is on the page already.
        job->Finish();
        return;
    }
    m_lastPositionShown = serial;
    ExecuteOnPage({ job->texts[0], job->texts[1] }, [job] { job->Finish(); });
}

// ---- page calls ----

void CMapView::RunScript(const QString& text)
{
    if (text.isEmpty())
        return;
    m_batch << text;
    if (m_batchDepth == 0)
        FlushScripts();
}

void CMapView::FlushScripts(std::function<void()> done)
{
    if (m_batch.isEmpty()) {
        if (done)
            QTimer::singleShot(0, this, std::move(done));
        return;
    }
    const QStringList texts = std::move(m_batch);
    m_batch.clear();
    ExecuteOnPage(texts, std::move(done));
}

void CMapView::ExecuteOnPage(const QStringList& texts, std::function<void()> done)
{
    if (!m_browser) {
        if (done)
            done();
        return;
    }
    // Each call on its own: a page without one of the functions, or a call that fails, stops
    // neither the others nor the viewer, and shows nothing.
    if (m_batchObserver)
        m_batchObserver(texts);
    QString script;
    for (const QString& text : texts) {
        if (m_observer)
            m_observer(text);
        script += QLatin1String("try { ") + text + QLatin1String("; } catch (e) {}\n");
    }
    if (done)
        m_browser->page()->runJavaScript(script, [done = std::move(done)](const QVariant&) { done(); });
    else
        m_browser->page()->runJavaScript(script);
}

// ---- report ----

HRESULT CMapView::GetPageSize(int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    if (!m_browser || !m_hadDocument)
        return E_UNEXPECTED;
    QSize size = m_browser->page()->contentsSize().toSize();
    if (size.isEmpty())
        size = m_browser->size();
    *width = size.width();
    *height = size.height();
    return S_OK;
}

void CMapView::DrawPageToImage(QImage& image)
{
    if (!m_browser || !m_hadDocument || image.isNull())
        return;
    const QPixmap shot = m_browser->grab();
    if (shot.isNull())
        return;
    QPainter painter(&image);
    painter.drawPixmap(0, 0, shot);
}

void CMapView::PrintPage()
{
    // The page prints itself; the printer lives until the page is done with it.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    connect(
        m_browser, &QWebEngineView::printFinished, this, [printer](bool) {}, Qt::SingleShotConnection);
    m_browser->print(printer.get());
}

// ---- keys and mouse ----

void CMapView::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    HandleKey(vk, repeat, flags);
}

bool CMapView::HandleKey(UINT vk, UINT repeat, UINT flags)
{
    IMainFrame* frame = GetMainFrame(this);
    switch (vk) {
    case VK_SPACE:
    case VK_END:
    case VK_HOME:
    case VK_DELETE:
        // Play or pause, last frame, first frame, mute: the graph holds the viewer's key table.
        if (frame && frame->GetAccelSensorGraphView())
            frame->GetAccelSensorGraphView()->OnKeyDown(vk, repeat, flags);
        return false;
    case VK_LEFT:
        MoveToNeighbourFix(-1);
        return false;
    case VK_RIGHT:
        MoveToNeighbourFix(+1);
        return false;
    case VK_UP:
    case VK_DOWN:
        // The control bar's volume slider.
        if (frame && frame->GetPlayControlView())
            platform::SendMessageTo(frame->GetPlayControlView(), WM_KEYDOWN, vk, flags);
        return false;
    case kVkF5:
        return true; // the page is never refreshed by hand
    default:
        return false;
    }
}

bool CMapView::IsFocusInBrowser() const
{
    const QWidget* focus = QApplication::focusWidget();
    return m_browser && focus && (focus == m_browser || m_browser->isAncestorOf(focus));
}

void CMapView::keyPressEvent(QKeyEvent* event)
{
    // A key for the page is acted on once, by the filter on the browser's widgets, as it goes in.
    // What reaches this view from the browser afterwards is that same key again: the browser
    // hands every key the page left back to its parent (an event it sends, not one from the
    // keyboard), and a key the page's widget leaves unaccepted travels on up to here.
    if (m_browser && (!event->spontaneous() || IsFocusInBrowser())) {
        event->accept();
        return;
    }
    QuorvelView::keyPressEvent(event);
}

void CMapView::MoveToNeighbourFix(int step)
{
    CQuorvelDoc* doc = GetDocument();
    const int frame = m_table.FrameForFix(m_currentFix + step);
    if (!doc || frame < 0)
        return;
    doc->SetCurrentFrame(frame);
    UpdatePosition();
    doc->UpdateAllViews(this, 0, nullptr);
}

void CMapView::ShowMapMenu(QPoint globalPos)
{
    auto* frame = dynamic_cast<CSkinFrameWnd*>(GetMainFrame(this));
    if (!frame)
        return;
    if (QMenu* popup = frame->GetSkinPopup(3))
        platform::TrackPopupMenu(popup, globalPos, frame);
}

void CMapView::WatchBrowserWidget(QObject* child)
{
    if (child && child->isWidgetType())
        child->installEventFilter(this);
}

bool CMapView::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_browser)
        return false;
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        if (watched == m_browser)
            WatchBrowserWidget(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::KeyPress: {
        // Keys reach the page's widget (the browser's focus proxy) first; one that it leaves
        // unaccepted travels on to the browser, and is not acted on a second time there.
        if (watched == m_browser && m_browser->focusProxy() && m_browser->focusProxy()->parent() == m_browser)
            break;
        const platform::KeyStroke k = platform::TranslateKey(*static_cast<QKeyEvent*>(event));
        if (HandleKey(k.vk, k.repeat, k.flags))
            return true;
        break;
    }
    case QEvent::ShortcutOverride:
        // Claim F5 so that no shortcut of the browser reloads the page either.
        if (platform::TranslateKey(*static_cast<QKeyEvent*>(event)).vk == kVkF5) {
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            ShowMapMenu(mouse->globalPosition().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
        break;
    case QEvent::ContextMenu:
        return true;
    default:
        break;
    }
    return QuorvelView::eventFilter(watched, event);
}
