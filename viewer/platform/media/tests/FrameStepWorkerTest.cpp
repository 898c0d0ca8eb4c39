// The stepping worker against videos made by tools/videogen, read back by barcode: every r-th
// frame forward, backward across groups of pictures, the bounds of the file, broken and missing
// files, a Take that never waits on the decoding thread, and closing while it decodes or while its
// file does not answer.

#include "platform/media/FrameStepWorker.h"
#include "platform/media/WorkerThreads.h"
#include "platform/media/tests/DamagedAvi.h"
#include "platform/media/tests/TestVideos.h"
#include "testing/FileGate.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using platform::media::FrameStepWorker;
using platform::media::WorkerThreads;
using quorvel_test::ReadFrameIndex;
using quorvel_test::TestVideo;
using quorvel_test::VideoSpec;
using Status = FrameStepWorker::TakeStatus;

namespace
{

constexpr LONGLONG kFrameTime25 = 400000;

VideoSpec Mp4(int frames)
{
    VideoSpec spec;
    spec.container = QStringLiteral("mp4");
    spec.frames = frames;
    return spec;
}

VideoSpec Avi(int frames)
{
    VideoSpec spec;
    spec.frames = frames;
    return spec;
}

// Asks for the frame until the worker answers with anything but Pending (the bound only keeps a
// broken worker from hanging the test).
Status WaitForFrame(FrameStepWorker& worker, LONGLONG frame, QImage* image = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const Status status = worker.Take(frame, image);
        if (status != Status::Pending || std::chrono::steady_clock::now() > deadline)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The frames a stepping view asks for: from `from` at `rate` while they stay within the file.
std::vector<LONGLONG> Sequence(LONGLONG from, double rate, LONGLONG frames)
{
    std::vector<LONGLONG> out;
    for (LONGLONG f = from; f > 0 || (f == 0 && out.empty()); f = static_cast<LONGLONG>(f + rate)) {
        if (f >= frames)
            break;
        out.push_back(f);
        if (f + rate <= 0)
            break;
    }
    return out;
}

// Steps through the sequence as the view does (aim, then take) and returns the barcodes read.
std::vector<int> StepThrough(FrameStepWorker& worker, const std::vector<LONGLONG>& frames, double rate)
{
    std::vector<int> shown;
    for (LONGLONG f : frames) {
        worker.Aim(f, rate);
        QImage image;
        const Status status = WaitForFrame(worker, f, &image);
        shown.push_back(status == Status::Ready ? ReadFrameIndex(image) : -100 - static_cast<int>(status));
    }
    return shown;
}

std::vector<int> AsInts(const std::vector<LONGLONG>& frames)
{
    return std::vector<int>(frames.begin(), frames.end());
}

} // namespace

// A keyframe every 60 frames.
VideoSpec LongGroups(int bframes)
{
    return quorvel_test::H264AviSpec(120, 60, bframes, false);
}

struct StepCase {
    const char* name;
    VideoSpec spec;
    LONGLONG from;
    double rate;
};

TEST(FrameStepWorker, StepsShowTheFramesDueInBothDirections)
{
    const StepCase cases[] = {
        // H.264 with a keyframe every 30 frames and B-frames.
        { "mp4 4x", Mp4(100), 3, 4.0 },
        { "mp4 32x", Mp4(100), 0, 32.0 },
        { "mp4 1x", Mp4(100), 52, 1.0 },
        { "mp4 -1x across two keyframes", Mp4(100), 70, -1.0 },
        { "mp4 -4x", Mp4(100), 97, -4.0 },
        { "mp4 -32x", Mp4(100), 99, -32.0 },
        // H.264 in AVI with groups of pictures longer than the worker's first guess at their
        // length, with and without B-frames: the first frame asked for lies deep in a group.
        { "avi long groups 1x", LongGroups(0), 33, 1.0 },
        { "avi long groups with B-frames 1x", LongGroups(2), 33, 1.0 },
        { "avi long groups with B-frames -1x", LongGroups(2), 90, -1.0 },
        // MJPEG: every frame is a keyframe.
        { "avi 2x", Avi(40), 1, 2.0 },
        { "avi -1x", Avi(40), 25, -1.0 },
        { "avi -8x", Avi(40), 39, -8.0 },
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TestVideo(c.spec);
        ASSERT_FALSE(path.isEmpty());
        FrameStepWorker worker;
        worker.Open(path, kFrameTime25);
        std::vector<LONGLONG> frames = Sequence(c.from, c.rate, c.spec.frames);
        if (c.rate == -1.0)
            frames.resize(std::min<size_t>(frames.size(), 50)); // 70 down to 21
        ASSERT_GE(frames.size(), 3u);
        EXPECT_EQ(StepThrough(worker, frames, c.rate), AsInts(frames));
    }
}

TEST(FrameStepWorker, FramesComeAtTheSizeAskedFor)
{
    const QString path = TestVideo(Mp4(40));
    ASSERT_FALSE(path.isEmpty());
    FrameStepWorker::Options options;
    options.frameSize = QSize(160, 90);
    FrameStepWorker worker;
    worker.Open(path, kFrameTime25, options);
    worker.Aim(5, 2.0);
    QImage image;
    ASSERT_EQ(WaitForFrame(worker, 5, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(160, 90));
    EXPECT_EQ(ReadFrameIndex(image), 5);
    // A new size applies to frames decoded from then on; a frame is never made larger.
    worker.SetFrameSize(QSize(640, 480));
    worker.Aim(31, 2.0);
    ASSERT_EQ(WaitForFrame(worker, 31, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(320, 240));
    EXPECT_EQ(ReadFrameIndex(image), 31);
}

TEST(FrameStepWorker, FindsTheKeyframeInterval)
{
    const struct {
        const char* name;
        VideoSpec spec;
        int interval;
    } cases[] = { { "mp4", Mp4(100), 30 }, { "avi", Avi(20), 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TestVideo(c.spec);
        ASSERT_FALSE(path.isEmpty());
        FrameStepWorker worker;
        EXPECT_EQ(worker.KeyframeInterval(), 0);
        worker.Open(path, kFrameTime25);
        EXPECT_EQ(worker.KeyframeInterval(), 0);
        // Far enough on to have met three keyframes.
        const LONGLONG last = c.spec.frames - 1;
        worker.Aim(last, 1.0);
        ASSERT_EQ(WaitForFrame(worker, last), Status::Ready);
        worker.Aim(0, 1.0);
        ASSERT_EQ(WaitForFrame(worker, 0), Status::Ready);
        worker.Aim(65 % c.spec.frames, 1.0);
        ASSERT_EQ(WaitForFrame(worker, 65 % c.spec.frames), Status::Ready);
        EXPECT_EQ(worker.KeyframeInterval(), c.interval);
    }
}

TEST(FrameStepWorker, BoundsOfTheFile)
{
    const QString path = TestVideo(Mp4(100));
    ASSERT_FALSE(path.isEmpty());
    FrameStepWorker worker;
    EXPECT_EQ(worker.Take(0, nullptr), Status::Failed); // nothing open
    worker.Open(path, kFrameTime25);
    EXPECT_TRUE(worker.IsOpen());
    EXPECT_EQ(worker.Path(), path);
    EXPECT_EQ(worker.Take(-1, nullptr), Status::Failed);

    QImage image;
    // The last frame is there; the frame count and beyond are not.
    worker.Aim(99, 4.0);
    ASSERT_EQ(WaitForFrame(worker, 99, &image), Status::Ready);
    EXPECT_EQ(ReadFrameIndex(image), 99);
    worker.Aim(100, 4.0);
    EXPECT_EQ(WaitForFrame(worker, 100), Status::Failed);
    worker.Aim(150, -4.0);
    EXPECT_EQ(WaitForFrame(worker, 150), Status::Failed);
    // A jump elsewhere, and a turn of direction, still work afterwards.
    worker.Aim(0, 2.0);
    ASSERT_EQ(WaitForFrame(worker, 0, &image), Status::Ready);
    EXPECT_EQ(ReadFrameIndex(image), 0);
    worker.Aim(45, -2.0);
    ASSERT_EQ(WaitForFrame(worker, 45, &image), Status::Ready);
    EXPECT_EQ(ReadFrameIndex(image), 45);
    worker.Aim(43, -2.0);
    ASSERT_EQ(WaitForFrame(worker, 43, &image), Status::Ready);
    EXPECT_EQ(ReadFrameIndex(image), 43);
}

TEST(FrameStepWorker, BrokenOrMissingFilesFail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VideoSpec junk;
    junk.randomBytes = 64 * 1024;
    VideoSpec soundOnly = Avi(20);
    soundOnly.video = false;
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        { "random bytes", TestVideo(junk) },
        { "no such file", dir.filePath(QStringLiteral("gone.mp4")) },
        { "empty path", QString() },
        { "sound only", TestVideo(soundOnly) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameStepWorker worker;
        worker.Open(c.path, kFrameTime25);
        worker.Aim(3, 1.0);
        EXPECT_EQ(WaitForFrame(worker, 3), Status::Failed);
        // It stays failed, and closing it still works.
        worker.Aim(4, 1.0);
        EXPECT_EQ(worker.Take(4, nullptr), Status::Failed);
        worker.Close();
        EXPECT_FALSE(worker.IsOpen());
    }
}

TEST(FrameStepWorker, ACutFileGivesItsFramesThenFails)
{
    // The index in front claims 75 frames; about half are there.
    VideoSpec spec = Mp4(75);
    spec.truncate = 0.5;
    const QString path = TestVideo(spec);
    ASSERT_FALSE(path.isEmpty());
    FrameStepWorker worker;
    worker.Open(path, kFrameTime25);
    QImage image;
    worker.Aim(2, 1.0);
    ASSERT_EQ(WaitForFrame(worker, 2, &image), Status::Ready);
    EXPECT_EQ(ReadFrameIndex(image), 2);
    worker.Aim(72, -1.0);
    EXPECT_EQ(WaitForFrame(worker, 72), Status::Failed);
}

TEST(FrameStepWorker, TakeAndAimNeverWaitForTheDecoder)
{
    const QString path = TestVideo(Mp4(60));
    ASSERT_FALSE(path.isEmpty());
    FrameStepWorker worker;
    worker.Open(path, kFrameTime25);

    // The worker thread is held inside its work, right before a decoded frame goes to the cache.
    std::promise<LONGLONG> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first { true };
    std::atomic<bool> heldTooLong { false };
    worker.SetFrameHook([&](LONGLONG frame) {
        if (!first.exchange(false))
            return;
        entered.set_value(frame);
        // Only a call of the test that waits on the worker keeps it here this long.
        if (released.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            heldTooLong = true;
    });
    worker.Aim(10, 1.0);
    std::future<LONGLONG> inside = entered.get_future();
    ASSERT_EQ(inside.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(inside.get(), 10);

    // Meanwhile every call of the user-interface side answers at once.
    EXPECT_EQ(worker.Take(10, nullptr), Status::Pending);
    worker.Aim(11, 1.0);
    EXPECT_EQ(worker.Take(11, nullptr), Status::Pending);
    EXPECT_EQ(worker.Take(-5, nullptr), Status::Failed);
    worker.KeyframeInterval();
    worker.SetFrameSize(QSize(64, 48));
    EXPECT_FALSE(heldTooLong);
    release.set_value();

    QImage image;
    ASSERT_EQ(WaitForFrame(worker, 11, &image), Status::Ready);
    EXPECT_EQ(ReadFrameIndex(image), 11);
    EXPECT_FALSE(heldTooLong);
}

TEST(FrameStepWorker, ClosesWhileDecoding)
{
    VideoSpec spec = Mp4(100);
    spec.width = 640;
    spec.height = 480;
    const QString path = TestVideo(spec);
    ASSERT_FALSE(path.isEmpty());
    for (const double rate : { -1.0, 4.0, 32.0 }) {
        SCOPED_TRACE(rate);
        FrameStepWorker worker;
        worker.Open(path, kFrameTime25);
        worker.Aim(rate < 0 ? 95 : 5, rate);
        // Decoding is under way (or the pipeline still starting): closing ends it.
        worker.Close();
        EXPECT_FALSE(worker.IsOpen());
        EXPECT_EQ(worker.Take(95, nullptr), Status::Failed);
        // The same worker opens again afterwards.
        worker.Open(path, kFrameTime25);
        worker.Aim(7, 1.0);
        QImage image;
        ASSERT_EQ(WaitForFrame(worker, 7, &image), Status::Ready);
        EXPECT_EQ(ReadFrameIndex(image), 7);
    }
    // And the destructor closes a worker in the middle of a group.
    auto worker = std::make_unique<FrameStepWorker>();
    worker->Open(path, kFrameTime25);
    worker->Aim(60, -1.0);
    std::this_thread::yield();
    worker.reset();
}

// A worker whose file stops answering (a card pulled, a read caught in a broken file) does not hold
// the view that closes it: Close comes back while the read still waits, the worker owner still
// counts the thread, and joins it once the file answers.
TEST(FrameStepWorker, ClosingDoesNotWaitForAFileThatDoesNotAnswer)
{
    const QString path = TestVideo(Mp4(100));
    ASSERT_FALSE(path.isEmpty());
    // The threads of the tests before have all been joined: what runs from here is this worker's.
    ASSERT_TRUE(WorkerThreads::Instance().JoinAll(std::chrono::seconds(60)));
    quorvel_test::FileGate gate(std::chrono::seconds(120));
    gate.Close();
    gate.Reach(true);
    FrameStepWorker worker;
    worker.Open(path, kFrameTime25);
    worker.Aim(5, 1.0);
    ASSERT_TRUE(gate.WaitForReads(1));
    EXPECT_EQ(WorkerThreads::Instance().Running(), 1);
    worker.Close();
    // Back while the read was still held: nothing waited for the gate.
    EXPECT_FALSE(worker.IsOpen());
    EXPECT_EQ(gate.TimedOut(), 0);
    EXPECT_GE(gate.ReadsWaiting(), 1);
    EXPECT_EQ(WorkerThreads::Instance().Running(), 1);
    gate.Open();
    EXPECT_TRUE(WorkerThreads::Instance().JoinAll(std::chrono::seconds(60)));
    EXPECT_EQ(gate.TimedOut(), 0);
}

TEST(FrameStepWorker, TheFrameOnShowIsAtHandAtTheVideosSize)
{
    const struct {
        const char* name;
        VideoSpec spec;
        QSize frameSize;
        LONGLONG from;
        double rate;
    } cases[] = {
        { "mp4 smaller, 4x", Mp4(100), QSize(160, 90), 3, 4.0 },
        { "mp4 smaller, -1x", Mp4(100), QSize(160, 90), 64, -1.0 },
        { "avi at its size, 2x", Avi(40), QSize(), 1, 2.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = TestVideo(c.spec);
        ASSERT_FALSE(path.isEmpty());
        FrameStepWorker::Options options;
        options.frameSize = c.frameSize;
        FrameStepWorker worker;
        worker.Open(path, kFrameTime25, options);
        QImage original;
        EXPECT_FALSE(worker.TakeOriginal(c.from, &original)); // nothing handed out yet
        LONGLONG previous = -1;
        for (LONGLONG f = c.from, n = 0; n < 4; f = static_cast<LONGLONG>(f + c.rate), ++n) {
            worker.Aim(f, c.rate);
            QImage image;
            ASSERT_EQ(WaitForFrame(worker, f, &image), Status::Ready);
            // The view moves on at once; the frame it shows stays at hand.
            worker.Aim(static_cast<LONGLONG>(f + c.rate), c.rate);
            ASSERT_TRUE(worker.TakeOriginal(f, &original));
            EXPECT_EQ(original.size(), QSize(320, 240));
            EXPECT_EQ(ReadFrameIndex(original), f);
            if (!c.frameSize.isEmpty()) {
                EXPECT_EQ(image.size(), c.frameSize);
            }
            if (previous >= 0) {
                EXPECT_FALSE(worker.TakeOriginal(previous, &original));
            }
            previous = f;
        }
        worker.Close();
        EXPECT_FALSE(worker.TakeOriginal(previous, &original));
    }
}
