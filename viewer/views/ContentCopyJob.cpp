#include "views/ContentCopyJob.h"

#include "platform/media/WorkerThreads.h"
#include "views/ContentFileCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

using platform::media::WorkerStop;
using platform::media::WorkerThreads;

namespace
{

// How often a worker waiting for the user looks whether the program is ending.
constexpr std::chrono::milliseconds kStopPoll { 20 };

// Hands work to the user-interface thread's event loop. Once the application is gone (the
// program's end) nothing is handed back and the work is dropped unrun.
void Hand(std::function<void()> work)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

qint64 FileSize(const QString& path)
{
    return path.isEmpty() ? 0 : std::max<qint64>(0, QFileInfo(path).size());
}

// The folder exists afterwards, made now or there before.
bool MakeFolder(const QString& folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat st {
    };
    return ::mkdir(encoded.constData(), 0777) == 0
        || (errno == EEXIST && ::stat(encoded.constData(), &st) == 0 && S_ISDIR(st.st_mode));
}

} // namespace

// What the job and its worker share: the job's stop, and the worker's wait for a failure to be
// told.
struct ContentCopyJob::Shared {
    std::atomic<bool> stop { false };
    std::mutex mutex;
    std::condition_variable changed;
    bool told = false; // guarded by mutex

    void Stop()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
    }
    void Told()
    {
        {
            std::lock_guard lock(mutex);
            told = true;
        }
        changed.notify_all();
    }
    // True once the failure has been told; false when the copy is stopped first.
    bool WaitUntilTold(const WorkerStop& owner)
    {
        std::unique_lock lock(mutex);
        while (!told) {
            if (stop || owner.Requested())
                return false;
            changed.wait_for(lock, kStopPoll);
        }
        told = false;
        return true;
    }
};

// How far the copy is: the bytes of the files done (each counted at the size it had at the
// start, whether it was copied or not) and of the file under way, against all of them.
class ContentCopyJob::Tally
{
public:
    Tally(qint64 total, std::function<void(int)> report)
        : m_total(total)
        , m_report(std::move(report))
    {
    }
    void Begin(qint64 expected)
    {
        m_expected = expected;
        m_inFile = 0;
    }
    void Copied(qint64 bytes)
    {
        m_inFile += bytes;
        Report(m_total > 0 ? static_cast<int>((m_done + std::min(m_inFile, m_expected)) * 100 / m_total) : 0);
    }
    void End()
    {
        m_done += m_expected;
        Begin(0);
        Copied(0);
    }
    // A file that is not copied at all.
    void Skip(qint64 expected)
    {
        Begin(expected);
        End();
    }
    void Report(int percent)
    {
        percent = std::min(percent, 100);
        if (percent <= m_reported)
            return;
        m_reported = percent;
        m_report(percent);
    }

private:
    qint64 m_total;
    std::function<void(int)> m_report;
    qint64 m_done = 0;
    qint64 m_expected = 0;
    qint64 m_inFile = 0;
    int m_reported = 0;
};

ContentCopyJob::ContentCopyJob()
    : m_token(std::make_shared<ContentCopyJob*>(this))
{
}

ContentCopyJob::~ContentCopyJob()
{
    Stop();
}

void ContentCopyJob::Stop()
{
    if (m_shared)
        m_shared->Stop();
    m_shared.reset();
    m_token = std::make_shared<ContentCopyJob*>(this);
    m_running = false;
}

bool ContentCopyJob::Start(const QString& folder, std::vector<Recording> recordings, Events events)
{
    if (m_running)
        return false;
    // A token of its own for each copy: nothing of an earlier one can reach this one.
    m_token = std::make_shared<ContentCopyJob*>(this);
    m_events = std::move(events);
    auto shared = std::make_shared<Shared>();
    const std::weak_ptr<ContentCopyJob*> token = m_token;
    const bool started = WorkerThreads::Instance().Start(
        [folder, recordings = std::move(recordings), token, shared](
            const WorkerStop& owner) { Run(folder, recordings, token, shared, owner); });
    if (!started)
        return false;
    m_shared = std::move(shared);
    m_running = true;
    return true;
}

void ContentCopyJob::Run(const QString& folder, const std::vector<Recording>& recordings,
    const std::weak_ptr<ContentCopyJob*>& token, const std::shared_ptr<Shared>& shared,
    const WorkerStop& owner)
{
    const auto stopped = [&shared, &owner] { return shared->stop.load() || owner.Requested(); };

    struct Sizes {
        qint64 media = 0;
        qint64 data = 0;
    };
    std::vector<Sizes> sizes;
    qint64 total = 0;
    for (const Recording& recording : recordings) {
        sizes.push_back({ FileSize(recording.mediaPath), FileSize(recording.dataPath) });
        total += sizes.back().media + sizes.back().data;
    }
    Tally tally(total, [token](int percent) {
        Hand([token, percent] {
            if (const std::shared_ptr<ContentCopyJob*> alive = token.lock()) {
                if (const auto progress = (*alive)->m_events.progress)
                    progress(percent);
            }
        });
    });
    ContentFileCopy::CopyMonitor monitor;
    monitor.copied = [&tally](qint64 bytes) { tally.Copied(bytes); };
    monitor.stopRequested = stopped;
    // Copies from into folder under its own name, which must be a plain file name.
    const auto copyInto = [&monitor](const QString& from, const QDir& folder) {
        const QString name = QFileInfo(from).fileName();
        return ContentFileCopy::IsPlainFileName(name)
            && ContentFileCopy::CopyNoReplace(from, folder.filePath(name), nullptr, &monitor);
    };

    // Lets the worker go on once the failure it goes with has been told, or dropped unrun.
    struct TellGuard {
        std::shared_ptr<Shared> shared;
        explicit TellGuard(std::shared_ptr<Shared> s)
            : shared(std::move(s))
        {
        }
        TellGuard(const TellGuard&) = delete;
        TellGuard& operator=(const TellGuard&) = delete;
        ~TellGuard() { shared->Told(); }
    };
    bool allCopied = true;
    // Tells the list that a file failed and waits until the user has been told; false when the
    // copy is stopped meanwhile.
    const auto tell = [&](Failure failure, const QString& path) {
        allCopied = false;
        auto guard = std::make_shared<TellGuard>(shared);
        Hand([token, failure, path, guard]() mutable {
            if (const std::shared_ptr<ContentCopyJob*> alive = token.lock()) {
                if (const auto failed = (*alive)->m_events.failed)
                    failed(failure, path);
            }
            guard.reset();
        });
        guard.reset();
        return shared->WaitUntilTold(owner);
    };

    const QDir target(folder);
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        if (stopped())
            return;
        const Recording& recording = recordings[i];
        tally.Begin(sizes[i].media);
        const bool mediaCopied = copyInto(recording.mediaPath, target);
        if (stopped())
            return;
        tally.End();
        if (!mediaCopied) {
            tally.Skip(sizes[i].data);
            if (!tell(Failure::Media, recording.mediaPath))
                return;
            continue;
        }
        if (recording.dataPath.isEmpty())
            continue;
        const QString dataFolder = target.filePath(QStringLiteral("data"));
        if (!MakeFolder(dataFolder)) {
            tally.Skip(sizes[i].data);
            if (!tell(Failure::DataFolder, dataFolder))
                return;
            continue;
        }
        tally.Begin(sizes[i].data);
        const bool dataCopied = copyInto(recording.dataPath, QDir(dataFolder));
        if (stopped())
            return;
        tally.End();
        if (!dataCopied && !tell(Failure::Data, recording.dataPath))
            return;
    }
    tally.Report(100);
    Hand([token, allCopied] {
        const std::shared_ptr<ContentCopyJob*> alive = token.lock();
        if (!alive)
            return;
        ContentCopyJob* job = *alive;
        job->m_running = false;
        job->m_shared.reset();
        if (const auto finished = job->m_events.finished)
            finished(allCopied);
    });
}
