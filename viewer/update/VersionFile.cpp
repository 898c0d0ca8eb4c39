#include "update/VersionFile.h"

#include "platform/LineReader.h"
#include "update/VersionFunctions.h"

#include <QRegularExpression>

#include <cctype>
#include <charconv>
#include <limits>
#include <string>

namespace
{

// The leading number as ReadLeadingNumber reads it, but nothing for one beyond a double's range.
std::optional<double> LeadingNumber(const QString& text)
{
    const std::string bytes = text.toLatin1().toStdString();
    const char* p = bytes.c_str();
    const char* end = p + bytes.size();
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes no sign of its own after ours, and no "inf" or "nan" are versions.
    if (p == end || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.'))
        return 0.0;
    double value = 0.0;
    const auto [next, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error == std::errc::invalid_argument || next == p)
        return 0.0;
    if (error == std::errc::result_out_of_range)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

QString ReadVersionFileLine(const QString& path)
{
    platform::LineReader reader(path);
    QString line;
    if (!reader.ReadLine(line))
        line.clear();
    return line;
}

std::optional<float> ParseServerVersion(const QString& line)
{
    static const QRegularExpression pattern(QStringLiteral("^[ \\t]*([0-9]+(\\.[0-9]+)?)[ \\t]*$"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    // A number beyond a float's range is no version we could compare (and has no float).
    const std::optional<double> value = LeadingNumber(match.captured(1));
    if (!value || *value > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*value);
}

double ReadLeadingNumber(const QString& text)
{
    return LeadingNumber(text).value_or(0.0); // huge or tiny: far from any real version
}

float VersionAsFloat(const QString& normalised)
{
    // The float of a number beyond a float's range is undefined: such a version is the largest.
    const double value = ReadLeadingNumber(normalised);
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(value > largest ? largest : value < -largest ? -largest : value);
}

float OwnVersionNumber()
{
    return VersionAsFloat(NormalizeVersion(GetVersionInfoString(nullptr, QStringLiteral("FileVersion"))));
}
