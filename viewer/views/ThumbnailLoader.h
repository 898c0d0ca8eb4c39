#pragma once
// Takes the thumbnails of a list of videos on a few workers of the media layer's thread owner, in
// front of a cache, and hands each picture to the user-interface thread as it arrives
// (ThumbnailReady). The user-interface thread never decodes and never waits for a worker: not
// even when the loader goes, since every grab hears both the owner's stop (the program's end) and
// the loader's own (a new batch, the loader gone) and ends soon after, and the owner joins the
// workers.
//
// A new Start() drops the batch before it: its queued grabs never run, the grabs under way stop,
// and its late results are not reported.

#include "views/ThumbnailCache.h"

#include <QImage>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace platform::media
{
class WorkerStop;
class WorkerThreads;
}

// What a grabber gives back: the picture (null on failure), and whether that answer holds until
// the file changes (a grab that ran out of time, or was stopped, is not remembered).
struct ThumbnailGrab {
    ThumbnailGrab(QImage picture = QImage(), bool lasting = true)
        : image(std::move(picture))
        , final(lasting)
    {
    }
    QImage image;
    bool final;
};

class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    // Takes the picture of one file; runs on worker threads. stopped() turns true when nobody
    // wants the picture any more: a grab that takes a while looks at it and ends early.
    using Stopped = std::function<bool()>;
    using StoppableGrabber = std::function<ThumbnailGrab(const QString& path, const Stopped& stopped)>;
    // A grabber that does not look (a quick one).
    using Grabber = std::function<ThumbnailGrab(const QString& path)>;

    // The system's grabber: the first frame through GStreamer, 32 x 32, within timeoutMs.
    static StoppableGrabber DefaultGrabber(int timeoutMs = 10000);
    // One cache for the whole program, so that every list of the same card reuses it.
    static std::shared_ptr<ThumbnailCache> SharedCache();

    // owner: the thread owner whose workers grab (the media layer's one, unless a test brings
    // its own; it must outlive the loader's workers).
    explicit ThumbnailLoader(StoppableGrabber grabber = DefaultGrabber(),
        std::shared_ptr<ThumbnailCache> cache = SharedCache(), QObject* parent = nullptr,
        platform::media::WorkerThreads* owner = nullptr);
    explicit ThumbnailLoader(Grabber grabber, std::shared_ptr<ThumbnailCache> cache = SharedCache(),
        QObject* parent = nullptr, platform::media::WorkerThreads* owner = nullptr);
    // Drops the batch, stops the grabs under way and returns: nothing is waited for.
    ~ThumbnailLoader() override;

    // At most this many grabs at once.
    void SetMaxThreads(int threads);
    int MaxThreads() const;

    // Starts taking the thumbnails of paths; row i of the results is paths[i].
    void Start(const QStringList& paths);
    // Drops the current batch.
    void Cancel();

    // Rows of the current batch not reported yet.
    int Pending() const { return m_pending; }
    // Grabs actually run (cache misses) since the loader was made.
    int DecodeCount() const;
    // Workers taking thumbnails for this loader now.
    int Working() const;
    ThumbnailCache& Cache();

Q_SIGNALS:
    // image is null when the file gave no picture.
    void ThumbnailReady(int row, const QImage& image);
    // Every row of the batch has been reported.
    void Finished();

private:
    struct Result {
        std::uint64_t batch;
        int row;
        QImage image;
    };
    struct Shared;
    // The longest the user-interface thread spends handing pictures over in one go.
    static constexpr int kSliceMs = 8;

    // A worker: takes the queued thumbnails one after another until none is left or the loader
    // is gone.
    static void TakeThumbnails(
        const std::shared_ptr<Shared>& shared, const platform::media::WorkerStop& stop);
    void Drain();
    void Deliver(std::uint64_t batch, int row, const QImage& image);

    std::shared_ptr<Shared> m_shared;
    std::uint64_t m_batch = 0;
    int m_pending = 0;
    std::deque<Result> m_waiting; // taken from the workers, not handed over yet
    bool m_drainScheduled = false;
};
