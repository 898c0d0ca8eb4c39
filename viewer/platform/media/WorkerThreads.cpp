#include "platform/media/WorkerThreads.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace platform::media
{

bool WorkerStop::Requested() const
{
    return m_state->stop.load();
}

bool WorkerStop::WaitFor(std::chrono::milliseconds wait) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, wait, [this] { return m_state->stop.load(); });
}

const std::atomic<bool>& WorkerStop::Flag() const
{
    return m_state->stop;
}

WorkerThreads& WorkerThreads::Instance()
{
    static WorkerThreads threads;
    return threads;
}

WorkerThreads::WorkerThreads() = default;

WorkerThreads::~WorkerThreads()
{
    bool shutDown = false;
    int exitCode = 0;
    {
        std::lock_guard lock(m_mutex);
        shutDown = m_shutDown;
        exitCode = m_exitCode;
        // No new workers from here on (a teardown that ends meanwhile may ask for one).
        m_shutDown = true;
    }
    RequestStop();
    // Teardowns handed over by the threads that end meanwhile are waited for as well.
    if (JoinAll(shutDown ? kLastWait : kUnplannedEndWait))
        return;
    // A thread caught for good: what it uses is about to be destroyed, so the process ends here.
    std::fprintf(
        stderr, "%d worker thread(s) still running as their owner goes: the process ends\n", Running());
    EndProcess(exitCode);
}

void WorkerThreads::Signal(WorkerStop::State& state)
{
    {
        std::lock_guard lock(state.mutex);
        state.stop = true;
    }
    state.changed.notify_all();
}

void WorkerThreads::JoinFinished(std::unique_lock<std::mutex>& lock)
{
    std::vector<std::thread> finished;
    if (m_finishedLast.joinable())
        finished.push_back(std::move(m_finishedLast));
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (*it->done) {
            finished.push_back(std::move(it->thread));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    // A finished thread has only its return left: joining it is quick, but not under the lock.
    lock.unlock();
    for (std::thread& thread : finished)
        thread.join();
    lock.lock();
}

WorkerThreads::Entry& WorkerThreads::Launch(std::function<void(const WorkerStop&)> work)
{
    // Nothing is joined here: whoever starts work (the user-interface thread, mostly) never waits
    // for another thread to be scheduled and end. Finished threads join each other (below).
    auto done = std::make_shared<bool>(false);
    auto stop = std::make_shared<WorkerStop::State>();
    m_entries.push_back({ std::thread([this, done, stop, work = std::move(work)]() mutable {
                             work(WorkerStop(stop));
                             // What the work holds (a pipeline, a pane's state) goes while the
                             // thread still counts as running: whoever waits for it to finish
                             // may destroy what those objects use.
                             work = nullptr;
                             std::thread before;
                             {
                                 std::lock_guard finished(m_mutex);
                                 *done = true;
                                 // The thread leaves the list and is joined by the next one that
                                 // finishes, joining the one before it: a finished thread does
                                 // not keep its stack until somebody starts or waits for work.
                                 for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                                     if (it->done == done) {
                                         before = std::move(m_finishedLast);
                                         m_finishedLast = std::move(it->thread);
                                         m_entries.erase(it);
                                         break;
                                     }
                                 }
                             }
                             m_finished.notify_all();
                             if (before.joinable())
                                 before.join();
                         }),
        done, stop });
    return m_entries.back();
}

bool WorkerThreads::Start(std::function<void(const WorkerStop&)> work)
{
    std::lock_guard lock(m_mutex);
    if (m_shutDown)
        return false;
    Launch(std::move(work));
    return true;
}

bool WorkerThreads::Run(std::function<void()> work, std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<bool> done = Launch([work = std::move(work)](const WorkerStop&) { work(); }).done;
    // Without a wait the caller goes on at once.
    if (wait.count() <= 0 || !m_finished.wait_for(lock, wait, [&done] { return *done; }))
        return false;
    JoinFinished(lock);
    return true;
}

int WorkerThreads::Running() const
{
    std::lock_guard lock(m_mutex);
    int running = 0;
    for (const Entry& entry : m_entries)
        running += *entry.done ? 0 : 1;
    return running;
}

bool WorkerThreads::JoinAll(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    const bool all = m_finished.wait_for(lock, limit, [this] {
        for (const Entry& entry : m_entries)
            if (!*entry.done)
                return false;
        return true;
    });
    JoinFinished(lock);
    return all;
}

void WorkerThreads::RequestStop()
{
    std::lock_guard lock(m_mutex);
    for (Entry& entry : m_entries)
        Signal(*entry.stop);
}

bool WorkerThreads::Shutdown(std::chrono::milliseconds limit, int exitCode)
{
    {
        std::lock_guard lock(m_mutex);
        m_shutDown = true;
        m_exitCode = exitCode;
    }
    RequestStop();
    return JoinAll(limit);
}

void WorkerThreads::EndProcess(int code)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(code);
}

} // namespace platform::media
