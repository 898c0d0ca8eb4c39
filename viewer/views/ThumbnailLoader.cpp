#include "views/ThumbnailLoader.h"

#include "platform/media/FrameGrabber.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QRunnable>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

// What the workers share with the loader; outlives the loader while a worker still holds it.
struct ThumbnailLoader::Shared {
    Grabber grabber;
    std::atomic<std::uint64_t> batch { 0 };
    std::atomic<int> decodes { 0 };
    std::mutex mutex;
    ThumbnailLoader* receiver = nullptr; // null once the loader is gone
    // Results waiting for the user-interface thread, and whether it was told about them.
    std::vector<Result> ready;
    bool drainPosted = false;
};

namespace
{

constexpr int kWorkerNice = 5;

class GrabTask : public QRunnable
{
public:
    using Deliver = std::function<void(const QImage&)>;

    GrabTask(std::shared_ptr<void> keepAlive, const std::atomic<std::uint64_t>& current, std::uint64_t batch,
        QString path, std::shared_ptr<ThumbnailCache> cache, ThumbnailLoader::Grabber grab,
        std::atomic<int>& decodes, Deliver deliver)
        : m_keepAlive(std::move(keepAlive))
        , m_current(current)
        , m_batch(batch)
        , m_path(std::move(path))
        , m_cache(std::move(cache))
        , m_grab(std::move(grab))
        , m_decodes(decodes)
        , m_deliver(std::move(deliver))
    {
    }

    void run() override
    {
        // Grabs yield to the user-interface thread when the cores are busy; the decoder threads a
        // grab starts inherit this.
        static thread_local const bool lowered
            = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNice) == 0;
        (void)lowered;
        if (m_current.load() != m_batch)
            return; // a newer fill replaced this one
        QImage image;
        ThumbnailKey key;
        if (ThumbnailKey::Of(m_path, &key)) {
            if (!m_cache->Find(key, &image)) {
                ++m_decodes;
                const ThumbnailGrab grab = m_grab ? m_grab(m_path) : ThumbnailGrab();
                image = grab.image;
                if (grab.final)
                    m_cache->Insert(key, image);
            }
        }
        m_deliver(image);
    }

private:
    std::shared_ptr<void> m_keepAlive;
    const std::atomic<std::uint64_t>& m_current;
    std::uint64_t m_batch;
    QString m_path;
    std::shared_ptr<ThumbnailCache> m_cache;
    ThumbnailLoader::Grabber m_grab;
    std::atomic<int>& m_decodes;
    Deliver m_deliver;
};

} // namespace

ThumbnailLoader::Grabber ThumbnailLoader::DefaultGrabber(int timeoutMs)
{
    return [timeoutMs](const QString& path) {
        platform::media::FrameGrabOptions options;
        options.timeoutMs = timeoutMs;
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

ThumbnailLoader::ThumbnailLoader(Grabber grabber, std::shared_ptr<ThumbnailCache> cache, QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
    , m_cache(cache ? std::move(cache) : std::make_shared<ThumbnailCache>())
{
    m_shared->grabber = std::move(grabber);
    m_shared->receiver = this;
    // Each grab decodes on one thread, so one worker per core keeps the cores busy; one core is
    // left to the user-interface thread.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 2, 8));
    m_pool.setExpiryTimeout(2000);
}

ThumbnailLoader::~ThumbnailLoader()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->receiver = nullptr;
    }
    ++m_shared->batch;
    m_pool.clear();
    m_pool.waitForDone();
}

void ThumbnailLoader::SetMaxThreads(int threads)
{
    m_pool.setMaxThreadCount(std::max(1, threads));
}

int ThumbnailLoader::MaxThreads() const
{
    return m_pool.maxThreadCount();
}

int ThumbnailLoader::DecodeCount() const
{
    return m_shared->decodes.load();
}

void ThumbnailLoader::Cancel()
{
    m_batch = ++m_shared->batch;
    m_pool.clear();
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
    const std::weak_ptr<Shared> weak = m_shared;
    for (int row = 0; row < paths.size(); ++row) {
        auto deliver = [weak, batch, row](const QImage& image) {
            const std::shared_ptr<Shared> shared = weak.lock();
            if (!shared)
                return;
            // One posted call picks up every result that came in meanwhile: a thousand pictures
            // arriving together must not become a thousand events in a row.
            std::lock_guard lock(shared->mutex);
            shared->ready.push_back({ batch, row, image });
            if (shared->drainPosted || !shared->receiver)
                return;
            shared->drainPosted = true;
            // Posted under the lock: the loader cannot go between the check and the post, and a
            // posted call dies with the loader if it goes first.
            ThumbnailLoader* receiver = shared->receiver;
            QMetaObject::invokeMethod(
                receiver, [receiver] { receiver->Drain(); }, Qt::QueuedConnection);
        };
        auto* task = new GrabTask(m_shared, m_shared->batch, batch, paths.at(row), m_cache, m_shared->grabber,
            m_shared->decodes, std::move(deliver));
        task->setAutoDelete(true);
        m_pool.start(task);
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
