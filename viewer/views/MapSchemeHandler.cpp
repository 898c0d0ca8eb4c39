/*
 * Serves the map scheme. requestStarted checks the host and method, then asks Content for the
 * bytes and content type. Content looks first in a mutex-guarded table of test files, then builds
 * the three picture pages and the tile-server script in code, and otherwise reads the linked
 * ":/map" resources. RegisterScheme runs once through g_registered as the program loads, and
 * Install adds one handler per profile. PageUrl and PicturePageUrl build the URLs that lead back
 * here.
 */
#include "views/MapSchemeHandler.h"

#include "views/MapSettings.h"
#include "views/ScriptText.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <utility>

// The resources of a static library are linked in only when asked for by name.
static void InitMapResources()
{
    // The function-local static is initialised once, even across threads, so Q_INIT_RESOURCE runs
    // a single time however many callers reach this.
    static const bool done = [] {
        Q_INIT_RESOURCE(map);
        return true;
    }();
    (void)done;
}

namespace
{

struct TestFile {
    QByteArray bytes;
    QByteArray mimeType;
};

QMutex g_testFilesLock;
// The table is built on first use, so it does not depend on the order of static initialisation.
QHash<QString, TestFile>& TestFiles()
{
    static QHash<QString, TestFile> files;
    return files;
}

QByteArray PicturePage(const char* picture)
{
    // The pictures fill the pane from its top-left corner; the page never scrolls.
    return QByteArray("<html><body leftmargin=0 topmargin=0 scroll='no' style='margin:0;overflow:hidden'> "
                      "<img src='")
        + picture + "'/></body></html>";
}

// The suffix is checked first and the folder second, for pictures without a suffix. A suffixless
// path under /quorvel_res/2/ gets image/bmp, while a ".png" in that folder stays image/png.
// Anything unmatched is application/octet-stream.
QByteArray MimeOf(const QString& path)
{
    if (path.endsWith(QLatin1String(".html")))
        return "text/html";
    if (path.endsWith(QLatin1String(".js")))
        return "text/javascript";
    if (path.endsWith(QLatin1String(".css")))
        return "text/css";
    if (path.endsWith(QLatin1String(".png")))
        return "image/png";
    if (path.startsWith(QLatin1String("/quorvel_res/gif/")))
        return "image/gif";
    if (path.startsWith(QLatin1String("/quorvel_res/2/")))
        return "image/bmp";
    return "application/octet-stream";
}

// Loaded with the program, so that the scheme is known before any web engine object exists.
[[maybe_unused]] const bool g_registered = [] {
    MapSchemeHandler::RegisterScheme();
    return true;
}();

} // namespace

MapSchemeHandler::MapSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

void MapSchemeHandler::RegisterScheme()
{
    // The flag turns repeat calls, from the load-time initialiser and from each view, into no-ops.
    static bool done = false;
    if (done)
        return;
    done = true;
    QWebEngineUrlScheme scheme(Scheme);
    // Host syntax gives the URLs a host part, which requestStarted compares with DefaultHost.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void MapSchemeHandler::Install(QWebEngineProfile* profile)
{
    // A null profile, or one already answering the scheme, is left alone, which keeps one handler
    // per profile.
    if (!profile || profile->urlSchemeHandler(Scheme))
        return;
    InitMapResources();
    // The profile is the handler's parent, so it owns the handler and deletes it.
    profile->installUrlSchemeHandler(Scheme, new MapSchemeHandler(profile));
}

bool MapSchemeHandler::IsOwnAddress(const QString& address)
{
    // For "localhost/quorvel_mapview/map.js" the host is "localhost". For "localhost:8080/x" it is
    // "localhost:8080", which does not count as own.
    const qsizetype slash = address.indexOf(QLatin1Char('/'));
    const QString host = slash < 0 ? address : address.left(slash);
    return host == QLatin1String(DefaultHost);
}

QUrl MapSchemeHandler::PageUrl(const QString& address)
{
    if (IsOwnAddress(address)) {
        const qsizetype slash = address.indexOf(QLatin1Char('/'));
        QUrl url;
        url.setScheme(QLatin1String(Scheme));
        url.setHost(QLatin1String(DefaultHost));
        url.setPath(slash < 0 ? QStringLiteral("/") : address.mid(slash));
        return url;
    }
    return QUrl(QStringLiteral("http://") + address);
}

QUrl MapSchemeHandler::PicturePageUrl(const char* name)
{
    QUrl url;
    url.setScheme(QLatin1String(Scheme));
    url.setHost(QLatin1String(DefaultHost));
    url.setPath(QStringLiteral("/quorvel_res/%1.html").arg(QLatin1String(name)));
    return url;
}

QByteArray MapSchemeHandler::Content(const QString& path, QByteArray* mimeType)
{
    {
        // Test files win over everything, the built-in pages included. The lock is dropped before
        // any resource is read.
        QMutexLocker lock(&g_testFilesLock);
        const auto it = TestFiles().constFind(path);
        if (it != TestFiles().constEnd()) {
            *mimeType = it->mimeType;
            return it->bytes;
        }
    }
    *mimeType = MimeOf(path);
    InitMapResources();
    if (path == QLatin1String("/quorvel_res/loading.html"))
        return PicturePage("/quorvel_res/gif/233");
    if (path == QLatin1String("/quorvel_res/offline.html"))
        return PicturePage("/quorvel_res/2/145");
    if (path == QLatin1String("/quorvel_res/noroute.html"))
        return PicturePage("/quorvel_res/2/229");
    if (path == QLatin1String("/quorvel_mapview/tiles.js"))
        return "var QUORVEL_TILE_URL = " + ScriptText::Quote(MapSettings::TileServer()).toUtf8() + ";\n";
    // Only plain resource paths: nothing climbs out of the map folder.
    if (path.contains(QLatin1String("..")) || path.contains(QLatin1String("//")))
        return {};
    QFile file(QStringLiteral(":/map") + path);
    // A missing resource and an empty one both give empty bytes, which requestStarted turns into
    // UrlNotFound.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void MapSchemeHandler::SetTestFile(const QString& path, const QByteArray& bytes, const QByteArray& mimeType)
{
    QMutexLocker lock(&g_testFilesLock);
    // Content treats empty bytes as "no file", so an empty test file is stored as no entry at all.
    if (bytes.isEmpty())
        TestFiles().remove(path);
    else
        TestFiles().insert(path, TestFile { bytes, mimeType });
}

void MapSchemeHandler::ClearTestFiles()
{
    QMutexLocker lock(&g_testFilesLock);
    TestFiles().clear();
}

void MapSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    // Only GET requests for the default host are answered; any other host or method fails as
    // UrlInvalid.
    if (url.host() != QLatin1String(DefaultHost) || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    QByteArray mime;
    QByteArray bytes = Content(url.path(), &mime);
    if (bytes.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer is parented to the job, so it is deleted along with the job.
    auto* buffer = new QBuffer(job);
    buffer->setData(std::move(bytes));
    buffer->open(QIODevice::ReadOnly);
    job->reply(mime, buffer);
}
