#pragma once
// The viewer's own version, as the About box shows it and as the update check compares it.

#include <QString>

#include <cstdint>

namespace platform
{
class VersionResource;
}

// One text value of a module's version block, e.g. "FileVersion"; null module = this program.
// Read under the block's translation when it names exactly one, else under the user's language
// with code page 04B0. Empty when the block, the translation or the value is missing.
QString GetVersionInfoString(const platform::VersionResource* module, const QString& valueName);
// The same with the fallback language given explicitly.
QString GetVersionInfoString(
    const platform::VersionResource* module, const QString& valueName, std::uint16_t userLangId);

// "1.1.0.0" -> "1.100": the first part, a point, then all later parts run together, so that
// versions compare as decimal numbers. Empty for an empty text or one without a point.
QString NormalizeVersion(const QString& version);
