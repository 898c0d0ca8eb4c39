#pragma once
// The texts of the map page calls. Every text the page runs is built here, so that data from a
// card reaches the page only as escaped string literals and numbers we printed ourselves: a data
// file can put quotes, backslashes or "</script>" into a date and still run no script.
//
// The page comes in two forms, told apart by the page address: the Naver form (coordinates as
// the data file's own decimal texts, `NLatLng`) and the Google form (coordinates printed with six
// decimals, `GLatLng`).

#include "catalogue/GpsInfo.h"

#include <QString>

enum class MapPageForm { Naver, Google };

namespace ScriptText
{

// The two page paths on the map host.
inline constexpr const char* NaverPagePath = "/quorvel_mapview/naver_map.html";
inline constexpr const char* GooglePagePath = "/quorvel_mapview/google_map_world.html";

// The Naver form only for exactly the Naver page address of mapHost (whole text, case matters);
// every other address gets the Google form.
MapPageForm FormOf(const QString& pageAddress, const QString& mapHost);

// text as a single-quoted JavaScript string literal, quotes included. Quotes, backslashes,
// line breaks, control characters, '<', '>' and U+2028/U+2029 are escaped, so the literal is
// safe inside a script and inside HTML.
QString Quote(const QString& text);

// A plain decimal number text ("-37.123400"), the only coordinate text passed on as it stands.
bool IsPlainDecimal(const QString& text);

QString InitWholeRoute();
QString InitSingleRoute();
QString ClearHomeMarker();
QString CreateContentMarker(MapPageForm form, const tagGPSINFO& fix, int recordingIndex);
QString CreateMarker(MapPageForm form, const tagGPSINFO& fix, int fixIndex);
QString SetMapPosition(MapPageForm form, const tagGPSINFO& fix);
QString SetCurrentPosition(int fixIndex);

} // namespace ScriptText
