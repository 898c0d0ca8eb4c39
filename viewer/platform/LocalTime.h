#pragma once
// Calendar time in the local time zone to seconds since 1970, with the checks the recorder's
// clock values need: month 1-12, day 1-31, hour 0-23, minute and second 0-59, and a result the
// C library can represent. Anything else raises OleException(E_FAIL). Day 31 of a shorter month
// rolls into the next month, as mktime does. Daylight saving is left to the system (tm_isdst -1).

#include <cstdint>

namespace platform
{

std::int64_t LocalTimeToUnixSeconds(int year, int month, int day, int hour, int minute, int second);

} // namespace platform
