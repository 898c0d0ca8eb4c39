#include "platform/media/HeapTrimmer.h"

#include "platform/HeapPolicy.h"
#include "platform/media/WorkerThreads.h"

#include <mutex>

namespace platform::media
{

namespace
{

using Clock = std::chrono::steady_clock;

std::mutex g_mutex;
bool g_waiting = false; // a worker waits to trim
Clock::time_point g_lastAsked;

// Whether the trim may run now; clears the waiting worker when it does.
bool Quiet()
{
    std::lock_guard lock(g_mutex);
    // The trimmer itself is one of the running threads.
    if (Clock::now() - g_lastAsked < HeapTrimmer::kQuiet || WorkerThreads::Instance().Running() > 1)
        return false;
    g_waiting = false;
    return true;
}

} // namespace

void HeapTrimmer::TrimWhenQuiet()
{
    {
        std::lock_guard lock(g_mutex);
        g_lastAsked = Clock::now();
        if (g_waiting)
            return;
        g_waiting = true;
    }
    const bool started = WorkerThreads::Instance().Start([](const WorkerStop& stop) {
        for (;;) {
            if (stop.WaitFor(kQuiet)) {
                // The program is ending: the system takes the memory back anyway.
                std::lock_guard lock(g_mutex);
                g_waiting = false;
                return;
            }
            if (Quiet())
                break;
        }
        HeapPolicy::Trim();
    });
    if (!started) {
        std::lock_guard lock(g_mutex);
        g_waiting = false;
    }
}

} // namespace platform::media
