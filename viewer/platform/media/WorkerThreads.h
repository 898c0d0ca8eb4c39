#pragma once
// The one owner of the threads the viewer starts: pipelines winding down, grid panes opening,
// full-size decodes, the map's workers. Each thread is started here, counted while it runs, can
// be asked to stop, and is joined: a finished thread by the next one that finishes, the rest when
// somebody waits for them with a bound or, at the latest, when the owner goes. Starting work never
// waits for another thread. No thread is ever detached.
//
// At the program's end Shutdown refuses new work, asks every worker to stop and waits a bounded
// time. A thread still caught after that (a streaming thread in a broken file, say) is left to
// the operating system: the program then ends without running the destructors of what that
// thread may still be using. The owner's own end does the same with what is still caught then.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::media
{

// What a worker hears of its owner: whether it is asked to stop, and a wait that ends early when
// it is.
class WorkerStop
{
public:
    WorkerStop() = default;
    bool Requested() const;
    // Waits at most `wait`; true (at once) when a stop was asked for.
    bool WaitFor(std::chrono::milliseconds wait) const;
    // The flag itself, for waits that take one.
    const std::atomic<bool>& Flag() const;

private:
    friend class WorkerThreads;
    struct State {
        std::atomic<bool> stop { false };
        std::mutex mutex;
        std::condition_variable changed;
    };
    explicit WorkerStop(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class WorkerThreads
{
public:
    static WorkerThreads& Instance();

    WorkerThreads();
    // Refuses new work, asks what still runs to stop and joins it within a bound: a short one after
    // Shutdown, a generous one otherwise (an owner that goes without the program's end planned,
    // as in a test program). A thread still running after it is left to the operating system:
    // the process ends there (EndProcess) with the code given to Shutdown, or with a failure code
    // when there was none.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Starts work on a thread of its own and returns at once. False (and work is dropped
    // unrun) once Shutdown has begun or the owner is going.
    bool Start(std::function<void(const WorkerStop&)> work);
    // Runs work on a thread of its own and waits at most `wait` for it. True when it finished
    // within the wait (its thread is joined then). Teardowns still run after Shutdown: what is
    // let go on the way out still goes.
    bool Run(std::function<void()> work, std::chrono::milliseconds wait);
    // Threads that have not finished yet.
    int Running() const;
    // Waits at most `limit` until every thread has finished and joins them; true when none is
    // left.
    bool JoinAll(std::chrono::milliseconds limit);
    // Asks every running worker to stop (workers started later are not affected).
    void RequestStop();
    // The program's end: no new work from here on, every worker asked to stop, all joined within
    // `limit`. False when some are still running: they are left to the operating system, and the
    // caller must end the process without running static destructors (see EndProcess).
    // `exitCode` is the process's own, for the owner's end should a teardown let go later be
    // caught then.
    bool Shutdown(std::chrono::milliseconds limit, int exitCode);

    // Ends the process with `code` at once, without the destructors of static objects and
    // without returning through main, after flushing the standard streams.
    [[noreturn]] static void EndProcess(int code);

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<bool> done; // guarded by m_mutex
        std::shared_ptr<WorkerStop::State> stop;
    };
    // With m_mutex held.
    Entry& Launch(std::function<void(const WorkerStop&)> work);
    void JoinFinished(std::unique_lock<std::mutex>& lock);
    static void Signal(WorkerStop::State& state);

    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    std::list<Entry> m_entries;
    std::thread m_finishedLast; // finished, left the list, joined by the next that finishes
    bool m_shutDown = false;
    int m_exitCode = kStuckAtOwnersEnd;
    static constexpr std::chrono::milliseconds kLastWait { 1000 };
    static constexpr std::chrono::milliseconds kUnplannedEndWait { 30000 };
    static constexpr int kStuckAtOwnersEnd = 70; // EX_SOFTWARE
};

} // namespace platform::media
