#pragma once
// A module's version block as the version functions read it: a translation list (pairs of a 16-bit
// language id and a 16-bit code page, as raw little-endian bytes) and text values addressed by
// "\StringFileInfo\<language><code page>\<name>". The program's own block is compiled in from the
// project version; tests hand the version functions their own implementations.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform
{

class VersionResource
{
public:
    virtual ~VersionResource() = default;

    // False when the module carries no version block at all (nothing can be read from it).
    virtual bool Load() const = 0;
    // The raw "\VarFileInfo\Translation" value (4 bytes per translation), or nothing when absent.
    virtual std::optional<QByteArray> QueryTranslation() const = 0;
    // A text value by its full path, e.g. "\StringFileInfo\041203B5\FileVersion"; nothing when absent.
    virtual std::optional<QString> QueryValue(const QString& path) const = 0;
};

// The version block of this program, generated into the binary at build time.
const VersionResource& ProgramVersionResource();

// The user's language as a Windows-style language id (primary language | sub-language << 10),
// derived from the system locale; the version functions fall back to it when a block does not
// name exactly one translation.
std::uint16_t UserDefaultLangID();

} // namespace platform
