#include "views/MapWorkers.h"

#include "platform/Message.h"
#include "platform/media/WorkerThreads.h"
#include "views/MapSemaphore.h"

#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <chrono>

using platform::media::WorkerStop;
using platform::media::WorkerThreads;

namespace
{

std::atomic<int> g_running { 0 };

// Counts a map worker from its start to its end.
struct RunningMark {
    RunningMark() = default;
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
    ~RunningMark() { --g_running; }
};

// How long a position worker waits for its turn and for the view's thread to take its calls.
constexpr int kPositionSemaphoreWaitMs = 3000;
constexpr int kPositionHandOverWaitMs = 5000;
// How long a checker waits for the loading page, and how often its waits look for a stop.
constexpr std::chrono::seconds kPageCompleteWait { 5 };
constexpr std::chrono::milliseconds kPollInterval { 10 };

} // namespace

void MapMailbox::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Holding the lock while posting keeps the view from being destroyed under the call: its
    // destructor closes the mailbox first, and Qt drops events posted to an object it deletes.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_target)
        platform::PostMessageTo(m_target, message, wParam, lParam);
}

void MapMailbox::Close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_target = nullptr;
}

void PositionJob::Finish()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finished = true;
    }
    m_changed.notify_all();
}

void PositionJob::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool PositionJob::WaitFinished(int ms, const std::atomic<bool>* stop)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(m_lock);
    // The view's Stop wakes the wait at once; a stop of the worker's owner is looked for between
    // short waits.
    while (!m_finished && !m_stopped && !(stop && stop->load())) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        m_changed.wait_for(
            lock, std::min<std::chrono::steady_clock::duration>(deadline - now, kPollInterval));
    }
    return m_finished;
}

bool TestConnection(const QString& address, int timeoutMs)
{
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(port));
    const bool connected = socket.waitForConnected(timeoutMs);
    socket.abort();
    return connected;
}

void StartConnectivityChecker(ConnectivityRequest request)
{
    ++g_running;
    const bool started = WorkerThreads::Instance().Start([request = std::move(request)](
                                                             const WorkerStop& owner) {
        const RunningMark running;
        // The view stops a checker when it reloads or goes; the program's end stops every one.
        const std::atomic<bool>& viewStop = *request.stop;
        const auto stopped = [&viewStop, &owner] { return viewStop.load() || owner.Requested(); };
        // One checker at a time among the user's viewers. The wait is bounded: a checker that
        // cannot have its turn tests all the same rather than leave the view without a verdict.
        MapSemaphore semaphore(QStringLiteral("SEM_2"));
        semaphore.Acquire(request.semaphoreWaitMs, stopped);
        // The loading page gets at most 5 seconds to complete.
        const auto deadline = std::chrono::steady_clock::now() + kPageCompleteWait;
        while (!stopped() && request.pageComplete->load() == 0 && std::chrono::steady_clock::now() < deadline)
            owner.WaitFor(kPollInterval);
        if (stopped())
            return;
        const bool online = request.ownHost || TestConnection(request.testAddress, request.timeoutMs);
        if (!stopped())
            request.mailbox->Post(WM_MAP_CONNECTIVITY, online ? 1 : 0, static_cast<LPARAM>(request.serial));
    });
    // From the program's end on nothing new starts: no verdict is wanted any more.
    if (!started)
        --g_running;
}

void StartPositionWorker(std::shared_ptr<MapMailbox> mailbox, std::shared_ptr<PositionJob> job)
{
    ++g_running;
    const bool started = WorkerThreads::Instance().Start(
        [mailbox = std::move(mailbox), job = std::move(job)](const WorkerStop& owner) {
            const RunningMark running;
            MapSemaphore semaphore(QStringLiteral("SEM_1"));
            semaphore.Acquire(kPositionSemaphoreWaitMs, &owner.Flag());
            if (owner.Requested())
                return;
            mailbox->Post(WM_MAP_POSITION, 0, static_cast<LPARAM>(job->serial));
            // Hold the turn until the calls reached the page (bounded: a view that is gone or busy
            // cannot keep the next worker waiting for ever).
            job->WaitFinished(kPositionHandOverWaitMs, &owner.Flag());
        });
    if (!started)
        --g_running;
}

int RunningMapWorkers()
{
    return g_running.load();
}
