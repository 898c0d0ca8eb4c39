// Grid benchmark on a 1080p H.264 recording with sound (and the grid command on a 4K one):
//   command the 25-pane grid command from the single layout, with its progress popup, while a
//           2 ms heartbeat timer runs on the user-interface thread: the longest gap between two
//           beats (goal < 250 ms at 1080p, < 500 ms at 4K), and the time until every pane shows
//           its frame against 25 bare GStreamer pipelines prerolled in parallel
//                                                                          goal: ratio <= 1.5
//   step    one step of a 25-pane grid (every pane one frame on, until every pane shows its
//           frame) against 25 bare GStreamer accurate seeks started together and waited for
//           together                                                      goal: ratio <= 1.2
//   switch  the layout commands 25 -> 16 -> 25 -> single, each issued from the event loop while
//           the heartbeat runs, from the command until the new layout is complete and the old
//           one has wound down: the longest gap of each command and of the whole sequence, the
//           median of 3 sequences    goal: longest block < 250 ms at 1080p, < 500 ms at 4K
//   memory  peak resident memory of a process holding the video view with 25 panes open
//                                                                          goal: < 1 GB
//           (printed beside the peak of a process with 25 bare pipelines doing the same seeks)
//   cycles  resident memory after 100 cycles of the 25-pane grid opened and left again, against
//           the same after the first cycle                               goal: growth < 50 MB
// The memory is measured in child processes of their own, so that the reference pipelines of the
// step comparison do not count in it.

#include "BrokenGrid.h"
#include "common/BarePipeline.h"
#include "common/BenchApplication.h"
#include "common/BenchVideo.h"
#include "common/Figures.h"
#include "common/Heartbeat.h"
#include "common/VideoViewHost.h"
#include "testing/GridPanes.h"

#include "links/ViewLinks.h"
#include "platform/media/WorkerThreads.h"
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

// Whether the layout of `panes` (1: the single layout) is complete: every pane shown, or the
// single view's player settled on its frame.
bool LayoutComplete(CMediaPlayView* view, int panes)
{
    if (panes == 1)
        return !view->IsMultiView() && view->GetPlayer()->WaitUntilSettled(0) == S_OK;
    if (!view->IsMultiView() || view->GetPaneCount() != panes || view->OpeningPaneCount() > 0)
        return false;
    for (int i = 0; i < panes; ++i) {
        if (!view->GetPane(i)->isVisible())
            return false;
    }
    return true;
}

struct SwitchRun {
    double longestBlockMs = -1;
    double completeMs = -1; // the new layout complete
    double woundDownMs = -1; // and nothing of the old one left winding down
};

// One layout command issued from the event loop, as the menu issues it, timed until the new layout
// is complete and no teardown is left running.
SwitchRun Switch(CMediaPlayView* view, int panes)
{
    SwitchRun run;
    Heartbeat heartbeat;
    heartbeat.Start();
    QElapsedTimer t;
    bool issued = false;
    double complete = -1;
    QTimer::singleShot(0, view, [&] {
        t.start();
        view->SetLayout(panes > 1 ? TRUE : FALSE, panes, TRUE);
        issued = true;
    });
    const bool done = QTest::qWaitFor(
        [&] {
            if (!issued)
                return false;
            if (complete < 0 && LayoutComplete(view, panes))
                complete = Ms(t);
            return complete >= 0 && platform::media::WorkerThreads::Instance().Running() == 0;
        },
        120000);
    const double woundDown = Ms(t);
    const double longest = heartbeat.Stop();
    if (!done)
        return run;
    run.longestBlockMs = longest;
    run.completeMs = complete;
    run.woundDownMs = woundDown;
    return run;
}

// 25 -> 16 -> 25 -> single, three times over, each time from a 25-pane grid opened beforehand.
bool CompareSwitching(const QString& path, const char* what, double blockGoalMs)
{
    const int sequence[] = { 16, 25, 1 };
    const char* names[] = { "25 -> 16", "16 -> 25", "25 -> single" };
    std::vector<double> blocks[3];
    std::vector<double> complete[3];
    std::vector<double> woundDown[3];
    std::vector<double> whole;
    for (int round = 0; round < 3; ++round) {
        VideoViewHost frame;
        if (!frame.OpenVideo(path))
            return false;
        CMediaPlayView* view = frame.view;
        view->SetLayout(TRUE, kPanes, FALSE);
        if (!QTest::qWaitFor([&] { return LayoutComplete(view, kPanes); }, 120000)
            || !platform::media::WorkerThreads::Instance().JoinAll(std::chrono::seconds(60)))
            return false;
        double longest = 0;
        for (int i = 0; i < 3; ++i) {
            const SwitchRun run = Switch(view, sequence[i]);
            if (run.longestBlockMs < 0) {
                std::fprintf(stderr, "grid_bench: %s on the %s recording did not complete\n", names[i], what);
                return false;
            }
            blocks[i].push_back(run.longestBlockMs);
            complete[i].push_back(run.completeMs);
            woundDown[i].push_back(run.woundDownMs);
            longest = std::max(longest, run.longestBlockMs);
        }
        whole.push_back(longest);
    }
    std::printf("switching 25 -> 16 -> 25 -> single, %s: longest block of the user-interface thread %.0f ms"
                " (median of 3; goal < %.0f ms, ratio %.2f)\n",
        what, Median(whole), blockGoalMs, Median(whole) / blockGoalMs);
    for (int i = 0; i < 3; ++i)
        std::printf("  %-13s longest block %.0f ms, new layout complete after %.0f ms, old one wound down"
                    " after %.0f ms (medians)\n",
            names[i], Median(blocks[i]), Median(complete[i]), Median(woundDown[i]));
    return true;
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

// The 25-pane grid opened from the single layout and left again, 100 times: resident memory after
// the first cycle and after the last, each once the old panes have wound down.
int CyclesChild(const QString& path)
{
    VideoViewHost frame;
    if (!frame.OpenVideo(path))
        return 1;
    CMediaPlayView* view = frame.view;
    auto cycle = [view] {
        view->SetLayout(TRUE, kPanes, FALSE);
        if (!QTest::qWaitFor([&] { return LayoutComplete(view, kPanes); }, 120000))
            return false;
        view->SetLayout(FALSE, 1, FALSE);
        return QTest::qWaitFor([&] { return LayoutComplete(view, 1); }, 120000)
            && platform::media::WorkerThreads::Instance().JoinAll(std::chrono::seconds(60))
            && QTest::qWaitFor([view] { return view->findChildren<CMultiPlayView*>().isEmpty(); }, 10000);
    };
    if (!cycle())
        return 1;
    const long first = StatusKb("VmRSS:");
    for (int i = 1; i < 100; ++i) {
        if (!cycle())
            return 1;
    }
    std::printf("rss-first-kb %ld\nrss-last-kb %ld\n", first, StatusKb("VmRSS:"));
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
    if (argc > 1 && qstrcmp(argv[1], "--cycles") == 0)
        return CyclesChild(path);
    // Only the figures of the grid over a recording that cannot open (--stacks: and what held the
    // user-interface thread).
    if (argc > 1 && qstrcmp(argv[1], "--broken") == 0)
        return bench::RunBrokenGrid(path, argc > 2 && qstrcmp(argv[2], "--stacks") == 0);
    // Only the switching figures (a quicker run while working on the layout changes).
    if (argc > 1 && qstrcmp(argv[1], "--switching") == 0) {
        const QString path4k = Make4kVideo();
        return !path4k.isEmpty() && CompareSwitching(path, "1080p", 250)
                && CompareSwitching(path4k, "4K", 500)
            ? 0
            : 1;
    }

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

    // --- leaving the grid ---
    if (!CompareSwitching(path, "1080p", 250) || !CompareSwitching(path4k, "4K", 500)) {
        std::fprintf(stderr, "grid_bench: the switching run failed\n");
        return 1;
    }

    // --- over a recording that cannot open any more ---
    if (bench::RunBrokenGrid(path, false) != 0) {
        std::fprintf(stderr, "grid_bench: the broken-recording run failed\n");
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
    long firstCycleKb = -1;
    long lastCycleKb = -1;
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--cycles") });
        if (child.waitForFinished(1800000) && child.exitCode() == 0) {
            for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
                if (line.startsWith("rss-first-kb "))
                    firstCycleKb = line.mid(13).toLong();
                if (line.startsWith("rss-last-kb "))
                    lastCycleKb = line.mid(12).toLong();
            }
        }
    }
    if (firstCycleKb < 0 || lastCycleKb < 0) {
        std::fprintf(stderr, "grid_bench: the cycle run failed\n");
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
    std::printf("100 cycles of the 25-pane grid opened and left at 1080p: resident memory %.0f MB after the"
                " first, %.0f MB after the last, growth %.0f MB (goal < 50 MB)\n",
        firstCycleKb / 1024.0, lastCycleKb / 1024.0, (lastCycleKb - firstCycleKb) / 1024.0);
    return 0;
}
