/*
 * Each getter opens the application's QSettings store afresh and returns the stored text, or the
 * built-in default when the key is absent. DefaultMapPage appends a fixed page path to whatever
 * MapHost returns.
 */
#include "catalogue/CatalogueSettings.h"

#include <QSettings>

namespace
{
QSettings Store()
{
    return QSettings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
}
} // namespace

QString CatalogueSettings::GpxCreator()
{
    return Store().value(QStringLiteral("gpx/creator"), QStringLiteral("Quorvel")).toString();
}

QString CatalogueSettings::MapHost()
{
    return Store().value(QStringLiteral("map/host"), QStringLiteral("localhost")).toString();
}

QString CatalogueSettings::DefaultMapPage()
{
    return MapHost() + QStringLiteral("/quorvel_mapview/naver_map.html");
}
