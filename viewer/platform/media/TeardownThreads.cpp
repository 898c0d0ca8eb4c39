/*
 * Each teardown runs on a thread of its own, listed with a done flag that the thread sets under
 * m_mutex and then signals on m_finished. Run and JoinAll wait on that condition variable for a
 * bounded time. Threads whose flag is set are moved out of the list and joined with the lock
 * released: at the next Run, after a Run whose wait succeeded, in JoinAll and in the destructor.
 * The flag is a shared_ptr because the thread's lambda keeps it alive after its entry is erased.
 */
#include "platform/media/TeardownThreads.h"

#include <vector>

namespace platform::media
{

TeardownThreads& TeardownThreads::Instance()
{
    static TeardownThreads threads;
    return threads;
}

TeardownThreads::~TeardownThreads()
{
    std::list<Entry> entries;
    {
        std::lock_guard lock(m_mutex);
        // The list is taken out and joined without the lock: a thread still working must lock
        // m_mutex to set its flag, so joining it under the lock would never return.
        entries.swap(m_entries);
    }
    for (Entry& entry : entries)
        if (entry.thread.joinable())
            entry.thread.join();
}

void TeardownThreads::JoinFinished(std::unique_lock<std::mutex>& lock)
{
    std::vector<std::thread> finished;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Reading done needs m_mutex, which the caller's lock holds here.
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

bool TeardownThreads::Run(std::function<void()> work, std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    JoinFinished(lock);
    auto done = std::make_shared<bool>(false);
    // The entry is listed before the wait starts, so if the wait times out the thread stays here
    // to be counted by Running and joined later.
    m_entries.push_back({ std::thread([this, done, work = std::move(work)] {
                             work();
                             {
                                 // The flag is set under the mutex so a waiter's predicate cannot
                                 // check it between the store and the notify and then miss the
                                 // wakeup.
                                 std::lock_guard finished(m_mutex);
                                 *done = true;
                             }
                             m_finished.notify_all();
                         }),
        done });
    // On timeout the thread keeps running.
    if (!m_finished.wait_for(lock, wait, [&done] { return *done; }))
        return false;
    JoinFinished(lock);
    return true;
}

int TeardownThreads::Running() const
{
    std::lock_guard lock(m_mutex);
    int running = 0;
    for (const Entry& entry : m_entries)
        running += *entry.done ? 0 : 1;
    return running;
}

bool TeardownThreads::JoinAll(std::chrono::milliseconds limit)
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

} // namespace platform::media
