#pragma once
// Locale-independent number reading and writing. Qt sets LC_NUMERIC from the environment, so
// printf/strtod would turn 37.5 into "37,5" under a German locale; the recorder's files and the
// map page always want a decimal point.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform
{

// Reads a decimal floating-point number at the start of `text`: leading blanks are skipped, an
// optional sign is taken, reading stops at the first character that cannot continue the number.
// A text without a leading number reads as 0. `consumed`, when given, receives the number of
// characters used (0 when nothing was read).
double ReadLeadingDouble(std::string_view text, std::size_t* consumed = nullptr);
double ReadLeadingDoubleQ(const QString& text, std::size_t* consumed = nullptr);

// printf("%.*f") in the C locale. Negative zero keeps its sign ("-0.000000"); NaN and infinities
// print as "nan", "-nan", "inf", "-inf" as the C library does.
std::string FormatFixed(double value, int decimals = 6);
QString FormatFixedQ(double value, int decimals = 6);

// Defined double-to-integer conversions: truncate towards zero, NaN becomes 0, values outside the
// target range clamp to its ends. A plain static_cast of such values is undefined behaviour.
std::int64_t TruncToInt64(double value);
std::int32_t TruncToInt32(double value);
std::int16_t TruncToInt16(double value);
std::uint16_t TruncToUInt16(double value);

} // namespace platform
