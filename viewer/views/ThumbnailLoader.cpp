#include "views/ThumbnailLoader.h"

#include "platform/media/FrameGrabber.h"
#include "platform/media/WorkerThreads.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

using platform::media::WorkerStop;
using platform::media::WorkerThreads;

// What the workers share with the loader; outlives the loader while a worker still holds it.
struct ThumbnailLoader::Shared {
    struct Job {
        std::uint64_t batch;
        int row;
        QString path;
    };

    StoppableGrabber grabber;
    std::shared_ptr<ThumbnailCache> cache;
    WorkerThreads* owner = nullptr;
    // The batch wanted now: a grab of another one stops.
    std::atomic<std::uint64_t> batch { 0 };
    std::atomic<int> decodes { 0 };
    std::mutex mutex;
    ThumbnailLoader* receiver = nullptr; // null once the loader is gone
    std::deque<Job> queue;
    int maxWorkers = 2;
    int working = 0;
    // Results waiting for the user-interface thread, and whether it was told about them.
    std::vector<Result> ready;
    bool drainPosted = false;
};

namespace
{

// Grabs yield to the user-interface thread when the cores are busy.
constexpr int kWorkerNice = 5;

} // namespace

// A few of these run side by side.
void ThumbnailLoader::TakeThumbnails(const std::shared_ptr<Shared>& shared, const WorkerStop& stop)
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNice);
    for (;;) {
        Shared::Job job;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->queue.empty() || !shared->receiver || stop.Requested()) {
                --shared->working;
                return;
            }
            job = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        if (shared->batch.load() != job.batch)
            continue; // a newer batch replaced this one
        const auto stopped = [&stop, &shared, batch = job.batch] {
            return stop.Requested() || shared->batch.load() != batch;
        };
        QImage image;
        ThumbnailKey key;
        if (ThumbnailKey::Of(job.path, &key) && !shared->cache->Find(key, &image)) {
            ++shared->decodes;
            const ThumbnailGrab grab = shared->grabber ? shared->grabber(job.path, stopped) : ThumbnailGrab();
            image = grab.image;
            // A grab that was stopped says nothing about the file.
            if (grab.final && !stopped())
                shared->cache->Insert(key, image);
        }
        if (stopped())
            continue;
        // One posted call picks up every result that came in meanwhile: a thousand pictures
        // arriving together must not become a thousand events in a row.
        std::lock_guard lock(shared->mutex);
        shared->ready.push_back({ job.batch, job.row, image });
        if (shared->drainPosted || !shared->receiver)
            continue;
        shared->drainPosted = true;
        // Posted under the lock: the loader cannot go between the check and the post, and a
        // posted call dies with the loader if it goes first.
        ThumbnailLoader* receiver = shared->receiver;
        QMetaObject::invokeMethod(
            receiver, [receiver] { receiver->Drain(); }, Qt::QueuedConnection);
    }
}

ThumbnailLoader::StoppableGrabber ThumbnailLoader::DefaultGrabber(int timeoutMs)
{
    return [timeoutMs](const QString& path, const Stopped& stopped) {
        platform::media::FrameGrabOptions options;
        options.timeoutMs = timeoutMs;
        options.interrupted = stopped;
        platform::media::FrameGrabStatus status;
        QImage image = platform::media::GrabFirstFrame(path, options, &status);
        return ThumbnailGrab(std::move(image), status != platform::media::FrameGrabStatus::TimedOut);
    };
}

std::shared_ptr<ThumbnailCache> ThumbnailLoader::SharedCache()
{
    static const auto cache = std::make_shared<ThumbnailCache>();
    return cache;
}

ThumbnailLoader::ThumbnailLoader(
    Grabber grabber, std::shared_ptr<ThumbnailCache> cache, QObject* parent, WorkerThreads* owner)
    : ThumbnailLoader(
        StoppableGrabber(grabber ? [grabber](const QString& path, const Stopped&) { return grabber(path); }
                                 : StoppableGrabber()),
        std::move(cache), parent, owner)
{
}

ThumbnailLoader::ThumbnailLoader(
    StoppableGrabber grabber, std::shared_ptr<ThumbnailCache> cache, QObject* parent, WorkerThreads* owner)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->grabber = std::move(grabber);
    m_shared->cache = cache ? std::move(cache) : std::make_shared<ThumbnailCache>();
    m_shared->owner = owner ? owner : &WorkerThreads::Instance();
    m_shared->receiver = this;
    // Each grab decodes on one thread, so one worker per core keeps the cores busy; one core is
    // left to the user-interface thread.
    m_shared->maxWorkers = std::clamp(QThread::idealThreadCount() - 1, 2, 8);
}

ThumbnailLoader::~ThumbnailLoader()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
    m_shared->queue.clear();
    ++m_shared->batch;
}

void ThumbnailLoader::SetMaxThreads(int threads)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->maxWorkers = std::max(1, threads);
}

int ThumbnailLoader::MaxThreads() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->maxWorkers;
}

ThumbnailCache& ThumbnailLoader::Cache()
{
    return *m_shared->cache;
}

int ThumbnailLoader::DecodeCount() const
{
    return m_shared->decodes.load();
}

int ThumbnailLoader::Working() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->working;
}

void ThumbnailLoader::Cancel()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->queue.clear();
        m_batch = ++m_shared->batch;
    }
    m_pending = 0;
    m_waiting.clear();
}

void ThumbnailLoader::Start(const QStringList& paths)
{
    Cancel();
    const std::uint64_t batch = m_batch;
    m_pending = static_cast<int>(paths.size());
    if (paths.isEmpty()) {
        Q_EMIT Finished();
        return;
    }
    std::lock_guard lock(m_shared->mutex);
    for (int row = 0; row < paths.size(); ++row)
        m_shared->queue.push_back({ batch, row, paths.at(row) });
    // Workers still busy with the batch before stop soon and go on with this one.
    const int wanted = std::min(m_shared->maxWorkers, static_cast<int>(paths.size()));
    while (m_shared->working < wanted) {
        const std::shared_ptr<Shared> shared = m_shared;
        // Refused only at the program's end, when no picture is wanted any more.
        if (!m_shared->owner->Start([shared](const WorkerStop& stop) { TakeThumbnails(shared, stop); }))
            break;
        ++m_shared->working;
    }
}

void ThumbnailLoader::Drain()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->drainPosted = false;
        for (Result& result : m_shared->ready)
            m_waiting.push_back(std::move(result));
        m_shared->ready.clear();
    }
    // Hand the pictures over in slices, so that painting and input get their turn in between.
    QElapsedTimer slice;
    slice.start();
    while (!m_waiting.empty() && slice.elapsed() < kSliceMs) {
        const Result result = std::move(m_waiting.front());
        m_waiting.pop_front();
        Deliver(result.batch, result.row, result.image);
    }
    if (!m_waiting.empty() && !m_drainScheduled) {
        m_drainScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_drainScheduled = false;
            Drain();
        });
    }
}

void ThumbnailLoader::Deliver(std::uint64_t batch, int row, const QImage& image)
{
    if (batch != m_batch || m_pending <= 0)
        return;
    --m_pending;
    Q_EMIT ThumbnailReady(row, image);
    if (m_pending == 0)
        Q_EMIT Finished();
}
