/*
 * Checks each calendar field, then hands the fields to mktime with daylight saving left to the
 * system, and turns any rejected or unrepresentable value into OleException(E_FAIL) that names the
 * values.
 */
#include "platform/LocalTime.h"

#include "platform/OleException.h"

#include <ctime>
#include <limits>

namespace platform
{

std::int64_t LocalTimeToUnixSeconds(int year, int month, int day, int hour, int minute, int second)
{
    // These are range checks only, and day 31 passes for every month, so February 31 reaches
    // mktime and rolls over into March.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59 || year < 1900 || year - 1900 > std::numeric_limits<int>::max()) {
        throw OleException(E_FAIL,
            QStringLiteral("Invalid date or time: %1-%2-%3 %4:%5:%6")
                .arg(year)
                .arg(month)
                .arg(day)
                .arg(hour)
                .arg(minute)
                .arg(second));
    }
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    // mktime returns -1 both for failure and for 1969-12-31 23:59:59 local; tm_wday tells them apart
    // (mktime only sets it on success).
    tm.tm_wday = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && tm.tm_wday == -1)
        throw OleException(
            E_FAIL, QStringLiteral("Date %1-%2-%3 cannot be represented").arg(year).arg(month).arg(day));
    // time_t is widened to int64, so callers get one type whatever width the platform gives
    // time_t.
    return static_cast<std::int64_t>(t);
}

} // namespace platform
