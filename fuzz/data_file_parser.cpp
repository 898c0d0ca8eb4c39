// Any bytes as a recorder data file: the parser must not crash, read out of bounds or overflow,
// and the GPX track built from what it read must be well-formed XML with one point per fix and a
// number in every coordinate, course and speed.

#include "MemoryFile.h"
#include "catalogue/DataFileParser.h"
#include "platform/FileException.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QXmlStreamReader>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

// A finite number as text: GPX readers take neither "inf" nor "nan".
bool IsNumber(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::StoreInMemoryFile(data, size);

    CDataFileParser parser;
    int loaded = 0;
    try {
        loaded = parser.Parse(path);
    } catch (const platform::FileException&) {
        std::abort(); // the file is there and readable: its content alone must never raise
    }
    const tagDATAFILEINFO info = parser.TakeInfo();
    if (loaded != info.loaded || (!loaded && (!info.fixes.empty() || !info.samples.empty())))
        std::abort();

    const QByteArray gpx = CDataFileParser::BuildGpx(info.fixes, QStringLiteral("Quorvel & <fuzz> \"x\""),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC));
    QXmlStreamReader xml(gpx);
    std::size_t points = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("trkpt")) {
            ++points;
            if (!IsNumber(xml.attributes().value(QLatin1String("lat")))
                || !IsNumber(xml.attributes().value(QLatin1String("lon"))))
                std::abort();
        } else if (xml.name() == QLatin1String("course") || xml.name() == QLatin1String("speed")) {
            if (!IsNumber(xml.readElementText()))
                std::abort();
        }
    }
    if (xml.hasError() || points != info.fixes.size())
        std::abort();
    return 0;
}
