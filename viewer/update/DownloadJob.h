#pragma once
// One download of the update check: the job that the check thread owns for the length of the
// download, the progress callback through which the download thread reports to it, and the
// download thread's routine.
//
// The download thread touches only its job (result, percent and the two events). The check thread
// waits on the events; a stop request (Cancel) or the job's abort request ends the transfer within
// a poll interval even when the server sends nothing at all.

#include "platform/WinTypes.h"
#include "update/HttpTransfer.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// An event that releases one wait per Set and then resets itself (a Set with nobody waiting is
// kept for the next wait).
class AutoResetEvent
{
public:
    void Set();
    // True when the event was set within timeout (and is now reset again).
    bool Wait(std::chrono::milliseconds timeout);
    // Resets without waiting; true when the event was set.
    bool TryWait();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};

class DownloadJob
{
public:
    DownloadJob(QString url, QString localPath, const std::atomic<int>& stopRequest,
        const DownloadOptions& options = {});
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    QString GetUrl() const { return m_url; }
    QString GetLocalPath() const { return m_localPath; }
    void SetResult(HRESULT result) { m_result.store(result); }
    HRESULT GetResult() const { return m_result.load(); }
    const DownloadOptions& Options() const { return m_options; }

    // Set by the download's progress; wakes the waiting check thread.
    AutoResetEvent m_progressEvent;
    // Set once when the download has ended, with the result stored.
    AutoResetEvent m_doneEvent;
    // 0 to 100.
    std::atomic<int> m_percent { 0 };
    // Set by the check thread when the download stalled; ends the transfer as failed.
    std::atomic<int> m_abortRequest { 0 };
    // The dialog's stop request (Cancel), honoured like the abort request.
    const std::atomic<int>& m_stopRequest;

private:
    const QString m_url;
    const QString m_localPath;
    const DownloadOptions m_options;
    std::atomic<HRESULT> m_result { -1 }; // a failure until the download says otherwise
};

// The download's progress callback for one job.
class StatusCallBack : public IDownloadCallback
{
public:
    explicit StatusCallBack(DownloadJob& job)
        : m_job(job)
    {
    }

    // E_ABORT once the job's abort request or the stop request is set. Otherwise, with a known
    // total, percent := progress / total * 100 truncated and kept within 0 to 100 whatever the
    // server announces; then the progress event is set.
    HRESULT OnProgress(qint64 progress, qint64 progressMax) override;
    bool AbortRequested() const override;

private:
    DownloadJob& m_job;
};

// The download thread's routine: downloads the job's URL to its local path through a
// StatusCallBack, stores the result and sets the done event.
void DownloadThread(DownloadJob* job);
