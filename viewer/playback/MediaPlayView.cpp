#include "playback/MediaPlayView.h"

#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "platform/CommandIds.h"
#include "platform/Exception.h"
#include "platform/WindowMessages.h"
#include "platform/media/MediaSettings.h"
#include "playback/FrameStepper.h"
#include "playback/PlayControlView.h"
#include "playback/RecordingEnd.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

using platform::media::LONG_PTR;

CMediaPlayView::CMediaPlayView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
    , m_player(MakeSinglePlayer(this))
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
    // Stepping pauses or stops here: what follows starts from the frame on show.
    SyncPlayerToSteppedFrame();
    // The grid steps its panes' players; the worker's decoder and cache are not kept meanwhile.
    if (m_multi)
        CloseStepWorker();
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

std::unique_ptr<CGraphPlayer> CMediaPlayView::MakeSinglePlayer(QWidget* videoWindow) const
{
    auto player = std::make_unique<CGraphPlayer>(videoWindow);
    // A graph the view lets go (another recording, a grid, the window's or the program's end)
    // winds down on the teardown owner: nobody waits for its pipeline to stop.
    player->SetTearDownInBackground(true);
    return player;
}

// --- the single view back from a grid ------------------------------------------------------

void CMediaPlayView::ReopenSingleView(LONGLONG start, QPixmap gridPicture)
{
    CQuorvelDoc* doc = GetDocument();
    // Until the player is back, it reports the frame it opens at.
    m_player->MoveSuspended(start);
    m_gridPicture = std::move(gridPicture);
    auto player = MakeSinglePlayer(nullptr);
    player->SetBorderInset(m_player->GetBorderInset());
    player->SetVolume(m_player->GetVolume());
    PaneJobs::OpenRequest request;
    request.path = doc ? doc->GetCurrentPath() : QString();
    request.start = start;
    request.paneIndex = 0;
    request.paneCount = 1;
    request.area = rect();
    request.waitLimitMs = platform::media::MediaSettings::WaitLimitMs();
    m_singleJobs.Open(
        std::move(player), std::move(request), [this](std::unique_ptr<CGraphPlayer> opened, HRESULT hr) {
            OnSingleViewReopened(std::move(opened), hr);
        });
    update();
}

void CMediaPlayView::OnSingleViewReopened(std::unique_ptr<CGraphPlayer> player, HRESULT hr)
{
    player->AttachToWindow(this, this, WM_GRAPHNOTIFY);
    // Here the player waits as the single view's always does: by the media setting of the moment.
    player->SetWaitPolicy({});
    if (FAILED(hr))
        player->ReleaseGraph();
    // Where the position is now (another view may have moved it meanwhile), and what was asked of
    // the view meanwhile.
    LONGLONG wanted = 0;
    const bool known = SUCCEEDED(m_player->GetCurrentFrame(&wanted));
    m_player = std::move(player);
    m_gridPicture = QPixmap();
    if (FAILED(hr)) {
        // As an open of the recording that fails: nothing is open.
        KillFrameTimer();
        m_viewState = PlayViewClosed;
        ReleaseSingleViewWaiters();
        RedrawNow();
        return;
    }
    m_player->PlaceVideo(nullptr);
    LONGLONG at = 0;
    if (known && SUCCEEDED(m_player->GetCurrentFrame(&at)) && at != wanted)
        m_player->SeekToFrame(wanted);
    ReleaseSingleViewWaiters();
    update();
    if (m_viewState == PlayViewPlaying)
        StartPlayback();
}

void CMediaPlayView::AbandonSingleViewOpen()
{
    if (!m_singleJobs.IsOpening() && m_gridPicture.isNull())
        return;
    m_singleJobs.Abandon();
    m_gridPicture = QPixmap();
    ReleaseSingleViewWaiters();
    update();
}

void CMediaPlayView::ReleaseSingleViewWaiters()
{
    std::vector<std::function<void()>> waiters = std::move(m_singleViewWaiters);
    m_singleViewWaiters.clear();
    for (auto& waiter : waiters)
        waiter();
}

// --- open and close ------------------------------------------------------------------------

HRESULT CMediaPlayView::OpenCurrent()
{
    // Another recording (or the same one again): nothing stepped on the old one stays, and the
    // recording the grid showed is not opened again on the way.
    CloseStepWorker();
    AbandonSingleViewOpen();
    if (m_multi)
        ChangeLayout(FALSE, 1, TRUE, SingleView::LetGo);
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
    ChangeLayout(FALSE, 1, showProgress, SingleView::LetGo);
    m_viewState = PlayViewClosed;
    m_stepper.Reset();
    CloseStepWorker();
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
        // The graph plays on from the frame the user sees.
        SyncPlayerToSteppedFrame();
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

    // The frame on show: the stepped one, or the player's.
    LONGLONG f = 0;
    if (m_playerBehind)
        f = m_stepFrame;
    else
        m_player->GetCurrentFrame(&f);
    const FrameStepper::Step step = FrameStepper::Next(f, m_rate, doc->GetFrameCount());
    if (!step.atBound && !m_multi)
        return StepFromWorker(doc, step.frame);

    // The bound: the player itself shows it (and the end handling goes on from its position);
    // the last stepped frame stays on show until the player has its frame.
    m_playerBehind = false;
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

HRESULT CMediaPlayView::StepFromWorker(CQuorvelDoc* doc, LONGLONG frame)
{
    platform::media::FrameStepWorker* worker = StepWorkerForCurrent(doc);
    if (!worker)
        return FailedStep(E_UNEXPECTED);
    // The view steps from now on, whether or not this tick has its frame.
    doc->SetSteppingFlag(1);
    m_viewState = PlayViewPlaying;
    worker->Aim(frame, m_rate);
    QImage image;
    switch (worker->Take(frame, &image)) {
    case platform::media::FrameStepWorker::TakeStatus::Pending:
        return kStepPending;
    case platform::media::FrameStepWorker::TakeStatus::Failed:
        return FailedStep(E_FAIL);
    case platform::media::FrameStepWorker::TakeStatus::Ready:
        break;
    }
    m_stepper.StepSucceeded();
    m_stepImage = std::move(image);
    m_stepFrame = frame;
    m_playerBehind = true;
    // The worker moves on to the frame after this one at once.
    const FrameStepper::Step next = FrameStepper::Next(frame, m_rate, doc->GetFrameCount());
    if (!next.atBound)
        worker->Aim(next.frame, m_rate);
    update();
    doc->SetCurrentFrame(frame);
    doc->UpdateAllViews(this, 0, nullptr);
    return S_OK;
}

platform::media::FrameStepWorker* CMediaPlayView::StepWorkerForCurrent(CQuorvelDoc* doc)
{
    const QString path = doc->GetCurrentPath();
    if (path.isEmpty())
        return nullptr;
    if (!m_stepWorker)
        m_stepWorker = std::make_unique<platform::media::FrameStepWorker>();
    // Opened once per recording; one that failed is not started again on every tick.
    if (m_stepWorkerFile != path) {
        platform::media::FrameStepWorker::Options options;
        options.frameSize = size();
        m_stepWorker->Open(path, m_player->GetFrameTime(), options);
        m_stepWorkerFile = path;
    } else if (m_stepWorker->IsOpen()) {
        m_stepWorker->SetFrameSize(size());
    }
    return m_stepWorker.get();
}

void CMediaPlayView::CloseStepWorker()
{
    ForgetSteppedFrame();
    if (m_stepWorker)
        m_stepWorker->Close();
    m_stepWorkerFile.clear();
}

void CMediaPlayView::SyncPlayerToSteppedFrame()
{
    if (!m_playerBehind)
        return;
    m_playerBehind = false;
    // The stepped picture stays on show until the player has this frame too.
    m_player->SeekToFrame(m_stepFrame);
}

void CMediaPlayView::ForgetSteppedFrame()
{
    m_playerBehind = false;
    m_stepImage = QImage();
    m_stepFrame = -1;
}

bool CMediaPlayView::SteppedFrameOnShow()
{
    if (m_stepImage.isNull())
        return false;
    if (m_playerBehind || m_player->WaitUntilSettled(0) != S_OK)
        return true;
    ForgetSteppedFrame();
    return false;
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
    // While the single layout shows stepped frames, the player stands still behind them: the
    // position is the stepped frame, which the step itself publishes.
    CGraphPlayer* source = m_multi ? PanePositionPlayer() : m_playerBehind ? nullptr : m_player.get();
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
    // Grid panes and stepping show still frames that were published as they were shown; only a
    // graph that ran on its own moves on past the last position the timer published.
    const bool ranNatively = !m_multi && m_player->GetState() == PlayerRunning;
    const HRESULT hr = m_multi ? PausePanes() : m_player->Pause();
    if (SUCCEEDED(hr)) {
        m_viewState = PlayViewPaused;
        if (ranNatively)
            PublishPausedFrame();
    }
    return hr;
}

void CMediaPlayView::PublishPausedFrame()
{
    // The timer published the running position up to a tick ago, and the pausing graph comes to
    // rest on the next frame that reaches the renderer. The position is that frame, so that the
    // counter and the graph's marker show what the picture shows, and a capture, the report and
    // the next frame step agree with them. A graph that does not settle within the bound is
    // taken at the frame it shows by then.
    m_player->WaitUntilSettled(kSettleWaitMs);
    CQuorvelDoc* doc = GetDocument();
    LONGLONG frame = 0;
    if (doc && SUCCEEDED(m_player->GetCurrentFrame(&frame)) && frame != doc->GetCurrentFrame())
        PublishFrame(frame);
}

HRESULT CMediaPlayView::StopPlayback()
{
    CQuorvelDoc* doc = GetDocument();
    if (doc && doc->GetSteppingFlag())
        doc->SetSteppingFlag(0);
    // Back to the start: the player goes there itself.
    ForgetSteppedFrame();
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
    ForgetSteppedFrame();
    return m_player->SeekToFrame(frame);
}

HRESULT CMediaPlayView::GoToStart()
{
    ForgetSteppedFrame();
    const HRESULT hr = m_multi ? SeekPanesToStart() : m_player->SeekToFrame(0);
    if (SUCCEEDED(hr)) {
        PausePlayback();
        PublishFrame(0);
    }
    return hr;
}

HRESULT CMediaPlayView::GoToEnd()
{
    ForgetSteppedFrame();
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
    // The player shows the new position itself.
    ForgetSteppedFrame();
    if (m_player->IsSuspended()) {
        // Still opening again after a grid: it goes there once it is back.
        m_player->MoveSuspended(doc->GetCurrentFrame());
        return;
    }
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
