#include "update/VersionFile.h"

#include "platform/LineReader.h"
#include "update/VersionFunctions.h"

#include <QRegularExpression>

#include <cctype>
#include <charconv>
#include <string>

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
    return static_cast<float>(ReadLeadingNumber(match.captured(1)));
}

double ReadLeadingNumber(const QString& text)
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
    if (error == std::errc::result_out_of_range) // huge or tiny: far from any real version
        return 0.0;
    return negative ? -value : value;
}

float OwnVersionNumber()
{
    return VersionAsFloat(NormalizeVersion(GetVersionInfoString(nullptr, QStringLiteral("FileVersion"))));
}
