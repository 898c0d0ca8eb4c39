#pragma once
// The map view's settings (QSettings, organisation and application "Quorvel"):
//   map/host            host (and optional port) of the map pages, default "localhost": the
//                       viewer serves its own pages there itself (see MapSchemeHandler)
//   map/connectionTest  the address whose reachability decides online or offline for any other
//                       host; empty (default): the web root of the page's own host
//   map/tileServer      map tile address template ("https://tiles.example/{z}/{x}/{y}.png");
//                       empty (default): the pages draw on a plain background with a scale bar

#include <QString>

namespace MapSettings
{

QString MapHost();
QString ConnectionTestAddress();
QString TileServer();

// How long a connection test may take before it counts as offline.
constexpr int ConnectionTimeoutMs = 5000;

} // namespace MapSettings
