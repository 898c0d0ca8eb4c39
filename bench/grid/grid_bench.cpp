// Grid benchmark on a 1080p H.264 recording with sound (and the grid command on a 4K one):
//   command the 25-pane grid command from the single layout, with its progress popup, while a
//           2 ms heartbeat timer runs on the user-interface thread: the longest gap between two
//           beats (goal < 250 ms at 1080p, < 500 ms at 4K), and the time until every pane shows
//           its frame against 25 bare GStreamer pipelines prerolled in parallel
//                                                                          goal: ratio <= 1.5
//   step    one step of a 25-pane grid (every pane one frame on, until every pane shows its
//           frame) against 25 bare GStreamer accurate seeks started together and waited for
//           together                                                      goal: ratio <= 1.2
//   memory  peak resident memory of a process holding the video view with 25 panes open
//                                                                          goal: < 1 GB
//           (printed beside the peak of a process with 25 bare pipelines doing the same seeks)
// The memory is measured in a child process of its own, so that the reference pipelines of the
// step comparison do not count in it.

#include "common/BarePipeline.h"
#include "common/BenchApplication.h"
#include "common/BenchVideo.h"
#include "common/Heartbeat.h"
#include "common/VideoViewHost.h"
#include "testing/GridPanes.h"

#include "links/ViewLinks.h"
#include "playback/MediaPlayView.h"
#include "playback/MultiPlayView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

constexpr int kFrames = 250;
constexpr LONGLONG kFrameTime = 400000; // 25 fps
constexpr int kPanes = 25;

QString MakeVideo()
{
    return MakeBench1080pVideo(QStringLiteral(QUORVEL_VIDEOGEN), QStringLiteral(QUORVEL_BENCH_DIR),
        QStringLiteral("grid-1080p.mp4"), kFrames);
}

// 3840 x 2160 H.264 with sound, 25 fps, a keyframe every 30 frames.
constexpr int k4kFrames = 75;
QString Make4kVideo()
{
    const QString path = QStringLiteral(QUORVEL_BENCH_DIR "/grid-4k.mp4");
    if (QFileInfo::exists(path))
        return path;
    QProcess gen;
    gen.start(QStringLiteral(QUORVEL_VIDEOGEN),
        { QStringLiteral("--out"), path, QStringLiteral("--container"), QStringLiteral("mp4"),
            QStringLiteral("--size"), QStringLiteral("3840x2160"), QStringLiteral("--frames"),
            QString::number(k4kFrames), QStringLiteral("--fps"), QStringLiteral("25") });
    if (!gen.waitForFinished(1200000) || gen.exitCode() != 0)
        return {};
    return path;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double Ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Kilobytes of a "VmHWM:"-style line of /proc/self/status.
long StatusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

using bench::VideoViewHost;

struct Grid {
    VideoViewHost frame;
    CMediaPlayView* view = nullptr;
    long singleKb = -1; // resident memory with the single view open, before the grid

    bool Open(const QString& path)
    {
        if (!frame.OpenVideo(path))
            return false;
        view = frame.view;
        singleKb = StatusKb("VmRSS:");
        view->SetLayout(TRUE, kPanes, FALSE);
        return view->GetPaneCount() == kPanes && quorvel_test::WaitForPanes(view, 60000) && Settle();
    }
    bool Settle()
    {
        bool ok = true;
        for (int i = 0; i < kPanes; ++i)
            ok = view->GetPane(i)->GetPlayer()->WaitUntilSettled(20000) == S_OK && ok;
        return ok;
    }
    // One grid step at rate 1, timed until every pane shows its new frame.
    double Step()
    {
        QElapsedTimer t;
        t.start();
        view->StartPlayback();
        const bool ok = Settle();
        const double ms = Ms(t);
        view->PausePlayback(); // no tick of the frame timer between two measured steps
        return ok ? ms : -1;
    }
    LONGLONG Pane0Frame() const
    {
        LONGLONG f = -1;
        view->GetPane(0)->GetPlayer()->GetCurrentFrame(&f);
        return f;
    }
};

using bench::Heartbeat;

struct CommandRun {
    double longestBlockMs = -1;
    double allShownMs = -1;
};

// The grid command from the single layout, issued from the event loop as a menu command is: the
// longest block of the user-interface thread and the time until every pane shows its frame.
CommandRun GridCommand(const QString& path)
{
    CommandRun run;
    VideoViewHost frame;
    if (!frame.OpenVideo(path))
        return run;
    CMediaPlayView* view = frame.view;
    QCoreApplication::processEvents();
    Heartbeat heartbeat;
    heartbeat.Start();
    QElapsedTimer t;
    bool issued = false;
    QTimer::singleShot(0, view, [&] {
        t.start();
        view->SetLayout(TRUE, kPanes, TRUE);
        issued = true;
    });
    const bool shown = QTest::qWaitFor(
        [&] {
            if (!issued || view->OpeningPaneCount() > 0)
                return false;
            for (int i = 0; i < kPanes; ++i) {
                if (!view->GetPane(i)->isVisible())
                    return false;
            }
            return true;
        },
        120000);
    const double allShown = Ms(t);
    run.longestBlockMs = heartbeat.Stop();
    if (!shown)
        return run;
    // Every pane shows the frame it was opened for.
    for (int i = 0; i < kPanes; ++i) {
        if (view->GetPane(i)->GetPlayer()->WaitUntilSettled(0) != S_OK)
            return run;
    }
    run.allShownMs = allShown;
    view->SetLayout(FALSE, 1, FALSE);
    return run;
}

// The reference: 25 bare pane-like pipelines set to preroll together and waited for together.
double BareParallelPreroll(const std::string& nativePath)
{
    std::vector<std::unique_ptr<BarePipeline>> bare;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kPanes; ++i) {
        bare.push_back(std::make_unique<BarePipeline>(nativePath, BarePipeline::PaneLike()));
        bare.back()->Open(0); // started only
    }
    bool ok = true;
    for (auto& pipeline : bare)
        ok = pipeline->Wait() && ok;
    const double ms = Ms(t);
    return ok ? ms : -1;
}

// What the panes do beside it, bare: prerolled together, then each sent to its frame of the grid
// (pane i to frame i from the first frame) and waited for together.
double BareParallelPrerollAndSeek(const std::string& nativePath)
{
    std::vector<std::unique_ptr<BarePipeline>> bare;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kPanes; ++i) {
        bare.push_back(std::make_unique<BarePipeline>(nativePath, BarePipeline::PaneLike()));
        bare.back()->Open(0);
    }
    bool ok = true;
    for (auto& pipeline : bare)
        ok = pipeline->Wait() && ok;
    for (int i = 0; i < kPanes; ++i)
        ok = bare[static_cast<size_t>(i)]->StartSeek(i * kFrameTime * 100 + kFrameTime * 50) && ok;
    for (auto& pipeline : bare)
        ok = pipeline->Wait() && ok;
    const double ms = Ms(t);
    return ok ? ms : -1;
}

// Several rounds of the command and of the reference, alternating; medians, and the longest
// block of all rounds.
bool CompareCommand(const QString& path, const char* what, double blockGoalMs)
{
    const std::string nativePath = QFile::encodeName(path).toStdString();
    std::vector<double> shown;
    std::vector<double> ref;
    std::vector<double> refSeek;
    double longest = 0;
    for (int round = 0; round < 5; ++round) {
        const CommandRun run = GridCommand(path);
        const double bare = BareParallelPreroll(nativePath);
        const double bareSeek = BareParallelPrerollAndSeek(nativePath);
        if (run.allShownMs < 0 || bare < 0 || bareSeek < 0) {
            std::fprintf(stderr, "grid_bench: the grid command on the %s recording failed\n", what);
            return false;
        }
        shown.push_back(run.allShownMs);
        ref.push_back(bare);
        refSeek.push_back(bareSeek);
        longest = std::max(longest, run.longestBlockMs);
    }
    std::printf("grid command, 25 panes, %s: longest block of the user-interface thread %.0f ms (goal < %.0f"
                " ms, ratio %.2f); every pane shown after %.0f ms, 25 bare pipelines prerolled in"
                " parallel %.0f ms, ratio %.2f (goal <= 1.5)\n",
        what, longest, blockGoalMs, longest / blockGoalMs, Median(shown), Median(ref),
        Median(shown) / Median(ref));
    std::printf("  the same 25 bare pipelines prerolled, then each sent to its pane's frame, in parallel:"
                " %.0f ms; the grid against them: ratio %.2f\n",
        Median(refSeek), Median(shown) / Median(refSeek));
    return true;
}

int MemoryChild(const QString& path)
{
    const long before = StatusKb("VmRSS:");
    Grid grid;
    if (!grid.Open(path))
        return 1;
    for (int i = 0; i < 10; ++i)
        grid.Step();
    std::printf("rss-before-kb %ld\nrss-single-kb %ld\npeak-kb %ld\nrss-kb %ld\n", before, grid.singleKb,
        StatusKb("VmHWM:"), StatusKb("VmRSS:"));
    return 0;
}

int MemoryBareChild(const QString& path)
{
    const std::string nativePath = QFile::encodeName(path).toStdString();
    std::vector<std::unique_ptr<BarePipeline>> bare;
    for (int i = 0; i < kPanes; ++i) {
        bare.push_back(std::make_unique<BarePipeline>(nativePath, BarePipeline::PaneLike()));
        if (!bare.back()->Open())
            return 1;
    }
    for (int step = 0; step < 10; ++step) {
        for (int i = 0; i < kPanes; ++i)
            bare[static_cast<size_t>(i)]->StartSeek((step + i) * kFrameTime * 100 + kFrameTime * 50);
        for (auto& seeker : bare)
            seeker->Wait();
    }
    std::printf("peak-kb %ld\n", StatusKb("VmHWM:"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    const QString path = MakeVideo();
    if (path.isEmpty()) {
        std::fprintf(stderr, "grid_bench: cannot make the test video\n");
        return 1;
    }
    if (argc > 1 && qstrcmp(argv[1], "--memory") == 0)
        return MemoryChild(path);
    if (argc > 1 && qstrcmp(argv[1], "--memory-bare") == 0)
        return MemoryBareChild(path);

    const std::string nativePath = QFile::encodeName(path).toStdString();
    std::printf("file: %s (1920x1080 H.264 + AAC, %d frames, 25 fps, keyframe every 30)\n",
        nativePath.c_str(), kFrames);

    // --- the grid command ---
    if (!CompareCommand(path, "1080p", 250))
        return 1;
    const QString path4k = Make4kVideo();
    if (path4k.isEmpty() || !CompareCommand(path4k, "4K", 500)) {
        std::fprintf(stderr, "grid_bench: the 4K run failed\n");
        return 1;
    }

    // --- memory, in a process of its own ---
    long singleKb = -1;
    auto runChild = [&singleKb](const char* mode, long* peak, long* before) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(mode) });
        if (!child.waitForFinished(600000) || child.exitCode() != 0)
            return;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("peak-kb "))
                *peak = line.mid(8).toLong();
            if (before && line.startsWith("rss-before-kb "))
                *before = line.mid(14).toLong();
            if (before && line.startsWith("rss-single-kb "))
                singleKb = line.mid(14).toLong();
        }
    };
    long peakKb = -1;
    long beforeKb = -1;
    long barePeakKb = -1;
    runChild("--memory", &peakKb, &beforeKb);
    runChild("--memory-bare", &barePeakKb, nullptr);
    if (peakKb < 0 || barePeakKb < 0) {
        std::fprintf(stderr, "grid_bench: the memory run failed\n");
        return 1;
    }

    // --- one grid step against 25 bare seeks ---
    Grid grid;
    if (!grid.Open(path)) {
        std::fprintf(stderr, "grid_bench: cannot open the grid\n");
        return 1;
    }
    std::vector<std::unique_ptr<BarePipeline>> bare;
    for (int i = 0; i < kPanes; ++i) {
        bare.push_back(std::make_unique<BarePipeline>(nativePath, BarePipeline::PaneLike()));
        if (!bare.back()->Open()) {
            std::fprintf(stderr, "grid_bench: cannot open the reference pipelines\n");
            return 1;
        }
    }
    auto bareStep = [&](LONGLONG first) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kPanes; ++i)
            bare[static_cast<size_t>(i)]->StartSeek((first + i) * kFrameTime * 100 + kFrameTime * 50);
        bool ok = true;
        for (auto& seeker : bare)
            ok = seeker->Wait() && ok;
        return ok ? Ms(t) : -1.0;
    };

    std::vector<double> ours;
    std::vector<double> ref;
    const int steps = 60;
    for (int i = 0; i < steps; ++i) {
        // Each side goes first in turn, so that neither profits from the other's cache.
        for (int who = 0; who < 2; ++who) {
            if ((i + who) % 2 == 0) {
                const double ms = grid.Step();
                if (ms < 0)
                    return 1;
                ours.push_back(ms);
            } else {
                const double ms = bareStep(grid.Pane0Frame() + 1);
                if (ms < 0)
                    return 1;
                ref.push_back(ms);
            }
        }
    }
    const double ratio = Median(ours) / Median(ref);
    std::printf("grid step, 25 panes: grid %.1f ms, 25 bare parallel seeks %.1f ms, ratio %.2f (goal <= 1.2)"
                " [pane 0 ends on frame %lld]\n",
        Median(ours), Median(ref), ratio, static_cast<long long>(grid.Pane0Frame()));
    std::printf(
        "peak resident memory with 25 panes at 1080p: %.0f MB (%.0f MB before the view opened, %.0f MB"
        " with the single view open; goal < 1024 MB); 25 bare pipelines seeking alike: %.0f MB,"
        " ratio %.2f\n",
        peakKb / 1024.0, beforeKb / 1024.0, singleKb / 1024.0, barePeakKb / 1024.0,
        static_cast<double>(peakKb) / barePeakKb);
    return 0;
}
