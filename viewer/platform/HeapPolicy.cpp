#include "platform/HeapPolicy.h"

#include <atomic>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform
{

namespace
{
std::atomic<bool> g_applied { false };
}

void HeapPolicy::Apply()
{
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(__GLIBC__)
        mallopt(M_ARENA_MAX, 2);
#endif
        g_applied = true;
    });
}

void HeapPolicy::Trim()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool HeapPolicy::Applied()
{
    return g_applied.load();
}

} // namespace platform
