/*
 * Reads and prints floating-point numbers in the C locale whatever the process's LC_NUMERIC says,
 * and converts doubles to integer types by truncating and clamping. Reading goes through strtod_l
 * with a C locale object created once. Printing uses std::to_chars, which consults no locale.
 */
#include "platform/NumberFormat.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <vector>

namespace platform
{

namespace
{
locale_t CLocale()
{
    // Created on first use and kept for the life of the process, shared by every read.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}
} // namespace

double ReadLeadingDouble(std::string_view text, std::size_t* consumed)
{
    // strtod semantics (blanks, sign, exponent, overflow to infinity) with the decimal point
    // pinned to '.', whatever LC_NUMERIC says. The copy gives the C library its terminator.
    const std::string copy(text.substr(0, text.find('\0')));
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, CLocale());
    // Offsets in the copy equal offsets in text, because the copy is a prefix of it that ends at
    // the first embedded NUL.
    if (consumed)
        *consumed = static_cast<std::size_t>(end - copy.c_str());
    return value;
}

double ReadLeadingDoubleQ(const QString& text, std::size_t* consumed)
{
    // Numbers are ASCII; anything else simply ends the number.
    const QByteArray latin = text.toLatin1();
    return ReadLeadingDouble(
        std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())), consumed);
}

std::string FormatFixed(double value, int decimals)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // 400 bytes fits most values. The loop doubles the buffer until to_chars succeeds, so 1e300
    // with 100 decimals needs 402 characters and succeeds on the second pass, with 800 bytes.
    std::vector<char> buffer(400);
    for (;;) {
        auto [ptr, ec] = std::to_chars(
            buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
        if (ec == std::errc())
            return std::string(buffer.data(), ptr);
        buffer.resize(buffer.size() * 2);
    }
}

QString FormatFixedQ(double value, int decimals)
{
    return QString::fromLatin1(FormatFixed(value, decimals));
}

namespace
{
template <typename T> T TruncTo(double value)
{
    if (std::isnan(value))
        return 0;
    // Truncating first lets the range tests compare whole numbers, so -32768.9 becomes -32768 and
    // stays inside the int16 range.
    const double t = std::trunc(value);
    // For unsigned targets the minimum is 0, so any negative input, -0.5 included (it truncates to
    // -0.0), yields 0.
    if (t <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // max of int64 is not representable; compare against 2^63 exactly.
    if (t >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return std::numeric_limits<T>::max();
    // Every value that reaches here lies inside the range, so the cast is defined. With int32,
    // 2147483647.9 truncates to 2147483647, which is below 2^31 and is kept.
    return static_cast<T>(t);
}
} // namespace

std::int64_t TruncToInt64(double value)
{
    return TruncTo<std::int64_t>(value);
}
std::int32_t TruncToInt32(double value)
{
    return TruncTo<std::int32_t>(value);
}
std::int16_t TruncToInt16(double value)
{
    return TruncTo<std::int16_t>(value);
}
std::uint16_t TruncToUInt16(double value)
{
    return TruncTo<std::uint16_t>(value);
}

} // namespace platform
