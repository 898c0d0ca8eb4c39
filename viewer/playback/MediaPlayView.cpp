#include "playback/MediaPlayView.h"

#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "platform/CommandIds.h"
#include "platform/Exception.h"
#include "platform/WindowMessages.h"
#include "playback/FrameStepper.h"
#include "playback/PlayControlView.h"
#include "playback/RecordingEnd.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

using platform::media::LONG_PTR;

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
    m_stepper.Reset();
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
    m_timerPeriod = FrameStepper::TimerPeriodFromFrameTime(m_player->GetFrameTime());
    return hr;
}

void CMediaPlayView::CloseMedia(BOOL showProgress)
{
    m_multi = FALSE;
    m_paneCount = 1;
    m_resyncGuard = TRUE;
    SetLayout(FALSE, 1, showProgress);
    m_viewState = PlayViewClosed;
    m_stepper.Reset();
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

    const bool canPlayBackwards
        = (m_player->GetSeekingCaps() & platform::media::AM_SEEKING_CanPlayBackwards) != 0;
    switch (FrameStepper::ModeFor(m_rate, canPlayBackwards)) {
    case FrameStepper::PlayMode::Native:
        if (CQuorvelDoc* doc = GetDocument())
            doc->SetSteppingFlag(0);
        [[fallthrough]];
    case FrameStepper::PlayMode::NativeAnyRate:
        m_player->SetRate(m_rate);
        return m_player->Run();
    case FrameStepper::PlayMode::Stepped:
        break;
    }
    return StepFrames();
}

void CMediaPlayView::PlayInDirection(bool reverse)
{
    if (reverse ? m_rate > 0 : m_rate < 0)
        SetPlayRate(-m_rate);
    StartPlayback();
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
    const FrameStepper::Step step = FrameStepper::Next(f, m_rate, doc->GetFrameCount());
    const HRESULT hr = m_player->SeekToFrame(step.frame);
    if (FAILED(hr))
        return FailedStep(hr);
    m_stepper.StepSucceeded();
    doc->SetCurrentFrame(step.frame);
    if (step.atBound) {
        doc->UpdateAllViews(this, 0, nullptr);
        m_viewState = PlayViewPaused;
        AdvanceClip();
        return hr;
    }
    doc->SetSteppingFlag(1);
    doc->UpdateAllViews(this, 0, nullptr);
    m_viewState = PlayViewPlaying;
    return hr;
}

HRESULT CMediaPlayView::FailedStep(HRESULT hr)
{
    // The next tick tries again, until the stepper gives up.
    if (m_stepper.StepFailed() == FrameStepper::Failure::Pause) {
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

    switch (FrameStepper::ForTick(
        m_viewState == PlayViewPlaying, m_multi != FALSE, doc && doc->GetSteppingFlag() != 0)) {
    case FrameStepper::TickAction::StepGrid:
        StartPlayback();
        break;
    case FrameStepper::TickAction::Step:
        StepFrames();
        break;
    case FrameStepper::TickAction::PublishOnly:
        break;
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

// --- end of the recording ------------------------------------------------------------------

void CMediaPlayView::AdvanceClip()
{
    CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return;
    const bool forward = m_rate > 0;
    const int i = doc->GetCurrentIndex();
    const bool grid = m_multi != FALSE;

    switch (RecordingEnd::Decide(IsContinuousPlay() == 1, forward, grid, i, RecordingCount())) {
    case RecordingEnd::Action::ShowBound:
        doc->SetCurrentFrame(forward ? doc->GetFrameCount() : 0);
        doc->UpdateAllViews(this, 0, nullptr);
        break;
    case RecordingEnd::Action::OpenNext:
        OpenContent(i + 1);
        if (grid) {
            SetLayout(TRUE, m_paneCount, TRUE);
            if (doc->GetCurrentIndex() == i + 1)
                StartPlayback();
        } else if (doc->GetCurrentIndex() == i + 1) {
            StartPlayback();
        } else {
            PausePlayback();
        }
        break;
    case RecordingEnd::Action::OpenPrevious:
        OpenContent(i - 1);
        if (grid) {
            SetLayout(TRUE, m_paneCount, TRUE);
            const LONGLONG count = doc->GetFrameCount();
            doc->SetCurrentFrame(count);
            doc->UpdateAllViews(this, 0, nullptr);
            m_player->SeekToFrame(count);
            if (doc->GetCurrentIndex() == i - 1)
                StartPlayback();
        } else {
            const LONGLONG count = doc->GetFrameCount();
            doc->SetCurrentFrame(count);
            m_player->SeekToFrame(count);
            doc->UpdateAllViews(this, 0, nullptr);
            if (doc->GetCurrentIndex() == i - 1)
                StartPlayback();
            else
                PausePlayback();
        }
        break;
    case RecordingEnd::Action::StopAtStart:
        doc->SetCurrentFrame(0);
        m_player->SeekToFrame(0);
        doc->UpdateAllViews(this, 0, nullptr);
        StopPlayback();
        break;
    case RecordingEnd::Action::Nothing:
        break;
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
