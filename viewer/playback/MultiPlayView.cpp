#include "playback/MultiPlayView.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/WindowMessages.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

const QEvent::Type kPaneOpenedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

std::mutex g_grabberMutex;
CMultiPlayView::OriginalGrabber& GrabberSlot()
{
    static CMultiPlayView::OriginalGrabber grabber;
    return grabber;
}

QImage GrabOriginal(const QString& path, long long time)
{
    platform::media::FrameGrabOptions options;
    options.size = QSize(); // the video's own size
    options.timeoutMs = platform::media::MediaSettings::WaitLimitMs();
    return platform::media::GrabFrameAt(path, time, options);
}

CMultiPlayView::OriginalGrabber CurrentGrabber()
{
    std::lock_guard lock(g_grabberMutex);
    return GrabberSlot() ? GrabberSlot() : CMultiPlayView::OriginalGrabber(GrabOriginal);
}

} // namespace

// What a pane and the worker that opens its player share. The worker owns the player until it
// sets `opened`; from then on only the user-interface thread touches it. `done` is set last, once
// the worker has posted its news to the pane and will touch the pane no more.
struct CMultiPlayView::OpenJob {
    std::unique_ptr<CGraphPlayer> player;
    QString path;
    std::optional<LONGLONG> start;
    int paneIndex = 0;
    int paneCount = 1;
    HRESULT result = E_UNEXPECTED;
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    bool done = false;
};

// The pane as results of worker threads find it: alive while the token is.
class CMultiPlayView::Token
{
public:
    explicit Token(CMultiPlayView* pane)
        : pane(pane)
    {
    }
    CMultiPlayView* pane;
};

CMultiPlayView::CMultiPlayView(platform::Document* document, QWidget* parent)
    : CMediaPlayView(document, parent)
    , m_token(std::make_shared<Token>(this))
{
    // A pane is hidden until the video view has placed it in its cell.
    setVisible(false);
}

CMultiPlayView::~CMultiPlayView()
{
    m_token.reset();
    WaitForOpen();
}

void CMultiPlayView::SetOriginalGrabber(OriginalGrabber grabber)
{
    std::lock_guard lock(g_grabberMutex);
    GrabberSlot() = std::move(grabber);
}

QRect CMultiPlayView::CellRect(QSize client, int n, int index)
{
    if (n <= 0)
        return {};
    const int w = client.width() + 1;
    const int h = client.height() + 1;
    const int j = index / n;
    const int k = index % n;
    const int left = (w / n) * k;
    const int top = (h / n) * j;
    const int right = k == n - 1 ? w : (w / n) * (k + 1);
    const int bottom = j == n - 1 ? h : (h / n) * (j + 1);
    return QRect(left, top, right - left, bottom - top);
}

GridPlan::Bounds CMultiPlayView::OwnBounds() const
{
    return GridPlan::PaneBounds(m_player->GetFrameCount(), m_paneCount, m_paneIndex);
}

BOOL CMultiPlayView::IsPlayerRunning() const
{
    return m_player && m_player->GetState() == PlayerRunning ? TRUE : FALSE;
}

int CMultiPlayView::OpenForPane(std::optional<LONGLONG> start)
{
    if (m_openJob)
        return 0;
    CQuorvelDoc* doc = GetDocument();
    auto job = std::make_shared<OpenJob>();
    // Made here, for this pane's window, and handed to the worker only to open: up to 25 players
    // on one recording, one decoding thread each and no sound.
    job->player = std::make_unique<CGraphPlayer>(this);
    job->player->SetNotifyTarget(this, WM_GRAPHNOTIFY);
    job->player->SetBorderInset(m_player->GetBorderInset());
    job->player->SetCompactDecoding(true);
    job->path = doc ? doc->GetCurrentPath() : QString();
    job->start = start;
    job->paneIndex = m_paneIndex;
    job->paneCount = m_paneCount;
    m_path = job->path;
    m_placed = start.has_value();
    m_viewState = PlayViewClosed;
    ForgetOriginal();
    m_openJob = job;

    CMultiPlayView* pane = this;
    std::thread([job, pane] {
        HRESULT hr = job->player->OpenMedia(job->path);
        if (SUCCEEDED(hr)) {
            CGraphPlayer& player = *job->player;
            const LONGLONG count = player.GetFrameCount();
            const LONGLONG target = job->start
                ? GridPlan::PanePosition(*job->start, count, job->paneCount, job->paneIndex)
                : GridPlan::PaneBounds(count, job->paneCount, job->paneIndex).lower;
            // The pane appears with its picture: the frame is decoded and on show before it.
            if (SUCCEEDED(player.SeekToFrame(target)))
                player.WaitUntilSettled(static_cast<DWORD>(platform::media::MediaSettings::WaitLimitMs()));
        }
        {
            std::lock_guard lock(job->mutex);
            job->result = hr;
            job->opened = true;
        }
        // The pane waits for `done` before it goes, so it is still there to be posted to.
        QCoreApplication::postEvent(pane, new QEvent(kPaneOpenedEvent));
        {
            std::lock_guard lock(job->mutex);
            job->done = true;
        }
        job->changed.notify_all();
    }).detach();
    return 0;
}

void CMultiPlayView::WaitForOpen()
{
    if (!m_openJob)
        return;
    const std::shared_ptr<OpenJob> job = std::move(m_openJob);
    {
        // Not bounded here: every wait of the worker on its pipeline is, so it ends.
        std::unique_lock lock(job->mutex);
        job->changed.wait(lock, [&] { return job->done; });
    }
    // Released here, on the user-interface thread that its renderer reports to.
    job->player.reset();
}

bool CMultiPlayView::event(QEvent* e)
{
    if (e->type() == kPaneOpenedEvent) {
        OnOpenFinished();
        return true;
    }
    return CMediaPlayView::event(e);
}

void CMultiPlayView::OnOpenFinished()
{
    if (!m_openJob)
        return;
    const std::shared_ptr<OpenJob> job = std::move(m_openJob);
    std::unique_ptr<CGraphPlayer> player;
    HRESULT hr = E_UNEXPECTED;
    {
        std::lock_guard lock(job->mutex);
        if (!job->opened)
            return; // not posted before the worker was done with the player
        player = std::move(job->player);
        hr = job->result;
    }
    if (m_givenUp) {
        player.reset();
        deleteLater();
        return;
    }
    m_player = std::move(player);
    // A pane that could not open has no frame count or frame time to tell: the document keeps
    // what the video view published.
    CQuorvelDoc* doc = GetDocument();
    if (SUCCEEDED(hr) && doc) {
        if (m_paneIndex == 0 && !m_placed) {
            doc->SetCurrentFrame(0);
            doc->UpdateAllViews(this, 0, nullptr);
        }
        doc->SetFrameCount(m_player->GetFrameCount());
        doc->SetFrameTime(m_player->GetFrameTime());
    }
    m_viewState = PlayViewClosed;
    // The position may have moved while the pane opened: it goes where the others are.
    OnUpdate(nullptr, 0, nullptr);
    if (m_onOpened)
        m_onOpened(this);
}

void CMultiPlayView::GiveUp()
{
    m_givenUp = true;
    m_onOpened = nullptr;
    // Nobody waits for a picture this pane will not give.
    std::vector<std::function<void()>> waiters = std::move(m_originalWaiters);
    m_originalWaiters.clear();
    m_decodingFrame = -1;
    for (auto& waiter : waiters)
        waiter();
    if (m_openJob)
        return; // OnOpenFinished lets it go
    hide();
    m_player->ReleaseGraph();
    deleteLater();
}

LONGLONG CMultiPlayView::TargetFrame() const
{
    CQuorvelDoc* doc = GetDocument();
    return GridPlan::PanePosition(
        doc ? doc->GetCurrentFrame() : 0, m_player->GetFrameCount(), m_paneCount, m_paneIndex);
}

// --- the full-size picture for the report ---------------------------------------------------

void CMultiPlayView::PrepareOriginal(std::function<void()> ready)
{
    LONGLONG frame = -1;
    const LONGLONG frameTime = m_player->GetFrameTime();
    if (m_givenUp || IsOpening() || m_path.isEmpty() || m_player->GetState() == PlayerClosed
        || !m_player->HasWindowlessControl() || frameTime <= 0 || FAILED(m_player->GetCurrentFrame(&frame))) {
        // Nothing to decode: the pane answers as it can.
        if (ready)
            ready();
        return;
    }
    if (frame == m_originalFrame && !m_original.isNull()) {
        if (ready)
            ready();
        return;
    }
    if (ready)
        m_originalWaiters.push_back(std::move(ready));
    if (m_decodingFrame == frame)
        return; // already under way
    m_decodingFrame = frame;
    // The middle of the frame: inside it whatever the rounding of its time stamp.
    const long long time = frame * frameTime + frameTime / 2;
    const std::weak_ptr<Token> token = m_token;
    std::thread([token, frame, time, path = m_path, grabber = CurrentGrabber()] {
        QImage image = grabber(path, time);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [token, frame, image = std::move(image)]() mutable {
                const std::shared_ptr<Token> alive = token.lock();
                if (!alive)
                    return;
                CMultiPlayView* pane = alive->pane;
                if (pane->m_decodingFrame == frame)
                    pane->m_decodingFrame = -1;
                LONGLONG shown = -1;
                if (!image.isNull() && SUCCEEDED(pane->m_player->GetCurrentFrame(&shown)) && shown == frame) {
                    pane->m_originalFrame = frame;
                    pane->m_original = std::move(image);
                }
                // Those waiting hear once the latest decode is over, whatever it gave.
                if (pane->m_decodingFrame < 0) {
                    std::vector<std::function<void()>> waiters = std::move(pane->m_originalWaiters);
                    pane->m_originalWaiters.clear();
                    for (auto& waiter : waiters)
                        waiter();
                }
            },
            Qt::QueuedConnection);
    }).detach();
}

bool CMultiPlayView::GetOriginal(QImage* image) const
{
    LONGLONG shown = -1;
    if (!image || m_original.isNull() || FAILED(m_player->GetCurrentFrame(&shown))
        || shown != m_originalFrame)
        return false;
    *image = m_original;
    return true;
}

void CMultiPlayView::ForgetOriginal()
{
    m_original = QImage();
    m_originalFrame = -1;
}

HRESULT CMultiPlayView::StepPane()
{
    LONGLONG f = 0;
    m_player->GetCurrentFrame(&f);
    const GridPlan::PaneStep step
        = GridPlan::StepPane(f, m_rate, m_player->GetFrameCount(), m_paneCount, m_paneIndex);
    HRESULT hr = m_player->SeekToFrame(step.frame);
    if (SUCCEEDED(hr) && step.result == GridPlan::PaneResult::StartBound)
        hr = kStartBound;
    else if (SUCCEEDED(hr) && step.result == GridPlan::PaneResult::EndBound)
        hr = kEndBound;
    if (hr >= 0)
        m_viewState = PlayViewPlaying;
    return hr;
}

HRESULT CMultiPlayView::PausePane()
{
    const HRESULT hr = m_player->Pause();
    if (SUCCEEDED(hr))
        m_viewState = PlayViewPaused;
    return hr;
}

HRESULT CMultiPlayView::StopPane()
{
    const HRESULT hr = m_player->SeekToFrame(OwnBounds().lower);
    if (m_paneIndex == 0) {
        if (CQuorvelDoc* doc = GetDocument()) {
            doc->SetCurrentFrame(0);
            doc->UpdateAllViews(this, 0, nullptr);
        }
    }
    if (SUCCEEDED(hr))
        m_viewState = PlayViewStopped;
    return hr;
}

void CMultiPlayView::OnUpdate(platform::View* sender, LPARAM, QObject*)
{
    // A pane still opening follows the position once it has opened.
    if (sender == this || !m_player || IsOpening())
        return;
    if (!GetDocument())
        return;
    const LONGLONG target = TargetFrame();
    // The original of another frame is of no use any more.
    if (target != m_originalFrame)
        ForgetOriginal();
    // Every tick of grid play publishes pane 0's frame, which the panes already show: a paused
    // pane already on its frame is not sent there again.
    LONGLONG current = -1;
    if (m_player->GetState() == PlayerPaused && SUCCEEDED(m_player->GetCurrentFrame(&current))
        && current == target)
        return;
    m_player->SeekToFrame(target);
}

void CMultiPlayView::OnFilterGraphEvent(long eventCode, platform::media::LONG_PTR, platform::media::LONG_PTR)
{
    switch (eventCode) {
    case platform::media::EC_USERABORT:
        StopPane();
        break;
    case platform::media::EC_OLE_EVENT:
        update();
        break;
    default:
        // The end of the file means nothing to a pane: the grid moves by steps only.
        break;
    }
}

void CMultiPlayView::OnPaint(QPainter& painter)
{
    if (m_player->GetState() != PlayerClosed && m_player->HasWindowlessControl()) {
        const QRect all = rect();
        painter.fillRect(all, Qt::white);
        const QColor frame = m_selected ? QColor(kSelectedColour) : QColor(Qt::white);
        const int t = kFrameWidth;
        painter.fillRect(QRect(all.left(), all.top(), all.width(), t), frame);
        painter.fillRect(QRect(all.left(), all.bottom() - t + 1, all.width(), t), frame);
        painter.fillRect(QRect(all.left(), all.top(), t, all.height()), frame);
        painter.fillRect(QRect(all.right() - t + 1, all.top(), t, all.height()), frame);
    }
    m_player->PaintVideo(&painter);
}

void CMultiPlayView::OnLButtonDown()
{
    if (IsPlayerRunning())
        return;
    m_selected = m_selected ? FALSE : TRUE;
    update();
}

void CMultiPlayView::OnLButtonDblClk()
{
    // The press before the double click toggled the selection already: toggled back, it ends as
    // it was.
    if (!IsPlayerRunning()) {
        m_selected = m_selected ? FALSE : TRUE;
        update();
    }
    OnViewOriginalImage();
}

void CMultiPlayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown();
    CMediaPlayView::mousePressEvent(event);
}

void CMultiPlayView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        OnLButtonDblClk();
        event->accept();
        return;
    }
    CMediaPlayView::mouseDoubleClickEvent(event);
}
