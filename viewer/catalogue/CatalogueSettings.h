#pragma once
// The catalogue's settings (QSettings, organisation and application "Quorvel"):
//   gpx/creator  creator text of exported GPX files, default "Quorvel"
//   map/host     host (and optional port) of the map page server, default "localhost"

#include <QString>

class CatalogueSettings
{
public:
    static QString GpxCreator();
    static QString MapHost();
    // The Naver map page on the map host, without a scheme.
    static QString DefaultMapPage();
};
