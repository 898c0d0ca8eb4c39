#pragma once
// Takes the thumbnails of a list of videos on a small pool of worker threads, in front of a
// cache, and hands each picture to the user-interface thread as it arrives (ThumbnailReady).
// The user-interface thread never decodes and never waits for a worker, except when the loader
// itself goes (it then waits for the grabs under way, each of which has its own time limit).
//
// A new Start() drops the batch before it: its queued grabs never run and its late results are
// not reported.

#include "views/ThumbnailCache.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

// What a grabber gives back: the picture (null on failure), and whether that answer holds until
// the file changes (a grab that ran out of time is not remembered).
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
    // Takes the picture of one file; runs on worker threads.
    using Grabber = std::function<ThumbnailGrab(const QString& path)>;

    // The system's grabber: the first frame through GStreamer, 32 x 32, within timeoutMs.
    static Grabber DefaultGrabber(int timeoutMs = 10000);
    // One cache for the whole program, so that every list of the same card reuses it.
    static std::shared_ptr<ThumbnailCache> SharedCache();

    explicit ThumbnailLoader(Grabber grabber = DefaultGrabber(),
        std::shared_ptr<ThumbnailCache> cache = SharedCache(), QObject* parent = nullptr);
    ~ThumbnailLoader() override;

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
    ThumbnailCache& Cache() { return *m_cache; }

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

    void Drain();
    void Deliver(std::uint64_t batch, int row, const QImage& image);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<ThumbnailCache> m_cache;
    QThreadPool m_pool;
    std::uint64_t m_batch = 0;
    int m_pending = 0;
    std::deque<Result> m_waiting; // taken from the workers, not handed over yet
    bool m_drainScheduled = false;
};
