#pragma once
// The map view's two kinds of worker thread.
//
// The connectivity checker waits (bounded) for the loading page, tests the connection and posts
// its verdict to the view; the view applies only the newest checker's verdict. The position
// worker hands one position change (two finished page calls) to the view's thread, which runs
// them on the page, and waits for them to be handed to the page before it lets the next worker
// go. Each kind runs one at a time across the user's viewers ("SEM_2", "SEM_1").
//
// Workers never touch the view: they post through a mailbox that the view closes when it goes,
// read only what they were given, and end on their own in bounded time; the view never waits for
// them. They run on the viewer's worker owner (platform::media::WorkerThreads): when it asks them
// to stop, their waits (for their turn, for the loading page, for the hand-over) end early and
// nothing more is posted; it joins them before the program ends. A connection test under way
// keeps its own time limit.

#include "platform/WinTypes.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QObject;

// Private messages of the map view.
constexpr UINT WM_MAP_CONNECTIVITY = WM_USER + 0x120; // wParam 1 online / 0 offline, lParam checker serial
constexpr UINT WM_MAP_POSITION = WM_USER + 0x121; // lParam position job serial

// Where workers post their results; posting after Close (the view is going) does nothing.
class MapMailbox
{
public:
    explicit MapMailbox(QObject* target)
        : m_target(target)
    {
    }
    void Post(UINT message, WPARAM wParam, LPARAM lParam);
    void Close();

private:
    std::mutex m_lock;
    QObject* m_target;
};

struct ConnectivityRequest {
    std::shared_ptr<MapMailbox> mailbox;
    std::shared_ptr<std::atomic<int>> pageComplete; // set by the view's thread
    std::shared_ptr<std::atomic<bool>> stop; // set by the view on reload and destruction
    quint64 serial = 0;
    bool ownHost = false; // the viewer serves the page itself: online without a test
    QString testAddress; // "http://host[:port]/..." tested with a TCP connection
    int timeoutMs = 5000;
    int semaphoreWaitMs = 15000;
};

// One position change: the two page calls, composed by the view's thread.
struct PositionJob {
    QString texts[2];
    quint64 serial = 0;

    // The view's thread reports the calls handed to the page (or dropped); the view's
    // destruction stops the worker's wait.
    void Finish();
    // Waits at most ms for Finish or Stop, or until stop (when given) becomes true; true when
    // finished.
    bool WaitFinished(int ms, const std::atomic<bool>* stop = nullptr);
    void Stop();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_finished = false;
    bool m_stopped = false;
};

void StartConnectivityChecker(ConnectivityRequest request);
void StartPositionWorker(std::shared_ptr<MapMailbox> mailbox, std::shared_ptr<PositionJob> job);

// True when a TCP connection to the address's host and port (80 for http, 443 for https, or the
// one given) opens within timeoutMs.
bool TestConnection(const QString& address, int timeoutMs);

// Map workers still running in this process (tests wait for none before they end).
int RunningMapWorkers();
