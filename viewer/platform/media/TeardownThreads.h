#pragma once
// The one owner of the threads that stop and free pipelines. A streaming thread caught in a broken
// file may not give up at once; the caller waits a bounded time for its teardown and goes on, and
// a teardown still running then stays here, counted, until it ends. Finished threads are joined
// at the next teardown and, at the latest, when the program exits. Internal to the media layer.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::media
{

class TeardownThreads
{
public:
    static TeardownThreads& Instance();

    TeardownThreads() = default;
    // Joins every thread still here.
    ~TeardownThreads();
    TeardownThreads(const TeardownThreads&) = delete;
    TeardownThreads& operator=(const TeardownThreads&) = delete;

    // Runs work on a thread of its own and waits at most `wait` for it. True when it finished
    // within the wait (its thread is joined then).
    bool Run(std::function<void()> work, std::chrono::milliseconds wait);
    // Teardowns that have not finished yet.
    int Running() const;
    // Waits at most `limit` until every teardown has finished and joins them; true when none is
    // left.
    bool JoinAll(std::chrono::milliseconds limit);

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<bool> done; // guarded by m_mutex
    };
    void JoinFinished(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    std::list<Entry> m_entries;
};

} // namespace platform::media
