// The thumbnail workers and their cache, and the GStreamer grab behind them.

#include "views/ThumbnailLoader.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/WorkerThreads.h"
#include "platform/media/tests/TestVideos.h"
#include "views/ThumbnailCache.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace
{

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

TEST(ThumbnailGrabTest, FirstFrameScaledOrNullForFilesWithoutPicture)
{
    QTemporaryDir dir;
    const struct {
        quorvel_test::VideoSpec spec;
        bool picture;
    } cases[] = {
        { { QStringLiteral("avi"), QStringLiteral("25"), 10 }, true },
        { { QStringLiteral("mp4"), QStringLiteral("29.97"), 10, 640, 360 }, true },
        { { QStringLiteral("avi"), QStringLiteral("25"), 10, 320, 240, false }, true }, // no audio
        { { QStringLiteral("avi"), QStringLiteral("25"), 10, 320, 240, true, false }, false }, // audio only
        { [] {
             quorvel_test::VideoSpec s;
             s.randomBytes = 20000;
             return s;
         }(),
            false },
    };
    for (const auto& c : cases) {
        const QString path = quorvel_test::TestVideo(c.spec);
        ASSERT_FALSE(path.isEmpty());
        platform::media::FrameGrabOptions options;
        options.timeoutMs = 120000; // other test binaries may keep every core busy
        platform::media::FrameGrabStatus status;
        const QImage image = platform::media::GrabFirstFrame(path, options, &status);
        EXPECT_EQ(!image.isNull(), c.picture) << path.toStdString();
        EXPECT_EQ(status,
            c.picture ? platform::media::FrameGrabStatus::Ok : platform::media::FrameGrabStatus::NoPicture);
        if (c.picture) {
            EXPECT_EQ(image.size(), QSize(32, 32));
            // Frame 0's barcode is dark with light bars: not one flat colour.
            int lo = 255, hi = 0;
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    lo = std::min(lo, qGray(image.pixel(x, y)));
                    hi = std::max(hi, qGray(image.pixel(x, y)));
                }
            }
            EXPECT_GT(hi - lo, 40) << path.toStdString();
        }
    }
    EXPECT_TRUE(platform::media::GrabFirstFrame(dir.filePath(QStringLiteral("missing.avi"))).isNull());

    // Taken large enough to read the barcode: it is frame 0, in either container.
    for (const char* container : { "avi", "mp4" }) {
        const QString path
            = quorvel_test::TestVideo({ QString::fromLatin1(container), QStringLiteral("25"), 40 });
        platform::media::FrameGrabOptions options;
        options.size = QSize(320, 240);
        options.timeoutMs = 120000;
        EXPECT_EQ(quorvel_test::ReadFrameIndex(platform::media::GrabFirstFrame(path, options)), 0)
            << container;
    }
    EXPECT_TRUE(platform::media::GrabFirstFrame(WriteFile(dir, QStringLiteral("empty.avi"), {})).isNull());
}

// The list's grabber ends at once, with no picture, when nobody wants it any more.
TEST(ThumbnailGrabTest, TheDefaultGrabberHearsThatNobodyWantsThePicture)
{
    const QString path = quorvel_test::TestVideo({ QStringLiteral("mp4"), QStringLiteral("25"), 10 });
    ASSERT_FALSE(path.isEmpty());
    const ThumbnailLoader::StoppableGrabber grab = ThumbnailLoader::DefaultGrabber(120000);
    EXPECT_EQ(grab(path, [] { return false; }).image.size(), QSize(32, 32));
    int asked = 0;
    EXPECT_TRUE(grab(path, [&asked] { return ++asked > 0; }).image.isNull());
    EXPECT_GT(asked, 0);
}

TEST(ThumbnailCacheTest, KeyedByPathSizeAndModificationTime)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("a.avi"), "12345");
    ThumbnailKey key;
    ASSERT_TRUE(ThumbnailKey::Of(path, &key));
    ThumbnailCache cache;
    QImage red(32, 32, QImage::Format_RGB888);
    red.fill(Qt::red);
    cache.Insert(key, red);
    QImage found;
    ASSERT_TRUE(cache.Find(key, &found));
    EXPECT_EQ(found, red);

    // Rewritten in place with the same size but a new time: not the same picture any more.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    f.close();
    ThumbnailKey touched;
    ASSERT_TRUE(ThumbnailKey::Of(path, &touched));
    EXPECT_FALSE(cache.Find(touched, nullptr));
    // Grown: neither.
    WriteFile(dir, QStringLiteral("a.avi"), "1234567");
    ThumbnailKey grown;
    ASSERT_TRUE(ThumbnailKey::Of(path, &grown));
    EXPECT_FALSE(cache.Find(grown, nullptr));
    // A failed grab is remembered as a null picture.
    cache.Insert(grown, QImage());
    ASSERT_TRUE(cache.Find(grown, &found));
    EXPECT_TRUE(found.isNull());
    EXPECT_FALSE(ThumbnailKey::Of(dir.filePath(QStringLiteral("gone.avi")), &key));
}

TEST(ThumbnailLoaderTest, EveryRowReportedOnceAndCachedForTheNextBatch)
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 40; ++i)
        paths << WriteFile(dir, QStringLiteral("v%1.avi").arg(i), QByteArray::number(i));
    paths << dir.filePath(QStringLiteral("missing.avi"));
    std::atomic<int> calls { 0 };
    ThumbnailLoader loader(
        [&](const QString& path) {
            ++calls;
            if (path.endsWith(QLatin1String("v7.avi")))
                return QImage();
            QImage image(32, 32, QImage::Format_RGB888);
            image.fill(QColor(path.size() % 256, 0, 0));
            return image;
        },
        std::make_shared<ThumbnailCache>());
    loader.SetMaxThreads(4);

    std::map<int, QImage> rows;
    QObject::connect(&loader, &ThumbnailLoader::ThumbnailReady, [&](int row, const QImage& image) {
        EXPECT_EQ(rows.count(row), 0u) << row;
        rows[row] = image;
    });
    QSignalSpy finished(&loader, &ThumbnailLoader::Finished);
    loader.Start(paths);
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_EQ(rows.size(), 41u);
    EXPECT_TRUE(rows[7].isNull());
    EXPECT_TRUE(rows[40].isNull()); // gone before its turn: no picture, no grab
    EXPECT_FALSE(rows[8].isNull());
    EXPECT_EQ(calls.load(), 40);
    EXPECT_EQ(loader.DecodeCount(), 40);

    rows.clear();
    loader.Start(paths);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(rows.size(), 41u);
    EXPECT_EQ(calls.load(), 40); // nothing decoded again, failures included
}

TEST(ThumbnailLoaderTest, AGrabThatRanOutOfTimeIsTriedAgain)
{
    QTemporaryDir dir;
    const QStringList paths { WriteFile(dir, QStringLiteral("slow.avi"), "x") };
    std::atomic<int> calls { 0 };
    ThumbnailLoader loader(
        [&](const QString&) {
            if (++calls == 1)
                return ThumbnailGrab(QImage(), false);
            QImage image(32, 32, QImage::Format_RGB888);
            image.fill(Qt::green);
            return ThumbnailGrab(image);
        },
        std::make_shared<ThumbnailCache>());
    QImage last;
    QObject::connect(
        &loader, &ThumbnailLoader::ThumbnailReady, [&](int, const QImage& image) { last = image; });
    QSignalSpy finished(&loader, &ThumbnailLoader::Finished);
    loader.Start(paths);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(last.isNull());
    loader.Start(paths);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_FALSE(last.isNull());
    loader.Start(paths);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(calls.load(), 2); // the picture is remembered
}

TEST(ThumbnailLoaderTest, ANewBatchDropsTheOldOne)
{
    QTemporaryDir dir;
    QStringList first;
    QStringList second;
    for (int i = 0; i < 30; ++i) {
        first << WriteFile(dir, QStringLiteral("a%1.avi").arg(i), "a");
        second << WriteFile(dir, QStringLiteral("b%1.avi").arg(i), "b");
    }
    ThumbnailLoader loader(
        [](const QString& path) {
            QImage image(32, 32, QImage::Format_RGB888);
            image.fill(path.contains(QLatin1String("/a")) ? Qt::red : Qt::blue);
            return image;
        },
        std::make_shared<ThumbnailCache>());
    loader.SetMaxThreads(2);
    int reds = 0;
    int blues = 0;
    QObject::connect(&loader, &ThumbnailLoader::ThumbnailReady,
        [&](int, const QImage& image) { (image.pixelColor(0, 0) == QColor(Qt::red) ? reds : blues)++; });
    QSignalSpy finished(&loader, &ThumbnailLoader::Finished);
    loader.Start(first);
    loader.Start(second); // before the event loop ran: nothing of the first may arrive
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(reds, 0);
    EXPECT_EQ(blues, 30);
    EXPECT_EQ(finished.count(), 1);
}

TEST(ThumbnailLoaderTest, LoaderGoesWhileWorkersRun)
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 200; ++i)
        paths << WriteFile(dir, QStringLiteral("v%1.avi").arg(i), "v");
    std::atomic<int> started { 0 };
    {
        ThumbnailLoader loader(
            [&](const QString&) {
                ++started;
                QThread::msleep(20); // a grab that takes a while, not a wait for an event
                return QImage(32, 32, QImage::Format_RGB888);
            },
            std::make_shared<ThumbnailCache>());
        loader.SetMaxThreads(2);
        loader.Start(paths);
        QTRY_VERIFY_WITH_TIMEOUT(started.load() >= 1, 10000);
    }
    // Queued results of the gone loader are dropped with it.
    QCoreApplication::processEvents();
    EXPECT_LT(started.load(), 200);
    // The grabs under way end by themselves, with nobody waiting for them.
    EXPECT_TRUE(platform::media::WorkerThreads::Instance().JoinAll(std::chrono::seconds(30)));
}

} // namespace

namespace
{

// A grab that takes until it is told to stop (at most a minute): what the loader's workers do
// with a file that reads slowly. Counts the grabs started and those that heard their stop.
struct GrabsUntilStopped {
    std::atomic<int> started { 0 };
    std::atomic<int> heardStop { 0 };
    ThumbnailLoader::StoppableGrabber Grabber()
    {
        return [this](const QString&, const ThumbnailLoader::Stopped& stopped) {
            ++started;
            QElapsedTimer t;
            t.start();
            while (!stopped() && t.elapsed() < 60000)
                QThread::msleep(2); // a grab at work, looking at its stop between reads
            if (stopped())
                ++heardStop;
            return ThumbnailGrab(QImage(), true);
        };
    }
};

QStringList Files(const QTemporaryDir& dir, const QString& prefix, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << WriteFile(dir, QStringLiteral("%1%2.avi").arg(prefix).arg(i), "v");
    return paths;
}

} // namespace

// The program's end: the owner's shutdown stops every grab under way and joins the workers within
// its bound; a stopped grab is not remembered as the file's answer.
TEST(ThumbnailLoaderTest, GrabsStopAtTheOwnersShutdown)
{
    QTemporaryDir dir;
    platform::media::WorkerThreads owner;
    GrabsUntilStopped grabs;
    auto cache = std::make_shared<ThumbnailCache>();
    ThumbnailLoader loader(grabs.Grabber(), cache, nullptr, &owner);
    loader.SetMaxThreads(3);
    int reported = 0;
    QObject::connect(
        &loader, &ThumbnailLoader::ThumbnailReady, [&reported](int, const QImage&) { ++reported; });
    loader.Start(Files(dir, QStringLiteral("v"), 8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grabs.started.load() == 3; }, 30000));
    EXPECT_EQ(loader.Working(), 3);
    EXPECT_TRUE(owner.Shutdown(std::chrono::seconds(20), 0));
    EXPECT_EQ(owner.Running(), 0);
    EXPECT_EQ(grabs.heardStop.load(), 3);
    EXPECT_EQ(grabs.started.load(), 3); // no grab after the stop
    EXPECT_EQ(loader.Working(), 0);
    EXPECT_EQ(cache->Count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(reported, 0);
}

// A loader that goes returns at once, even while a grab does not hear its stop; grabs that do
// hear it end, and a new batch stops the grabs of the one before it, which then report nothing
// and are not remembered.
TEST(ThumbnailLoaderTest, ALoaderThatGoesOrANewBatchStopsTheGrabsUnderWay)
{
    QTemporaryDir dir;
    platform::media::WorkerThreads owner;
    {
        // A grab that hears nothing until the test lets it go.
        std::mutex mutex;
        std::condition_variable changed;
        bool release = false;
        std::atomic<int> started { 0 };
        auto loader = std::make_unique<ThumbnailLoader>(ThumbnailLoader::Grabber([&](const QString&) {
            ++started;
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
            return ThumbnailGrab();
        }),
            std::make_shared<ThumbnailCache>(), nullptr, &owner);
        loader->SetMaxThreads(2);
        loader->Start(Files(dir, QStringLiteral("h"), 6));
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load() == 2; }, 30000));
        loader.reset();
        // Back while both grabs are still caught: nothing waited for them.
        EXPECT_EQ(owner.Running(), 2);
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        changed.notify_all();
        EXPECT_TRUE(owner.JoinAll(std::chrono::seconds(30)));
        EXPECT_EQ(started.load(), 2); // the rest of the batch went with the loader
    }
    {
        GrabsUntilStopped grabs;
        auto loader = std::make_unique<ThumbnailLoader>(
            grabs.Grabber(), std::make_shared<ThumbnailCache>(), nullptr, &owner);
        loader->SetMaxThreads(2);
        loader->Start(Files(dir, QStringLiteral("g"), 6));
        ASSERT_TRUE(QTest::qWaitFor([&] { return grabs.started.load() == 2; }, 30000));
        loader.reset();
        EXPECT_TRUE(owner.JoinAll(std::chrono::seconds(30)));
        EXPECT_EQ(grabs.heardStop.load(), 2);
    }
    {
        // The first batch's grabs wait for their stop; the second batch's files answer at once.
        GrabsUntilStopped slow;
        const ThumbnailLoader::StoppableGrabber slowGrab = slow.Grabber();
        auto cache = std::make_shared<ThumbnailCache>();
        ThumbnailLoader loader(
            [&](const QString& path, const ThumbnailLoader::Stopped& stopped) {
                if (QFileInfo(path).fileName().startsWith(QLatin1Char('a')))
                    return slowGrab(path, stopped);
                QImage image(32, 32, QImage::Format_RGB888);
                image.fill(Qt::blue);
                return ThumbnailGrab(image);
            },
            cache, nullptr, &owner);
        loader.SetMaxThreads(2);
        std::map<int, QImage> rows;
        QObject::connect(&loader, &ThumbnailLoader::ThumbnailReady,
            [&rows](int row, const QImage& image) { rows[row] = image; });
        QSignalSpy finished(&loader, &ThumbnailLoader::Finished);
        loader.Start(Files(dir, QStringLiteral("a"), 6));
        ASSERT_TRUE(QTest::qWaitFor([&] { return slow.started.load() == 2; }, 30000));
        loader.Start(Files(dir, QStringLiteral("b"), 5));
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_EQ(rows.size(), 5u);
        for (const auto& [row, image] : rows)
            EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue)) << row;
        EXPECT_TRUE(owner.JoinAll(std::chrono::seconds(30)));
        EXPECT_EQ(slow.heardStop.load(), 2);
        EXPECT_EQ(slow.started.load(), 2);
        EXPECT_EQ(cache->Count(), 5); // only the second batch's pictures
    }
}
