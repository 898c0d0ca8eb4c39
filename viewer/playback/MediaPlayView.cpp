#include "playback/MediaPlayView.h"

#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "platform/CommandIds.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/WindowMessages.h"
#include "playback/CapturedFrame.h"
#include "playback/PlayControlView.h"
#include "playback/PlaybackBitmaps.h"
#include "skin/ProgressViewer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

using platform::media::LONG_PTR;

namespace
{

const char* const kNoContent = "재생중인 컨텐츠가 없습니다.";
const char* const kViewerFailed = "이미지 뷰어 실행중 오류가 발생하였습니다.";

} // namespace

CMediaPlayView::CMediaPlayView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
    , m_player(std::make_unique<CGraphPlayer>(this))
{
    // The video is painted by the player; children (the grid's panes) are never painted over.
    m_player->SetNotifyTarget(this, WM_GRAPHNOTIFY);
    // A click activates the view and gives it the keys.
    setFocusPolicy(Qt::ClickFocus);

    Commands().On(ID_VIEW_ORIGINAL_IMAGE, [this] { OnViewOriginalImage(); });
    Commands().On(ID_MEDIA_SAVE_IMAGE, [this] { OnSaveImage(); });
    Commands().On(ID_MEDIA_SINGLE_VIEW, [this] { OnSingleView(); });
    Commands().On(ID_MEDIA_MULTI_VIEW_4, [this] { OnMultiView4(); });
    Commands().On(ID_MEDIA_MULTI_VIEW_9, [this] { OnMultiView9(); });
    Commands().On(ID_MEDIA_MULTI_VIEW_16, [this] { OnMultiView16(); });
    Commands().On(ID_MEDIA_MULTI_VIEW_25, [this] { OnMultiView25(); });

    // A change of the screens (resolution, depth, a monitor added or removed) reaches the video
    // renderer the way a display change would.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { OnDisplayChange(); });
        connect(app, &QGuiApplication::screenAdded, this, [this] { OnDisplayChange(); });
        connect(app, &QGuiApplication::screenRemoved, this, [this] { OnDisplayChange(); });
    }
}

CMediaPlayView::~CMediaPlayView()
{
    // The player goes before the widget it draws into.
    m_timerRunning = FALSE;
    KillTimer(ID_TIMER_FRAME);
    m_player.reset();
}

// --- small helpers -------------------------------------------------------------------------

int CMediaPlayView::TimerPeriodFromFrameTime(LONGLONG frameTime)
{
    const LONGLONG ms = frameTime / 10000;
    if (ms < 1)
        return 1;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

LONG CMediaPlayView::VolumeFromFraction(double fraction)
{
    // The slider gives 0..1; anything else (or no number) is held to the nearest end.
    double x = fraction;
    if (!(x >= 0.0))
        x = 0.0;
    if (x > 1.0)
        x = 1.0;
    // The floor of the scale is kept in single precision, so that silence comes out one step
    // above -10000.
    const float floorF = 1e-10f;
    const double a = static_cast<double>(floorF);
    double v = std::log10(a + (1.0 - a) * x);
    v = v * 10.0;
    v = v * 100.0;
    return static_cast<LONG>(std::trunc(v));
}

void CMediaPlayView::ArmFrameTimer()
{
    SetTimer(ID_TIMER_FRAME, static_cast<UINT>(m_timerPeriod));
    m_timerRunning = TRUE;
}

void CMediaPlayView::KillFrameTimer()
{
    m_timerRunning = FALSE;
    KillTimer(ID_TIMER_FRAME);
}

void CMediaPlayView::PublishFrame(LONGLONG frame)
{
    if (CQuorvelDoc* doc = GetDocument()) {
        doc->SetCurrentFrame(frame);
        doc->UpdateAllViews(this, 0, nullptr);
    }
}

int CMediaPlayView::IsContinuousPlay() const
{
    IMainFrame* frame = GetMainFrame(this);
    return frame ? frame->IsContinuousPlay() : 0;
}

int CMediaPlayView::RecordingCount() const
{
    // The list shows one row per recording of the catalogue.
    CQuorvelDoc* doc = GetDocument();
    return doc ? static_cast<int>(doc->GetPathArray().size()) : 0;
}

void CMediaPlayView::OpenContent(int row)
{
    IMainFrame* frame = GetMainFrame(this);
    if (IContentListView* list = frame ? frame->GetContentListView() : nullptr)
        list->OpenContent(row);
}

CMultiPlayView* CMediaPlayView::GetPane(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_panes.size()))
        throw platform::Exception(QStringLiteral("Invalid argument."));
    return m_panes[static_cast<size_t>(index)];
}

void CMediaPlayView::RedrawNow()
{
    update();
    repaint();
}

// --- open and close ------------------------------------------------------------------------

HRESULT CMediaPlayView::OpenCurrent()
{
    if (m_multi)
        SetLayout(FALSE, 1, TRUE);
    KillFrameTimer();

    CQuorvelDoc* doc = GetDocument();
    const HRESULT hr = m_player->OpenMedia(doc ? doc->GetCurrentPath() : QString());
    if (FAILED(hr)) {
        // A failed open may have taken the previous recording with it: then nothing is open,
        // whatever was shown before.
        if (m_player->GetState() == PlayerClosed)
            m_viewState = PlayViewClosed;
        RedrawNow();
        return hr;
    }
    m_failedSteps = 0;
    if (doc) {
        doc->SetCurrentFrame(0);
        doc->SetFrameCount(m_player->GetFrameCount());
        doc->SetDuration(m_player->GetDuration());
        doc->SetFrameTime(m_player->GetFrameTime());
    }
    PausePlayback();
    IMainFrame* frame = GetMainFrame(this);
    if (CPlayControlView* bar = frame ? frame->GetPlayControlView() : nullptr)
        bar->OnVolumeChanged(0, 0);
    if (doc)
        doc->UpdateAllViews(this, 0, nullptr);
    m_viewState = PlayViewPaused;
    m_timerPeriod = TimerPeriodFromFrameTime(m_player->GetFrameTime());
    return hr;
}

void CMediaPlayView::CloseMedia(BOOL showProgress)
{
    m_multi = FALSE;
    m_paneCount = 1;
    m_resyncGuard = TRUE;
    SetLayout(FALSE, 1, showProgress);
    m_viewState = PlayViewClosed;
    m_failedSteps = 0;
    m_player->ReleaseGraph();
    RedrawNow();
}

// --- transport -----------------------------------------------------------------------------

HRESULT CMediaPlayView::StartPlayback()
{
    if (!m_timerRunning)
        ArmFrameTimer();
    m_viewState = PlayViewPlaying;

    if (m_multi)
        return StepPanes();

    const double r = m_rate;
    if (r >= 0.0 && r <= 1.0) {
        if (CQuorvelDoc* doc = GetDocument())
            doc->SetSteppingFlag(0);
        m_player->SetRate(r);
        return m_player->Run();
    }
    if (m_player->GetSeekingCaps() & platform::media::AM_SEEKING_CanPlayBackwards) {
        m_player->SetRate(r);
        return m_player->Run();
    }
    return StepFrames();
}

HRESULT CMediaPlayView::StepFrames()
{
    CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return E_UNEXPECTED;

    if (!doc->GetSteppingFlag()) {
        const HRESULT pause = PausePlayback();
        ArmFrameTimer();
        if (FAILED(pause))
            return pause;
    }

    LONGLONG f = 0;
    m_player->GetCurrentFrame(&f);
    double x = static_cast<double>(f) + m_rate;
    if (x < 0)
        x = 0;
    // Held below the largest position, so that the conversion stays defined.
    const double top = 9.0e18;
    const LONGLONG p = static_cast<LONGLONG>(std::min(x, top));
    const LONGLONG count = doc->GetFrameCount();

    HRESULT hr = S_OK;
    if (p <= 0 || p >= count) {
        const LONGLONG bound = m_rate > 0 ? count : 0;
        hr = m_player->SeekToFrame(bound);
        if (FAILED(hr))
            return FailedStep(hr);
        m_failedSteps = 0;
        doc->SetCurrentFrame(bound);
        doc->UpdateAllViews(this, 0, nullptr);
        m_viewState = PlayViewPaused;
        AdvanceClip();
        return hr;
    }

    hr = m_player->SeekToFrame(p);
    if (FAILED(hr))
        return FailedStep(hr);
    m_failedSteps = 0;
    doc->SetCurrentFrame(p);
    doc->SetSteppingFlag(1);
    doc->UpdateAllViews(this, 0, nullptr);
    m_viewState = PlayViewPlaying;
    return hr;
}

HRESULT CMediaPlayView::FailedStep(HRESULT hr)
{
    // The next tick tries again; a file that keeps refusing to seek ends paused instead of
    // failing on every tick for ever.
    if (++m_failedSteps >= kMaxFailedSteps) {
        m_failedSteps = 0;
        PausePlayback();
        KillFrameTimer();
        m_viewState = PlayViewPaused;
    }
    return hr;
}

void CMediaPlayView::OnTimer(platform::UINT_PTR id)
{
    if (id != ID_TIMER_FRAME) {
        QuorvelView::OnTimer(id);
        return;
    }
    CQuorvelDoc* doc = GetDocument();
    CGraphPlayer* source = m_multi ? PanePositionPlayer() : m_player.get();
    LONGLONG frame = 0;
    if (doc && source && SUCCEEDED(source->GetCurrentFrame(&frame)) && frame != doc->GetCurrentFrame())
        PublishFrame(frame);

    if (m_viewState == PlayViewPlaying) {
        if (m_multi)
            StartPlayback();
        else if (doc && doc->GetSteppingFlag())
            StepFrames();
    }
    QuorvelView::OnTimer(id);
}

HRESULT CMediaPlayView::PausePlayback()
{
    KillFrameTimer();
    const HRESULT hr = m_multi ? PausePanes() : m_player->Pause();
    if (SUCCEEDED(hr))
        m_viewState = PlayViewPaused;
    return hr;
}

HRESULT CMediaPlayView::StopPlayback()
{
    CQuorvelDoc* doc = GetDocument();
    if (doc && doc->GetSteppingFlag())
        doc->SetSteppingFlag(0);
    KillFrameTimer();
    HRESULT hr = S_OK;
    if (m_multi) {
        hr = StopPanes();
    } else {
        m_player->Stop();
        m_player->SeekToTime(0);
        hr = m_player->Pause();
        PublishFrame(0);
    }
    if (SUCCEEDED(hr))
        m_viewState = PlayViewStopped;
    return hr;
}

HRESULT CMediaPlayView::SeekChecked(LONGLONG frame)
{
    if (frame < 0 || frame > m_player->GetFrameCount())
        return E_UNEXPECTED;
    return m_player->SeekToFrame(frame);
}

HRESULT CMediaPlayView::GoToStart()
{
    const HRESULT hr = m_multi ? SeekPanesToStart() : m_player->SeekToFrame(0);
    if (SUCCEEDED(hr)) {
        PausePlayback();
        PublishFrame(0);
    }
    return hr;
}

HRESULT CMediaPlayView::GoToEnd()
{
    const LONGLONG count = m_player->GetFrameCount();
    const HRESULT hr = m_multi ? SeekPanesToEnd() : SeekChecked(count);
    if (SUCCEEDED(hr)) {
        PausePlayback();
        PublishFrame(count);
    }
    return hr;
}

void CMediaPlayView::SetPlayRate(double rate)
{
    m_rate = rate;
    CopyRateToPanes();
}

HRESULT CMediaPlayView::SetVolumeLevel(double fraction)
{
    return m_player->SetVolume(VolumeFromFraction(fraction));
}

PlayViewState CMediaPlayView::StillState() const
{
    // A layout change pauses what is open; with nothing open there is nothing to pause.
    return m_player->GetState() == PlayerClosed ? PlayViewClosed : PlayViewPaused;
}

// --- layout --------------------------------------------------------------------------------

void CMediaPlayView::SetLayout(BOOL multi, int paneCount, BOOL showProgress)
{
    IMainFrame* frame = GetMainFrame(this);
    CProgressViewer* progress = frame && showProgress ? frame->GetProgressViewer() : nullptr;
    CQuorvelDoc* doc = GetDocument();

    m_multi = multi;
    m_paneCount = paneCount;
    LONGLONG start = 0;

    KillFrameTimer();
    // Hidden while the panes change, so that nothing half-built is painted.
    const bool wasHidden = isHidden();
    setVisible(false);
    if (progress) {
        progress->SetProgress(0);
        progress->ShowWindow(SW_SHOW);
    }
    const BOOL hadGrid = m_panes.empty() ? FALSE : TRUE;
    if (hadGrid) {
        start = RemovePanes(multi, showProgress);
    } else {
        m_player->Pause();
        m_viewState = StillState();
    }
    if (progress)
        progress->SetProgress(20);
    m_panes.clear();

    if (multi) {
        CreatePanes(start, hadGrid, showProgress);
    } else {
        m_player->PlaceVideo(nullptr);
        if (progress)
            progress->SetProgress(40);
        if (doc)
            doc->SetCurrentFrame(start);
        if (progress)
            progress->SetProgress(60);
        m_player->SeekToFrame(start);
        if (progress)
            progress->SetProgress(80);
        m_viewState = StillState();
    }

    if (CPlayControlView* bar = frame ? frame->GetPlayControlView() : nullptr)
        bar->EnableTransportButtons(multi);
    if (doc)
        doc->UpdateAllViews(this, 0, nullptr);
    if (progress) {
        progress->SetProgress(100);
        progress->ShowWindow(SW_HIDE);
    }
    if (!wasHidden)
        setVisible(true);
}

// --- end of the recording ------------------------------------------------------------------

void CMediaPlayView::AdvanceClip()
{
    CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return;
    const bool forward = m_rate > 0;

    if (IsContinuousPlay() != 1) {
        doc->SetCurrentFrame(forward ? doc->GetFrameCount() : 0);
        doc->UpdateAllViews(this, 0, nullptr);
        return;
    }

    const int i = doc->GetCurrentIndex();
    const int n = RecordingCount();

    if (!m_multi) {
        if (forward) {
            if (i + 1 < n) {
                OpenContent(i + 1);
                if (doc->GetCurrentIndex() == i + 1)
                    StartPlayback();
                else
                    PausePlayback();
            } else {
                doc->SetCurrentFrame(doc->GetFrameCount());
                doc->UpdateAllViews(this, 0, nullptr);
            }
        } else {
            if (i > 0) {
                OpenContent(i - 1);
                const LONGLONG count = doc->GetFrameCount();
                doc->SetCurrentFrame(count);
                m_player->SeekToFrame(count);
                doc->UpdateAllViews(this, 0, nullptr);
                if (doc->GetCurrentIndex() == i - 1)
                    StartPlayback();
                else
                    PausePlayback();
            } else {
                doc->SetCurrentFrame(0);
                m_player->SeekToFrame(0);
                doc->UpdateAllViews(this, 0, nullptr);
                StopPlayback();
            }
        }
        return;
    }

    const int k = m_paneCount;
    if (forward) {
        if (i + 1 < n) {
            OpenContent(i + 1);
            SetLayout(TRUE, k, TRUE);
            if (doc->GetCurrentIndex() == i + 1)
                StartPlayback();
        }
    } else if (i > 0) {
        OpenContent(i - 1);
        SetLayout(TRUE, k, TRUE);
        const LONGLONG count = doc->GetFrameCount();
        doc->SetCurrentFrame(count);
        doc->UpdateAllViews(this, 0, nullptr);
        m_player->SeekToFrame(count);
        if (doc->GetCurrentIndex() == i - 1)
            StartPlayback();
    }
}

// --- following the shared position --------------------------------------------------------

void CMediaPlayView::OnUpdate(platform::View* sender, LPARAM, QObject*)
{
    if (m_multi || !m_player || sender == this)
        return;
    CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return;
    if (m_resyncGuard) {
        m_savedPlayerState = m_player->GetState();
        m_resyncGuard = FALSE;
        m_player->Pause();
    }
    m_player->SeekToTime(doc->GetFrameTime() * doc->GetCurrentFrame());
    if (m_savedPlayerState == PlayerStopped)
        m_player->Stop();
    else if (m_savedPlayerState == PlayerRunning)
        m_player->Run();
    m_resyncGuard = TRUE;
}

// --- graph events --------------------------------------------------------------------------

LRESULT CMediaPlayView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GRAPHNOTIFY) {
        OnGraphNotify();
        return 0;
    }
    return QuorvelView::OnMessage(message, wParam, lParam);
}

void CMediaPlayView::OnGraphNotify()
{
    if (m_player)
        m_player->DrainEvents(this);
}

void CMediaPlayView::OnFilterGraphEvent(long eventCode, LONG_PTR, LONG_PTR)
{
    switch (eventCode) {
    case platform::media::EC_COMPLETE:
        PausePlayback();
        AdvanceClip();
        break;
    case platform::media::EC_USERABORT:
        StopPlayback();
        break;
    case platform::media::EC_OLE_EVENT:
        update();
        break;
    default:
        break;
    }
}

// --- capture and commands ------------------------------------------------------------------

void CMediaPlayView::OnViewOriginalImage()
{
    CQuorvelDoc* doc = GetDocument();
    if (!doc || doc->GetCurrentIndex() < 0) {
        platform::ShowAppMessage(this, QString::fromUtf8(kNoContent), MB_ICONINFORMATION);
        return;
    }
    IMainFrame* frame = GetMainFrame(this);
    CMediaPlayView* video = frame ? frame->GetMediaPlayView() : nullptr;
    (video ? video : this)->PausePlayback();

    if (m_viewState == PlayViewClosed) {
        platform::ShowAppMessage(this, QString::fromUtf8(kNoContent), MB_ICONINFORMATION);
        return;
    }
    QImage image;
    platform::media::WindowlessControl* windowless = m_player->GetWindowlessControl();
    if (!windowless || windowless->GetCurrentImage(&image) != S_OK || image.isNull()) {
        platform::ShowAppMessage(this, QString::fromUtf8(kViewerFailed), MB_ICONINFORMATION);
        return;
    }
    LONGLONG current = 0;
    m_player->GetCurrentFrame(&current);
    ShowCapturedFrame(this, image, current);
}

void CMediaPlayView::OnSaveImage()
{
    if (IMainFrame* frame = GetMainFrame(this))
        frame->OnSaveImage();
}

void CMediaPlayView::OnSingleView()
{
    if (IMainFrame* frame = GetMainFrame(this))
        frame->OnSingleView();
}

void CMediaPlayView::OnMultiView4()
{
    if (IMainFrame* frame = GetMainFrame(this))
        frame->OnMultiView4();
}

void CMediaPlayView::OnMultiView9()
{
    if (IMainFrame* frame = GetMainFrame(this))
        frame->OnMultiView9();
}

void CMediaPlayView::OnMultiView16()
{
    if (IMainFrame* frame = GetMainFrame(this))
        frame->OnMultiView16();
}

void CMediaPlayView::OnMultiView25()
{
    if (IMainFrame* frame = GetMainFrame(this))
        frame->OnMultiView25();
}

QMenu* CMediaPlayView::CreateMediaMenu(QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("MEDIA MENU"), parent);
    platform::AddCommand(menu, ID_VIEW_ORIGINAL_IMAGE, QString::fromUtf8("원본 이미지 보기"));
    platform::AddCommand(menu, ID_MEDIA_SAVE_IMAGE, QString::fromUtf8("이미지 저장"));
    menu->addSeparator();
    platform::AddCommand(menu, ID_MEDIA_SINGLE_VIEW, QString::fromUtf8("단일 화면 보기"));
    QMenu* multi = menu->addMenu(QString::fromUtf8("다중 화면 보기"));
    platform::AddCommand(multi, ID_MEDIA_MULTI_VIEW_4, QStringLiteral("4x"));
    platform::AddCommand(multi, ID_MEDIA_MULTI_VIEW_9, QStringLiteral("9x"));
    platform::AddCommand(multi, ID_MEDIA_MULTI_VIEW_16, QStringLiteral("16x"));
    platform::AddCommand(multi, ID_MEDIA_MULTI_VIEW_25, QStringLiteral("25x"));
    return menu;
}

void CMediaPlayView::OnRButtonDown(QPoint globalPos)
{
    QMenu* menu = CreateMediaMenu(this);
    platform::TrackPopupMenu(menu, globalPos, this);
    menu->deleteLater();
}

void CMediaPlayView::OnLButtonDblClk()
{
    OnViewOriginalImage();
}

// --- keys ----------------------------------------------------------------------------------

void CMediaPlayView::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    IMainFrame* frame = GetMainFrame(this);
    switch (vk) {
    case VK_SPACE:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
        if (IAccelSensorGraphView* graph = frame ? frame->GetAccelSensorGraphView() : nullptr)
            graph->OnKeyDown(vk, repeat, flags);
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_DELETE:
        if (CPlayControlView* bar = frame ? frame->GetPlayControlView() : nullptr)
            bar->OnKeyDown(vk, repeat, flags);
        break;
    default:
        break;
    }
    QuorvelView::OnKeyDown(vk, repeat, flags);
}

// --- painting and window changes -----------------------------------------------------------

void CMediaPlayView::RepaintAll()
{
    if (m_multi)
        RepaintPanes();
    else
        repaint();
}

void CMediaPlayView::paintEvent(QPaintEvent*)
{
    if (m_multi) {
        // The panes paint themselves.
        return;
    }
    QPainter painter(this);
    OnPaint(painter);
}

void CMediaPlayView::OnPaint(QPainter& painter)
{
    CQuorvelDoc* doc = GetDocument();
    if (doc && doc->GetCurrentIndex() >= 0 && m_player && m_player->GetState() != PlayerClosed
        && m_player->HasWindowlessControl()) {
        m_player->PaintVideo(&painter);
        return;
    }
    PaintPlaceholder(painter);
}

void CMediaPlayView::PaintPlaceholder(QPainter& painter)
{
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), QColor(255, 255, 255));
    const QImage back = LoadPlaybackBitmap(IDB_TITLE_STRIP_BACK);
    if (!back.isNull())
        painter.drawImage(QRect(0, 0, w, back.height()), back);
    const QImage strip = LoadPlaybackBitmap(IDB_TITLE_STRIP);
    if (!strip.isNull())
        painter.drawImage(QPoint(0, 0), strip);
    const QImage logo = LoadPlaybackBitmap(IDB_PRODUCT_LOGO);
    if (!logo.isNull())
        painter.drawImage(QPoint((w - logo.width()) / 2, (h - logo.height()) / 2), logo);
}

void CMediaPlayView::OnSize()
{
    if (m_multi) {
        PlacePanes();
        return;
    }
    if (m_player && m_player->PlaceVideo(nullptr) == E_ACCESSDENIED)
        RedrawNow();
}

void CMediaPlayView::OnMove()
{
    repaint();
}

void CMediaPlayView::OnDisplayChange()
{
    if (m_player)
        m_player->NotifyDisplayChange();
}

void CMediaPlayView::resizeEvent(QResizeEvent* event)
{
    QuorvelView::resizeEvent(event);
    OnSize();
}

void CMediaPlayView::moveEvent(QMoveEvent* event)
{
    QuorvelView::moveEvent(event);
    OnMove();
}

void CMediaPlayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        OnRButtonDown(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QuorvelView::mousePressEvent(event);
}

void CMediaPlayView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        OnLButtonDblClk();
        event->accept();
        return;
    }
    QuorvelView::mouseDoubleClickEvent(event);
}
