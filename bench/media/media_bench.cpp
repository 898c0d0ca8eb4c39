// Media benchmark: the graph player against a bare GStreamer pipeline on the same 1080p H.264
// file in the same run.
//   open   open to the first frame on show          goal: ratio <= 1.3
//   step   one-frame step back (mid group of pictures) goal: ratio <= 1.0
//   reverse 1x reverse play from the end             goal: >= 95% of the frames shown
//   memory  resident memory after 100 open/play/seek/release cycles of a 720p file against after
//           one                                      goal: within a few MB
// `media_bench --memory` runs only the memory figure.

#include "common/BarePipeline.h"
#include "common/BenchApplication.h"
#include "common/Figures.h"
#include "common/OpenToFirstFrame.h"
#include "common/PlayerOwner.h"

#include "platform/Message.h"
#include "platform/media/VideoRenderer.h"
#include "playback/GraphPlayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

using namespace platform::media;

namespace
{

constexpr int kFrames = 150;
constexpr LONGLONG kFrameTime = 400000; // 25 fps

QString MakeVideo(const QString& size = QStringLiteral("1920x1080"), int frames = kFrames)
{
    const QString dir = QStringLiteral(QUORVEL_BENCH_DIR);
    const QString path = dir + QStringLiteral("/bench-%1-%2.mp4").arg(size).arg(frames);
    if (QFileInfo::exists(path))
        return path;
    QProcess gen;
    gen.start(QStringLiteral(QUORVEL_VIDEOGEN),
        { QStringLiteral("--out"), path, QStringLiteral("--container"), QStringLiteral("mp4"),
            QStringLiteral("--size"), size, QStringLiteral("--frames"), QString::number(frames),
            QStringLiteral("--fps"), QStringLiteral("25") });
    if (!gen.waitForFinished(300000) || gen.exitCode() != 0)
        return {};
    return path;
}

// Resident memory of this process in MB (VmRSS).
double ResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

long long FramesDrawn(CGraphPlayer& player)
{
    auto* renderer = dynamic_cast<VideoRenderer*>(player.GetWindowlessControl());
    return renderer ? renderer->GetFramesDrawn() : -1;
}

bool OpenPlayer(PlayerOwner& owner, const QString& path)
{
    if (owner.player.OpenMedia(path) != S_OK || FAILED(owner.player.Pause()))
        return false;
    return owner.player.WaitUntilSettled(10000) == S_OK && FramesDrawn(owner.player) > 0;
}

// One life of a player as a user gives it: open to the first frame, seek, play a few frames,
// release.
bool OpenPlaySeekRelease(const QString& path)
{
    PlayerOwner owner;
    if (!OpenPlayer(owner, path))
        return false;
    owner.player.SeekToFrame(40);
    owner.player.WaitUntilSettled(10000);
    const long long before = FramesDrawn(owner.player);
    owner.player.Run();
    QElapsedTimer t;
    t.start();
    QTimer tick; // wakes the wait below while frames arrive
    tick.start(5);
    while (FramesDrawn(owner.player) < before + 5 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    owner.player.ReleaseGraph();
    return true;
}

// Resident memory after 100 open/release cycles against after one: a graph that keeps anything
// after its release shows here as growth per cycle. glibc keeps what the streaming threads freed
// in per-thread arenas (up to eight per core) instead of returning it, which shows as growth too
// until every arena exists; the second figure is taken after handing that back (malloc_trim), so
// it counts only memory still in use.
int MemoryFigure()
{
    const QString path = MakeVideo(QStringLiteral("1280x720"), 75);
    if (path.isEmpty()) {
        std::fprintf(stderr, "media_bench: cannot make the 720p video\n");
        return 1;
    }
    if (!OpenPlaySeekRelease(path))
        return 1;
    const double afterOne = ResidentMb();
    malloc_trim(0);
    const double afterOneTrimmed = ResidentMb();
    for (int cycle = 2; cycle <= 100; ++cycle)
        if (!OpenPlaySeekRelease(path))
            return 1;
    const double afterHundred = ResidentMb();
    malloc_trim(0);
    const double afterHundredTrimmed = ResidentMb();
    std::printf("memory: resident after 1 open/release cycle %.1f MB, after 100 %.1f MB: %+.1f MB"
                " (%+.3f MB per cycle; goal < 10 MB with nothing set in the environment) [1280x720 H.264"
                " + AAC]\n",
        afterOne, afterHundred, afterHundred - afterOne, (afterHundred - afterOne) / 99);
    std::printf("memory in use (freed heap returned): after 1 cycle %.1f MB, after 100 %.1f MB: %+.1f MB"
                " (goal: within a few MB)\n",
        afterOneTrimmed, afterHundredTrimmed, afterHundredTrimmed - afterOneTrimmed);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    const bool memoryOnly = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
    if (memoryOnly)
        return MemoryFigure();
    const QString path = MakeVideo();
    if (path.isEmpty()) {
        std::fprintf(stderr, "media_bench: cannot make the test video\n");
        return 1;
    }
    const std::string nativePath = QFile::encodeName(path).toStdString();
    std::printf("file: %s (1920x1080 H.264 + AAC, %d frames, 25 fps, keyframe every 30)\n",
        nativePath.c_str(), kFrames);

    // Warm the file cache and the plugin registry for both.
    {
        BarePipeline warm(nativePath);
        warm.OpenToFirstFrame();
        PlayerOwner owner;
        OpenPlayer(owner, path);
    }

    // --- open to first frame ---
    OpenFigures open;
    if (!MeasureOpenToFirstFrame(path, 10, OpenPlayer, &open))
        return 1;
    const double openRatio = open.player / open.bare;
    std::printf("open to first frame: player %.1f ms, bare pipeline %.1f ms, ratio %.2f (goal <= 1.3)\n",
        open.player, open.bare, openRatio);

    // --- one-frame step back ---
    PlayerOwner owner;
    BarePipeline bare(nativePath);
    if (!OpenPlayer(owner, path) || !bare.OpenToFirstFrame())
        return 1;
    const int first = 119; // steps back through most of a group of pictures and across a keyframe
    const int steps = 40;
    double oursStep = 0;
    double bareStep = 0;
    for (int round = 0; round < 2; ++round) {
        owner.player.SeekToFrame(first);
        owner.player.WaitUntilSettled(10000);
        bare.SeekAndWait(first * kFrameTime * 100 + kFrameTime * 50);
        for (int i = 1; i <= steps; ++i) {
            const int frame = first - i;
            // Alternate who goes first so that neither profits from the other's cache.
            for (int who = 0; who < 2; ++who) {
                const bool oursNow = ((i + round + who) % 2) == 0;
                QElapsedTimer t;
                t.start();
                if (oursNow) {
                    owner.player.SeekToFrame(frame);
                    owner.player.WaitUntilSettled(10000);
                    oursStep += Ms(t);
                } else {
                    bare.SeekAndWait(frame * kFrameTime * 100 + kFrameTime * 50);
                    bareStep += Ms(t);
                }
            }
        }
    }
    LONGLONG shown = -1;
    owner.player.GetCurrentFrame(&shown);
    const double stepRatio = oursStep / bareStep;
    std::printf(
        "one-frame step back: player %.2f ms, bare pipeline %.2f ms per step, ratio %.2f (goal <= 1.0)"
        " [ends on frame %lld]\n",
        oursStep / (2 * steps), bareStep / (2 * steps), stepRatio, static_cast<long long>(shown));

    // --- 1x reverse from the end ---
    // Reverse play is bound by decoding speed, so a busy machine shows in it: three rounds, each
    // side going first in turn, and the median of each side.
    const int last = kFrames - 1;
    const double expected = last + 1;
    std::vector<double> oursShown;
    std::vector<double> bareShown;
    for (int round = 0; round < 3; ++round) {
        for (int who = 0; who < 2; ++who) {
            if ((round + who) % 2 == 0) {
                PlayerOwner reverse;
                if (!OpenPlayer(reverse, path))
                    return 1;
                reverse.player.SeekToFrame(last);
                reverse.player.WaitUntilSettled(10000);
                reverse.player.SetRate(-1.0);
                reverse.player.WaitUntilSettled(10000);
                const long long before = FramesDrawn(reverse.player);
                QElapsedTimer t;
                t.start();
                reverse.player.Run();
                QTimer limit; // wakes the wait below at the latest after 30 s
                limit.start(30000);
                while (!reverse.complete && t.elapsed() < 30000)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                oursShown.push_back(static_cast<double>(FramesDrawn(reverse.player) - before));
                std::printf("  reverse round %d: player shows %.0f frames in %.2f s%s\n", round,
                    oursShown.back(), Ms(t) / 1000, reverse.complete ? "" : " (no end)");
            } else {
                BarePipeline reverse(nativePath);
                if (!reverse.OpenToFirstFrame())
                    return 1;
                reverse.SeekAndWait(last * kFrameTime * 100 + kFrameTime * 50, -1.0);
                const long long before = reverse.FramesSeen();
                QElapsedTimer t;
                t.start();
                const bool ended = reverse.PlayUntilEnd(30000);
                bareShown.push_back(static_cast<double>(reverse.FramesSeen() - before));
                std::printf("  reverse round %d: bare pipeline shows %.0f frames in %.2f s%s\n", round,
                    bareShown.back(), Ms(t) / 1000, ended ? "" : " (no end)");
            }
        }
    }
    const double ours = Median(oursShown);
    const double ref = Median(bareShown);
    std::printf("1x reverse: player shows %.0f of %d frames (%.1f%%), bare pipeline %.0f (%.1f%%), ratio %.2f"
                " (goal >= 95%% shown)\n",
        ours, last + 1, 100.0 * ours / expected, ref, 100.0 * ref / expected, ref > 0 ? ours / ref : 0.0);
    return MemoryFigure();
}
