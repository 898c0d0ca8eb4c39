/*
 * Reads the map settings from QSettings on every call, trimming surrounding whitespace, and takes
 * the map host from the catalogue settings.
 */
#include "views/MapSettings.h"

#include "catalogue/CatalogueSettings.h"

#include <QSettings>

namespace MapSettings
{

namespace
{
QSettings Store()
{
    return QSettings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
}
} // namespace

QString MapHost()
{
    return CatalogueSettings::MapHost();
}

QString ConnectionTestAddress()
{
    // A missing key reads as empty, which callers treat as the default.
    return Store().value(QStringLiteral("map/connectionTest"), QString()).toString().trimmed();
}

QString TileServer()
{
    return Store().value(QStringLiteral("map/tileServer"), QString()).toString().trimmed();
}

} // namespace MapSettings
