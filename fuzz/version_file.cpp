// Any bytes as the update server's version file, read the way the update check reads it: the
// first line, its reading as the server's version number, the decimal form of a dotted version and
// the four-number form of a signed program's version. Nothing may crash, overflow or convert a
// number out of a float's range, and each reading must keep its own promises.

#include "MemoryFile.h"
#include "platform/FileException.h"
#include "update/VersionFile.h"
#include "update/VersionFunctions.h"
#include "update/VersionNumbers.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::StoreInMemoryFile(data, size);
    QString line;
    try {
        line = ReadVersionFileLine(path);
    } catch (const platform::FileException&) {
        std::abort(); // the file is there and readable: its content alone must never raise
    }
    if (line.contains(QLatin1Char('\n')) || line.size() > static_cast<qsizetype>(size))
        std::abort();

    // The server's number: a plain non-negative decimal within a float's range, or none.
    const std::optional<float> server = ParseServerVersion(line);
    if (server && !(std::isfinite(*server) && *server >= 0.0f))
        std::abort();
    if (std::isnan(ReadLeadingNumber(line)))
        std::abort();

    // The decimal form keeps the first point and runs every later part together.
    const QString normalised = NormalizeVersion(line);
    if (!normalised.isEmpty() && normalised.count(QLatin1Char('.')) != 1)
        std::abort();
    if (!std::isfinite(VersionAsFloat(normalised)))
        std::abort();

    // Four numbers read back from their own text unchanged.
    const std::optional<VersionNumbers> numbers = ParseVersionNumbers(line);
    if (numbers && ParseVersionNumbers(VersionText(*numbers)) != numbers)
        std::abort();
    return 0;
}
