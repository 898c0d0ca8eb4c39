#pragma once
// Versions of four numbers, "a.b.c.d" with each part 0 to 65535 (the parts of a program's version
// block), compared part by part: 1.10.0.0 is newer than 1.9.0.0. The signed trailer of an update
// program carries its version in this form, and the update tool signs nothing else. Header-only,
// so that the signing tool reads versions exactly as the viewer does.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

using VersionNumbers = std::array<std::uint16_t, 4>;

// The four numbers of text; nothing for anything else: fewer or more parts, an empty part,
// anything but the digits 0-9 (no sign, no blank), or a part above 65535.
inline std::optional<VersionNumbers> ParseVersionNumbers(const QString& text)
{
    VersionNumbers parts {};
    std::size_t part = 0;
    std::uint32_t value = 0;
    int digits = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const char16_t c = i < text.size() ? text.at(i).unicode() : u'.';
        if (c >= u'0' && c <= u'9') {
            value = value * 10 + std::uint32_t(c - u'0');
            if (value > 0xFFFF)
                return std::nullopt;
            ++digits;
            continue;
        }
        if (c != u'.' || digits == 0 || part == parts.size())
            return std::nullopt;
        parts[part++] = std::uint16_t(value);
        value = 0;
        digits = 0;
    }
    if (part != parts.size())
        return std::nullopt;
    return parts;
}

inline QString VersionText(const VersionNumbers& v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}
