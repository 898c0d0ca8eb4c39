#include "playback/PaneJobs.h"

#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaSettings.h"
#include "platform/media/WorkerThreads.h"
#include "playback/GridPlan.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <mutex>

using platform::media::WorkerStop;
using platform::media::WorkerThreads;

namespace
{

std::mutex g_grabberMutex;
PaneJobs::OriginalGrabber& GrabberSlot()
{
    static PaneJobs::OriginalGrabber grabber;
    return grabber;
}

// The grabber a test set, or none for the default.
PaneJobs::OriginalGrabber TestGrabber()
{
    std::lock_guard lock(g_grabberMutex);
    return GrabberSlot();
}

// The default: a frame grab from the file at the video's own size, which ends early when the
// worker is asked to stop (the program's end).
QImage GrabOriginal(const QString& path, long long time, int timeoutMs, const WorkerStop& stop)
{
    platform::media::FrameGrabOptions options;
    options.size = QSize();
    options.timeoutMs = timeoutMs;
    options.stop = &stop.Flag();
    return platform::media::GrabFrameAt(path, time, options);
}

// Hands work to the user-interface thread's event loop. Once the application is gone (the
// program's end) nothing is handed back: the work goes unrun, and what it holds must not be media
// objects that need that thread (a hand-back of an open leaves its player to the system).
void Hand(std::function<void()> work)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

// What the worker that opens a pane's player owns while it works; the user-interface thread
// touches it again only once the worker has handed it back.
struct PaneJobs::OpenJob {
    std::unique_ptr<CGraphPlayer> player;
    OpenRequest request;
    HRESULT result = E_UNEXPECTED;
    // Set on the user-interface thread when nobody wants the open any more.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

// An open's result on its way back to the user-interface thread. Run there, it finishes the open;
// dropped unrun (the application goes while it is still queued, at the program's end), the
// player it carries is left to the operating system: releasing it then would post to the very
// queue the application is emptying, and wait on it for ever.
struct PaneJobs::HandBack {
    std::shared_ptr<OpenJob> job;
    explicit HandBack(std::shared_ptr<OpenJob> job)
        : job(std::move(job))
    {
    }
    HandBack(const HandBack&) = delete;
    HandBack& operator=(const HandBack&) = delete;
    ~HandBack()
    {
        if (job && job->player)
            (void)job->player.release();
    }
};

namespace
{

HRESULT RunOpen(
    CGraphPlayer& player, const PaneJobs::OpenRequest& request, const std::function<bool()>& interrupted)
{
    using Clock = std::chrono::steady_clock;
    platform::media::WaitPolicy policy;
    policy.limitMs = request.waitLimitMs;
    policy.fromLastProgress = true;
    policy.interrupted = interrupted;
    player.SetWaitPolicy(policy);
    const HRESULT hr = player.OpenMedia(request.path);
    if (FAILED(hr))
        return hr;
    const LONGLONG count = player.GetFrameCount();
    const LONGLONG target = request.start
        ? GridPlan::PanePosition(*request.start, count, request.paneCount, request.paneIndex)
        : GridPlan::PaneBounds(count, request.paneCount, request.paneIndex).lower;
    // The pane appears with its picture: the frame is decoded and on show before it.
    if (FAILED(player.SeekToFrame(target)))
        return hr;
    // Waited for in short steps, so that a pane given up meanwhile or the program's end is heard.
    const auto until = Clock::now() + std::chrono::milliseconds(request.waitLimitMs);
    HRESULT settled = platform::media::VFW_S_STATE_INTERMEDIATE;
    while (settled == platform::media::VFW_S_STATE_INTERMEDIATE && !interrupted() && Clock::now() < until)
        settled = player.WaitUntilSettled(50);
    return hr;
}

} // namespace

void PaneJobs::SetOriginalGrabber(OriginalGrabber grabber)
{
    std::lock_guard lock(g_grabberMutex);
    GrabberSlot() = std::move(grabber);
}

PaneJobs::PaneJobs()
    : m_token(std::make_shared<PaneJobs*>(this))
{
}

PaneJobs::~PaneJobs()
{
    Abandon();
}

void PaneJobs::Abandon()
{
    m_token = std::make_shared<PaneJobs*>(this);
    if (m_open)
        m_open->cancelled->store(true);
    m_open.reset();
}

void PaneJobs::Open(std::unique_ptr<CGraphPlayer> player, OpenRequest request, Opened opened)
{
    auto job = std::make_shared<OpenJob>();
    job->player = std::move(player);
    job->request = std::move(request);
    job->player->DetachFromWindow(job->request.area);
    m_open = job;
    const std::weak_ptr<PaneJobs*> token = m_token;
    auto handBack = [token, job, opened = std::move(opened)]() mutable {
        Hand([token, back = std::make_shared<HandBack>(job), opened = std::move(opened)] {
            FinishOpen(token, back->job, opened);
        });
    };
    const bool started = WorkerThreads::Instance().Start([job, handBack](const WorkerStop& stop) mutable {
        const std::shared_ptr<std::atomic<bool>> cancelled = job->cancelled;
        job->result = RunOpen(
            *job->player, job->request, [cancelled, stop] { return cancelled->load() || stop.Requested(); });
        handBack();
    });
    if (!started) {
        // The program is ending: the open fails without a worker, and its player goes here.
        job->result = E_ABORT;
        handBack();
    }
}

void PaneJobs::FinishOpen(
    const std::weak_ptr<PaneJobs*>& token, std::shared_ptr<OpenJob> job, const Opened& opened)
{
    std::unique_ptr<CGraphPlayer> player = std::move(job->player);
    if (!player)
        return;
    // Back on the user-interface thread, the player waits as every player there does.
    player->SetWaitPolicy({ job->request.waitLimitMs, false, nullptr });
    const std::shared_ptr<PaneJobs*> alive = token.lock();
    if (!alive || (*alive)->m_open != job) {
        // Nobody wants it: released here, its pipeline handed to the teardown owner.
        player.reset();
        return;
    }
    (*alive)->m_open.reset();
    opened(std::move(player), job->result);
}

void PaneJobs::DecodeOriginal(const QString& path, long long time, std::function<void(QImage)> decoded)
{
    const std::weak_ptr<PaneJobs*> token = m_token;
    auto deliver = [token](std::function<void(QImage)> decoded, QImage image) {
        return [token, decoded = std::move(decoded), image = std::move(image)]() {
            if (token.lock())
                decoded(image);
        };
    };
    // The time limit is read here, not on the worker.
    const bool started = WorkerThreads::Instance().Start(
        [path, time, deliver, decoded, grabber = TestGrabber(),
            limit = platform::media::MediaSettings::WaitLimitMs()](const WorkerStop& stop) {
            Hand(deliver(decoded, grabber ? grabber(path, time) : GrabOriginal(path, time, limit, stop)));
        });
    if (!started)
        Hand(deliver(std::move(decoded), QImage()));
}
