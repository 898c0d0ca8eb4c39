/*
 * Runs blocking HTTP transfers, each on its own network access manager and event loop.
 * DownloadToFile streams every readyRead chunk into an AtomicFileWriter, passes progress to the
 * callback and polls it on a timer. The first failure is kept and aborts the reply. Only after the
 * loop ends are the network error, the HTTP status and the announced length checked, and then the
 * file is committed or cancelled. CheckConnection sends a HEAD request, bounded by a stop poll and
 * an overall deadline.
 */
#include "update/HttpTransfer.h"

#include "platform/TextFileWriter.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace
{

bool IsWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

HRESULT FromNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        return S_OK;
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
        return INET_E_RESOURCE_NOT_FOUND;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // what the transfer timeout ends a reply with
        return INET_E_CONNECTION_TIMEOUT;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        return INET_E_CANNOT_CONNECT;
    default:
        return INET_E_DOWNLOAD_FAILURE;
    }
}

// Both transfers hold their reply through this, so a reply still running when the function leaves
// early or throws is aborted before it is deleted.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (!reply->isFinished())
            reply->abort();
        delete reply;
    }
};

} // namespace

HRESULT DownloadToFile(
    const QString& url, const QString& localPath, IDownloadCallback& callback, const DownloadOptions& options)
{
    // StrictMode rejects malformed URLs, which then fail IsWebUrl and return E_INVALIDARG before
    // any file is opened.
    const QUrl address(url, QUrl::StrictMode);
    if (!IsWebUrl(address))
        return E_INVALIDARG;

    // Every chunk is checked as it is written, so a full disk fails the download at once and a
    // cut-off file never takes the final name. A link planted at the target fails the download:
    // written through, it would overwrite whatever file it leads to.
    platform::AtomicFileWriter file(localPath, platform::SymlinkPolicy::Refuse);
    if (!file.Open())
        return E_ACCESSDENIED;

    QNetworkAccessManager manager;
    // Redirects are followed unless they go from https to plain http.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(address);
    request.setTransferTimeout(options.stallTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(manager.get(request));

    HRESULT failure = S_OK;
    qint64 written = 0;
    // Only the first failure code is kept. Later ones, such as the OperationCanceledError that the
    // abort itself causes, never replace it.
    const auto fail = [&](HRESULT code) {
        if (failure == S_OK)
            failure = code;
        if (!reply->isFinished())
            reply->abort();
    };
    const auto store = [&](const QByteArray& chunk) {
        if (chunk.isEmpty() || failure != S_OK)
            return;
        // With maxBytes 1000, written 900 and a 200-byte chunk, 1100 is over the limit, so the
        // download fails before that chunk is written.
        if (options.maxBytes > 0 && written + chunk.size() > options.maxBytes) {
            fail(INET_E_DOWNLOAD_FAILURE);
            return;
        }
        if (!file.Write(chunk)) {
            fail(E_FAIL);
            return;
        }
        written += chunk.size();
    };

    QEventLoop loop;
    // The reply is drained as data arrives, so it never buffers the whole answer.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] { store(reply->readAll()); });
    QObject::connect(
        reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
            if (failure == S_OK && callback.OnProgress(received, total) == E_ABORT)
                fail(E_ABORT);
        });
    // Without this poll, a stop request would wait for the next network signal, and a silent
    // server would send none.
    QTimer poll;
    poll.setInterval(options.pollIntervalMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (callback.AbortRequested())
            fail(E_ABORT);
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (callback.AbortRequested())
        fail(E_ABORT);
    // A reply that already finished would never emit finished again, so running the loop would
    // hang.
    if (!reply->isFinished()) {
        poll.start();
        loop.exec();
        poll.stop();
    }

    // The reply's own error counts only when nothing failed earlier.
    if (failure == S_OK)
        failure = FromNetworkError(reply->error());
    if (failure == S_OK) {
        // This picks up any bytes still buffered when finished arrived.
        store(reply->readAll());
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.toInt();
        // Any status outside 200 to 299, such as 304, fails the download. A reply with no status
        // attribute is not judged here.
        if (status.isValid() && (code < 200 || code > 299))
            failure = INET_E_DOWNLOAD_FAILURE;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        bool known = false;
        const qint64 announced = length.toLongLong(&known);
        // For example, Content-Length 5000 with 4096 bytes written fails.
        if (failure == S_OK && length.isValid() && known && announced != written)
            failure = INET_E_DOWNLOAD_FAILURE; // the connection was cut short
    }
    if (failure != S_OK) {
        // Cancel drops the partial data, so localPath keeps what it had.
        file.Cancel();
        return failure;
    }
    if (!file.Commit())
        return E_FAIL;
    return S_OK;
}

bool CheckConnection(const QString& url, int timeoutMs, const std::function<bool()>& stop)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!IsWebUrl(address))
        return false;

    QNetworkAccessManager manager;
    // Redirects are not followed, because a 3xx answer already shows that a server responded.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(address);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(manager.head(request));

    bool stopped = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // An empty stop is never called, so only the deadline and the transfer timeout end the
        // test.
        if (stop && stop()) {
            stopped = true;
            reply->abort();
        }
    });
    // The transfer timeout counts from the last data; this one bounds the whole test.
    QTimer deadline;
    deadline.setSingleShot(true);
    // Ending by the deadline leaves stopped false, so the result rests only on whether a status
    // arrived.
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { reply->abort(); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        poll.start();
        deadline.start(timeoutMs);
        loop.exec();
    }
    // Any status, even 404 or 500, counts as connected. A reply without an HTTP status does not,
    // and neither does a test ended by stop.
    return !stopped && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}
