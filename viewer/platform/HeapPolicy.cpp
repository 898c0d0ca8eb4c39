/*
 * Apply caps glibc's arenas once per process through call_once, Trim returns freed heap memory,
 * and without glibc both do nothing.
 */
#include "platform/HeapPolicy.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform
{

void HeapPolicy::Apply()
{
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(__GLIBC__)
        mallopt(M_ARENA_MAX, 2);
#endif
    });
}

void HeapPolicy::Trim()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform
