/*
 * Implements the self-resetting event and the download thread's side of a DownloadJob. The thread
 * runs DownloadToFile through a StatusCallBack, which stores a percent and sets the progress event
 * on each report and answers abort polls from the job's abort flag or the shared stop flag. The
 * result is stored before the done event is set, so a waiter woken by done reads the final result.
 */
#include "update/DownloadJob.h"

#include <algorithm>

void AutoResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_one();
}

bool AutoResetEvent::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate also sees a Set made before the wait began, so that signal is not lost.
    if (!m_cv.wait_for(lock, timeout, [this] { return m_signalled; }))
        return false;
    m_signalled = false;
    return true;
}

bool AutoResetEvent::TryWait()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool was = m_signalled;
    m_signalled = false;
    return was;
}

DownloadJob::DownloadJob(
    QString url, QString localPath, const std::atomic<int>& stopRequest, const DownloadOptions& options)
    : m_stopRequest(stopRequest)
    , m_url(std::move(url))
    , m_localPath(std::move(localPath))
    , m_options(options)
{
}

HRESULT StatusCallBack::OnProgress(qint64 progress, qint64 progressMax)
{
    if (AbortRequested())
        return E_ABORT;
    if (progressMax > 0) {
        const double percent = double(progress) / double(progressMax) * 100.0;
        m_job.m_percent.store(static_cast<int>(std::clamp(percent, 0.0, 100.0)));
    }
    m_job.m_progressEvent.Set();
    return S_OK;
}

bool StatusCallBack::AbortRequested() const
{
    return m_job.m_abortRequest.load() != 0 || m_job.m_stopRequest.load() != 0;
}

void DownloadThread(DownloadJob* job)
{
    StatusCallBack callback(*job);
    job->SetResult(DownloadToFile(job->GetUrl(), job->GetLocalPath(), callback, job->Options()));
    job->m_doneEvent.Set();
}
