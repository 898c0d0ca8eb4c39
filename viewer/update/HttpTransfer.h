#pragma once
// HTTP transfers of the self-update on Qt Network, made to be called from a worker thread: each
// call makes its own network access manager and runs its own event loop until the transfer ends,
// so the caller sees a blocking call with bounded time, like the system download it replaces.

#include "platform/WinTypes.h"

#include <QString>

#include <functional>

// Results of a download besides S_OK and E_ABORT (the callback or the caller asked to stop).
constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = MakeHResult(0x800C0005u);
constexpr HRESULT INET_E_DOWNLOAD_FAILURE = MakeHResult(0x800C0008u);
constexpr HRESULT INET_E_CONNECTION_TIMEOUT = MakeHResult(0x800C000Bu);
constexpr HRESULT INET_E_CANNOT_CONNECT = MakeHResult(0x800C0004u);

// What a download reports to and asks of its owner.
class IDownloadCallback
{
public:
    virtual ~IDownloadCallback() = default;
    // Bytes received so far and the total (0 or less when the server did not say). E_ABORT ends
    // the download as failed; S_OK lets it go on.
    virtual HRESULT OnProgress(qint64 progress, qint64 progressMax) = 0;
    // Polled a few times a second while the download waits for data, so that a stop request
    // ends even a download that makes no progress at all.
    virtual bool AbortRequested() const = 0;
};

struct DownloadOptions {
    // A transfer that moves no data for this long is aborted (by the request itself).
    int stallTimeoutMs = 60000;
    // Larger answers are refused; 0 means no limit.
    qint64 maxBytes = 0;
    // How often AbortRequested is asked.
    int pollIntervalMs = 100;
};

// Downloads url (http or https) to localPath. The bytes go to a temporary file beside localPath
// that replaces it only when the whole answer has arrived with a 2xx status and, when the server
// gave one, the announced length; on every failure localPath is left as it was and no partial file
// remains. A symbolic link at localPath is never written through: the download fails. S_OK or a
// failure code (negative).
HRESULT DownloadToFile(const QString& url, const QString& localPath, IDownloadCallback& callback,
    const DownloadOptions& options);

// The connection test: true when an HTTP server answers a request to url (any status counts)
// within timeoutMs. stop is polled a few times a second; once it returns true the test ends as
// not connected.
bool CheckConnection(const QString& url, int timeoutMs, const std::function<bool()>& stop);
