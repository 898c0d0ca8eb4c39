// The viewer's own map server: which addresses it answers, what it serves, and that the tile
// setting reaches the page only as a string.
#include "views/MapSchemeHandler.h"

#include <QJSEngine>
#include <QSettings>
#include <gtest/gtest.h>

// Only the bare host localhost, with no port, is served through the quorvel-map scheme. A port or
// any other host turns the address into an http URL.
TEST(MapSchemeHandlerTest, DefaultHostIsServedByTheViewerOtherHostsOverHttp)
{
    const struct {
        const char* address;
        const char* url;
        bool own;
    } cases[] = {
        { "localhost/quorvel_mapview/naver_map.html",
            "quorvel-map://localhost/quorvel_mapview/naver_map.html", true },
        { "localhost/quorvel_mapview/google_map_world.html",
            "quorvel-map://localhost/quorvel_mapview/google_map_world.html", true },
        { "localhost:8080/quorvel_mapview/naver_map.html",
            "http://localhost:8080/quorvel_mapview/naver_map.html", false },
        { "maps.example.org/quorvel_mapview/naver_map.html",
            "http://maps.example.org/quorvel_mapview/naver_map.html", false },
    };
    for (const auto& c : cases) {
        const QString address = QString::fromLatin1(c.address);
        EXPECT_EQ(MapSchemeHandler::IsOwnAddress(address), c.own) << c.address;
        EXPECT_EQ(MapSchemeHandler::PageUrl(address), QUrl(QString::fromLatin1(c.url))) << c.address;
    }
}

TEST(MapSchemeHandlerTest, ServesPagesLeafletAndPicturesAndNothingElse)
{
    // Clears any page registered by other tests, so the content checked here is what the viewer
    // ships.
    MapSchemeHandler::ClearTestFiles();
    const struct {
        const char* path;
        const char* mime;
        const char* contains;
    } served[] = {
        { "/quorvel_mapview/naver_map.html", "text/html", "map.js" },
        { "/quorvel_mapview/google_map_world.html", "text/html", "leaflet/leaflet.js" },
        { "/quorvel_mapview/map.js", "text/javascript", "window.setCurrentPosition" },
        { "/quorvel_mapview/leaflet/leaflet.js", "text/javascript", "Leaflet" },
        { "/quorvel_mapview/leaflet/leaflet.css", "text/css", ".leaflet" },
        { "/quorvel_res/loading.html", "text/html", "/quorvel_res/gif/233" },
        { "/quorvel_res/offline.html", "text/html", "/quorvel_res/2/145" },
        { "/quorvel_res/noroute.html", "text/html", "/quorvel_res/2/229" },
        { "/quorvel_res/gif/233", "image/gif", "GIF89a" },
        { "/quorvel_res/2/145", "image/bmp", "BM" },
        { "/quorvel_res/2/229", "image/bmp", "BM" },
    };
    for (const auto& s : served) {
        QByteArray mime;
        // Content returns the bytes and writes the MIME type through its second argument. Each row
        // checks both the type and a marker text that the served file must contain.
        const QByteArray bytes = MapSchemeHandler::Content(QString::fromLatin1(s.path), &mime);
        EXPECT_TRUE(bytes.contains(s.contains)) << s.path;
        EXPECT_EQ(mime, QByteArray(s.mime)) << s.path;
    }
    // The root, a bare folder, a path with "..", a doubled slash, a path outside the served
    // prefixes and a missing file must all give empty content.
    for (const char* path : { "/", "/quorvel_mapview/", "/quorvel_mapview/../views/map.qrc",
             "/quorvel_mapview//naver_map.html", "/etc/passwd", "/quorvel_mapview/missing.js" }) {
        QByteArray mime;
        EXPECT_TRUE(MapSchemeHandler::Content(QString::fromLatin1(path), &mime).isEmpty()) << path;
    }
}

TEST(MapSchemeHandlerTest, TileSettingBecomesAStringLiteral)
{
    // The setting is written to the real user settings under these names and removed at the end,
    // so the handler reads the same store.
    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
    QJSEngine engine;
    // The values are an empty setting, an ordinary tile URL, and one with a quote, a statement and
    // a closing script tag.
    for (const QString& value : { QString(), QStringLiteral("https://tiles.example/{z}/{x}/{y}.png"),
             QStringLiteral("x'; window.pwned = 1; '</script>") }) {
        settings.setValue(QStringLiteral("map/tileServer"), value);
        settings.sync();
        QByteArray mime;
        const QByteArray script
            = MapSchemeHandler::Content(QStringLiteral("/quorvel_mapview/tiles.js"), &mime);
        EXPECT_EQ(mime, QByteArray("text/javascript"));
        // A window object is declared first so that the generated script can assign to it. The
        // result holds the tile URL variable and the type of window.pwned, which stays undefined
        // only if no part of the value ran as code.
        const QJSValue result = engine.evaluate(QStringLiteral("var window = {}; ")
            + QString::fromUtf8(script) + QStringLiteral("; [QUORVEL_TILE_URL, typeof window.pwned]"));
        ASSERT_FALSE(result.isError()) << script.toStdString();
        // The script must give back the setting as a string, compared with its trimmed form.
        EXPECT_EQ(result.property(0).toString(), value.trimmed());
        EXPECT_EQ(result.property(1).toString(), QStringLiteral("undefined"));
    }
    // Removes the test value so later runs and other tests start without a tile setting.
    settings.remove(QStringLiteral("map/tileServer"));
}
