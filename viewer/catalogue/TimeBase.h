#pragma once
// The time base that relates data-file times to video frames. Data-file times carry a two-digit
// year (2000 + yy) and are taken as local calendar time, daylight saving decided by the system.
// Fix and sample instants are compared with frame wall clocks as they are: no zone shift is
// applied between the sync clock and the GPS/accelerometer clocks.

#include "platform/WinTypes.h"

#include <cstdint>

namespace TimeBase
{

// Time per frame (100 ns units) of a video that reports none.
constexpr std::int64_t DefaultFrameTime = 333333;

// Milliseconds since 1970 of a data-file time. Raises platform::OleException(E_FAIL) for a month,
// day, hour, minute or second out of range.
std::int64_t GetInstantMs(const SYSTEMTIME& time);

// Wall clock (ms) of frame `frame`: syncMs + frame * frameTime / 10000, truncated.
std::int64_t GetFrameWallClockMs(std::int64_t syncMs, std::int64_t frame, std::int64_t frameTime);

} // namespace TimeBase
