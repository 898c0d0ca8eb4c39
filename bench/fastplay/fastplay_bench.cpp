// Fast native play on 1080p recordings, against a bare GStreamer pipeline at the same rate in the
// same run:
//   MP4  H.264, a keyframe every 30 frames, B-frames (videogen, or the file given as argument 1)
//   AVI  MJPEG (videogen; every frame a key frame)
// For each rate from -32x to +32x both play from the start (forward) or the end (backward) while
// the frame on show is read (its barcode) at every 40 ms tick. A tick counts when it shows a new
// frame that is due: one it did not show at the tick before, within one tick's worth of frames
// of where the run's constant lag puts it. Goal: >= 95% of ticks at +-2x..+-32x.
// Also printed: the time from the command (rate and run) to the first new frame on show (goal
// for backward play: within 100 ms) and the seek the graph chose (accurate or key units).

#include "FrameBarcode.h"
#include "common/BarePipeline.h"
#include "common/BenchApplication.h"
#include "common/BenchVideo.h"
#include "common/Figures.h"
#include "common/PlayerOwner.h"

#include "platform/Message.h"
#include "platform/media/KeyframeProbe.h"
#include "platform/media/SeekChoice.h"
#include "platform/media/VideoRenderer.h"
#include "playback/GraphPlayer.h"

#include <gst/video/video.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace platform::media;

namespace
{

constexpr int kFrames = 1500; // 60 s at 25 fps
constexpr double kFrameMs = 40.0;
constexpr double kTickMs = 40.0;
constexpr double kRunMs = 3000.0; // longest run per rate

VideoRenderer* Renderer(CGraphPlayer& player)
{
    return dynamic_cast<VideoRenderer*>(player.GetWindowlessControl());
}

int ShownByPlayer(CGraphPlayer& player)
{
    QImage image;
    if (!player.GetWindowlessControl() || player.GetWindowlessControl()->GetCurrentImage(&image) != S_OK)
        return -1;
    return videogen::ReadBarcode(
        image.width(), image.height(), [&](int x, int y) { return qGray(image.pixel(x, y)); });
}

int ShownByBare(BarePipeline& bare)
{
    GstSample* sample = bare.LastSample();
    if (!sample)
        return -1;
    int index = -1;
    GstVideoInfo info;
    GstVideoFrame frame;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        && gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        const auto* data = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        index = videogen::ReadBarcode(
            GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame), [&](int x, int y) {
                const uchar* p = data + y * stride + x * 4; // B G R x
                return qGray(p[2], p[1], p[0]);
            });
        gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
    return index;
}

struct Tick {
    double ms = 0; // since the command
    int shown = -1;
};

struct Score {
    double share = 0; // of ticks showing a new frame that is due, in %
    int ticks = 0;
    double startMs = -1; // command to the first new frame
};

// Scores a run that started at frame `from` at `rate`.
Score ScoreRun(const std::vector<Tick>& ticks, double rate, int from, double startMs)
{
    Score score;
    score.startMs = startMs;
    const double perTick = std::fabs(rate) * kTickMs / kFrameMs; // frames a tick moves on
    std::vector<double> lags;
    for (const Tick& t : ticks)
        if (t.shown >= 0)
            lags.push_back(from + rate * t.ms / kFrameMs - t.shown);
    const double lag = Median(lags);
    int previous = -2;
    int good = 0;
    for (const Tick& t : ticks) {
        const double due = from + rate * t.ms / kFrameMs - lag;
        const bool fresh = t.shown >= 0 && t.shown != previous;
        if (fresh && std::fabs(t.shown - due) <= perTick + 1.0)
            ++good;
        previous = t.shown;
    }
    score.ticks = static_cast<int>(ticks.size());
    score.share = ticks.empty() ? 0 : 100.0 * good / static_cast<double>(ticks.size());
    return score;
}

// How long a run at rate lasts: the ticks until the due frame leaves the file, at most kRunMs.
double RunLength(double rate, int from)
{
    const double frames = rate > 0 ? kFrames - 1 - from : from;
    return std::min(kRunMs, (frames - std::fabs(rate) * 2) * kFrameMs / std::fabs(rate));
}

// Samples `shown` every tick from the command until `length` ms have passed; waits for the
// first new frame (polled every millisecond) to time the start.
template <typename Shown, typename Drawn>
std::vector<Tick> Sample(const QElapsedTimer& since, double length, Shown shown, Drawn drawn, double* startMs)
{
    std::vector<Tick> ticks;
    const long long before = drawn();
    *startMs = -1;
    double next = kTickMs;
    while (Ms(since) < length) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (*startMs < 0 && drawn() > before)
            *startMs = Ms(since);
        if (Ms(since) >= next) {
            ticks.push_back({ Ms(since), shown() });
            next += kTickMs;
        } else {
            QThread::usleep(500);
        }
    }
    return ticks;
}

struct RunResult {
    Score score;
};

RunResult RunOurs(const QString& path, double rate)
{
    RunResult result;
    PlayerOwner owner;
    owner.resize(960, 540);
    if (owner.player.OpenMedia(path) != S_OK || FAILED(owner.player.Pause())
        || owner.player.WaitUntilSettled(10000) != S_OK)
        return result;
    const int from = rate > 0 ? 0 : kFrames - 1;
    owner.player.SeekToFrame(from);
    owner.player.WaitUntilSettled(10000);
    VideoRenderer* renderer = Renderer(owner.player);
    QElapsedTimer since;
    since.start();
    // The command as the video view gives it: the rate, then run.
    owner.player.SetRate(rate);
    owner.player.Run();
    double startMs = -1;
    const auto ticks = Sample(
        since, RunLength(rate, from), [&] { return ShownByPlayer(owner.player); },
        [&] { return renderer ? renderer->GetFramesDrawn() : 0; }, &startMs);
    owner.player.Pause();
    result.score = ScoreRun(ticks, rate, from, startMs);
    return result;
}

RunResult RunBare(const std::string& path, double rate)
{
    RunResult result;
    BarePipeline::Options options = BarePipeline::PlayerLike();
    options.keepLast = true;
    BarePipeline bare(path, options);
    if (!bare.OpenToFirstFrame())
        return result;
    const int from = rate > 0 ? 0 : kFrames - 1;
    bare.SeekAndWait(static_cast<gint64>((from + 0.5) * kFrameMs * 1e6));
    QElapsedTimer since;
    since.start();
    bare.StartSeek(static_cast<gint64>((from + 0.5) * kFrameMs * 1e6), rate);
    bare.Play();
    double startMs = -1;
    const auto ticks = Sample(
        since, RunLength(rate, from), [&] { return ShownByBare(bare); }, [&] { return bare.FramesSeen(); },
        &startMs);
    result.score = ScoreRun(ticks, rate, from, startMs);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    const QString folder = QStringLiteral(QUORVEL_BENCH_DIR);
    const QString videogen = QStringLiteral(QUORVEL_VIDEOGEN);
    QString mp4 = argc > 1 ? QString::fromLocal8Bit(argv[1])
                           : MakeBenchVideo(videogen, folder, QStringLiteral("fastplay-1080p.mp4"), kFrames,
                               QStringLiteral("mp4"));
    const QString avi = MakeBenchVideo(
        videogen, folder, QStringLiteral("fastplay-1080p.avi"), kFrames, QStringLiteral("avi"));
    if (mp4.isEmpty() || avi.isEmpty()) {
        std::fprintf(stderr, "fastplay_bench: cannot make the test videos\n");
        return 1;
    }
    std::printf("tick %.0f ms; a tick counts when it shows a new frame within one tick's frames of the due"
                " frame (after the run's median lag); runs of at most %.0f s\n",
        kTickMs, kRunMs / 1000);
    const double rates[] = { 2, 4, 8, 16, 32, -1, -2, -4, -8, -16, -32 };
    struct File {
        const char* name;
        QString path;
    };
    for (const File& file : { File { "MP4 1080p H.264", mp4 }, File { "AVI 1080p MJPEG", avi } }) {
        const std::string native = QFile::encodeName(file.path).toStdString();
        // Warm the file cache and the plugins for both sides.
        {
            BarePipeline warm(native);
            warm.OpenToFirstFrame();
            PlayerOwner owner;
            owner.player.OpenMedia(file.path);
            owner.player.Pause();
            owner.player.WaitUntilSettled(10000);
        }
        const LONGLONG keyframes = KeyframeProbe::Measure(file.path, 2000);
        std::printf("\n%s: %s (key frames %.2f s apart)\n", file.name, native.c_str(), keyframes / 1e7);
        std::printf("  rate | seek     | player: new frame due  ticks  start ms | bare: new frame due  ticks"
                    "  start ms | ratio\n");
        for (const double rate : rates) {
            // Each side goes first in turn, so that neither profits from the other's cache.
            RunResult ours;
            RunResult bare;
            if (rate > 0) {
                ours = RunOurs(file.path, rate);
                bare = RunBare(native, rate);
            } else {
                bare = RunBare(native, rate);
                ours = RunOurs(file.path, rate);
            }
            const bool keyUnits
                = SeekChoice::ForRate(rate, static_cast<LONGLONG>(kFrameMs * 1e4), keyframes).mode
                == SeekChoice::Mode::KeyUnits;
            std::printf("%+5.0fx | %-8s | %20.1f%%  %5d  %8.0f | %18.1f%%  %5d  %8.0f | %5.2f\n", rate,
                keyUnits ? "key" : "accurate", ours.score.share, ours.score.ticks, ours.score.startMs,
                bare.score.share, bare.score.ticks, bare.score.startMs,
                bare.score.share > 0 ? ours.score.share / bare.score.share : 0.0);
            std::fflush(stdout);
        }
    }
    return 0;
}
