#include "catalogue/TimeBase.h"

#include "platform/LocalTime.h"

namespace TimeBase
{

std::int64_t GetInstantMs(const SYSTEMTIME& time)
{
    const std::int64_t seconds = platform::LocalTimeToUnixSeconds(
        2000 + time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
    return seconds * 1000 + time.wMilliseconds;
}

std::int64_t GetFrameWallClockMs(std::int64_t syncMs, std::int64_t frame, std::int64_t frameTime)
{
    // Wrapping arithmetic: an absurd frame count must not be undefined behaviour.
    const auto product = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(frame) * static_cast<std::uint64_t>(frameTime));
    return syncMs + product / 10000;
}

} // namespace TimeBase
