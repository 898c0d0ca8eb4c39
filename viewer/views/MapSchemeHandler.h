#pragma once
// The viewer's own map server. The default map host ("localhost") is not reached over the
// network: its pages are answered from the program's resources through a URL scheme of the web
// engine, so the map works without a network and nothing listens on a socket. The scheme serves
//   /quorvel_mapview/naver_map.html, /quorvel_mapview/google_map_world.html  the two map pages
//   /quorvel_mapview/map.js, /quorvel_mapview/leaflet/...                  their script and Leaflet
//   /quorvel_mapview/tiles.js                 the tile-server setting, as a script
//   /quorvel_res/loading.html, offline.html, noroute.html   the three picture pages
//   /quorvel_res/gif/233, /quorvel_res/2/145, /quorvel_res/2/229   their pictures
//
// A page address has no scheme: "host/path". PageUrl turns it into what the browser loads.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

class MapSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    static constexpr const char* Scheme = "quorvel-map";
    static constexpr const char* DefaultHost = "localhost";

    // Makes the scheme known to the web engine; must run before the engine starts (it also runs
    // while the program's libraries load). Safe to call more than once.
    static void RegisterScheme();
    // Answers the scheme in profile (once per profile).
    static void Install(QWebEngineProfile* profile);

    // The URL the browser loads for a page address: the default host through the scheme, any
    // other host over http.
    static QUrl PageUrl(const QString& address);
    // True when the address is served by the viewer itself (counts as online).
    static bool IsOwnAddress(const QString& address);
    // One of the picture pages: "loading", "offline" or "noroute".
    static QUrl PicturePageUrl(const char* name);

    // The bytes and content type for a path of the scheme; empty bytes when there is none.
    static QByteArray Content(const QString& path, QByteArray* mimeType);

    // Tests replace a file of the scheme (a page that records its calls); empty bytes remove it.
    static void SetTestFile(
        const QString& path, const QByteArray& bytes, const QByteArray& mimeType = "text/html");
    static void ClearTestFiles();

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    explicit MapSchemeHandler(QObject* parent);
};
