#include "views/MapWorkers.h"

#include "platform/Message.h"
#include "views/MapSemaphore.h"

#include <QTcpSocket>
#include <QUrl>

#include <chrono>
#include <thread>

namespace
{

std::atomic<int> g_running { 0 };

// How long a position worker waits for its turn and for the view's thread to take its calls.
constexpr int kPositionSemaphoreWaitMs = 3000;
constexpr int kPositionHandOverWaitMs = 5000;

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

bool PositionJob::WaitFinished(int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished || m_stopped; });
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
    std::thread([request = std::move(request)] {
        struct Done {
            ~Done() { --g_running; }
        } done;
        const std::atomic<bool>& stop = *request.stop;
        // One checker at a time among the user's viewers. The wait is bounded: a checker that
        // cannot have its turn tests all the same rather than leave the view without a verdict.
        MapSemaphore semaphore(QStringLiteral("SEM_2"));
        semaphore.Acquire(request.semaphoreWaitMs, &stop);
        // The loading page gets at most 5 seconds to complete.
        for (int i = 0; i < 500 && !stop.load() && request.pageComplete->load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (stop.load())
            return;
        const bool online = request.ownHost || TestConnection(request.testAddress, request.timeoutMs);
        if (!stop.load())
            request.mailbox->Post(WM_MAP_CONNECTIVITY, online ? 1 : 0, static_cast<LPARAM>(request.serial));
    }).detach();
}

void StartPositionWorker(std::shared_ptr<MapMailbox> mailbox, std::shared_ptr<PositionJob> job)
{
    ++g_running;
    std::thread([mailbox = std::move(mailbox), job = std::move(job)] {
        struct Done {
            ~Done() { --g_running; }
        } done;
        MapSemaphore semaphore(QStringLiteral("SEM_1"));
        const std::atomic<bool> never { false };
        semaphore.Acquire(kPositionSemaphoreWaitMs, &never);
        mailbox->Post(WM_MAP_POSITION, 0, static_cast<LPARAM>(job->serial));
        // Hold the turn until the calls reached the page (bounded: a view that is gone or busy
        // cannot keep the next worker waiting for ever).
        job->WaitFinished(kPositionHandOverWaitMs);
    }).detach();
}

int RunningMapWorkers()
{
    return g_running.load();
}
