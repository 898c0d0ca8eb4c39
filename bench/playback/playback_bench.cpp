// Timer-driven stepping of the video view on a 1080p H.264 recording (keyframe every 30 frames,
// B-frames), against bare GStreamer accurate seeks doing the same steps in the same run:
//   - at -1x and at 32x forward and backward, the share of ticks that show a new frame that is due
//     (the frame on show checked by its barcode), over the whole run and after the first frame;
//     for the bare pipeline the share of seeks that finish within the timer period;
//   - the longest time one tick (or the play command's first step) held the user-interface thread;
//   - one-frame steps back at -1x, unpaced: the mean time until each frame is on show;
//   - the capture of the frame on show while the view steps at 4x (the original picture, as the
//     captured-frame viewer gets it): how long it held the user-interface thread, against the
//     bare accurate seek to that frame that a capture waiting for the player would wait for.
// Prints the figures and the ratios ours / bare. Not a test: no goal is checked here.

#include "FrameBarcode.h"
#include "common/BarePipeline.h"
#include "common/BenchApplication.h"
#include "common/BenchVideo.h"

#include "catalogue/QuorvelDoc.h"
#include "playback/CapturedFrame.h"
#include "playback/MediaPlayView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kFrames = 300;
constexpr LONGLONG kFrameTime = 400000; // 25 fps
constexpr int kPeriodMs = 40;

QString MakeVideo()
{
    return MakeBench1080pVideo(QStringLiteral(QUORVEL_VIDEOGEN), QStringLiteral(QUORVEL_BENCH_DIR),
        QStringLiteral("bench-1080p-300.mp4"), kFrames);
}

// Runs the event loop until done() or ms have passed.
template <typename Done> bool WaitFor(Done done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The frame the view shows (a stepped frame or the player's), by its barcode.
int ShownIndex(CMediaPlayView& view)
{
    QImage image;
    if (view.GetCurrentImage(IMediaPlayView::kSingleView, &image) != S_OK || image.isNull())
        return -1;
    return videogen::ReadBarcode(
        image.width(), image.height(), [&](int x, int y) { return qGray(image.pixel(x, y)); });
}

// The video view with each stepping tick measured: whether it showed a new frame (the one the
// stepping rules make due next: the tick only moves the position to the frame it shows), whether
// the picture on show is that frame, and how long the tick took.
class BenchView : public CMediaPlayView
{
public:
    using CMediaPlayView::CMediaPlayView;

    void OnTimer(platform::UINT_PTR id) override
    {
        const bool stepping = id == ID_TIMER_FRAME && GetPlayState() == PlayViewPlaying;
        const LONGLONG before = GetDocument()->GetCurrentFrame();
        QElapsedTimer t;
        t.start();
        CMediaPlayView::OnTimer(id);
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        if (!stepping)
            return;
        // A tick that reached the bound hands over to the player, which seeks there.
        const bool bound = GetPlayState() != PlayViewPlaying;
        (bound ? longestBound : longestStep) = std::max(bound ? longestBound : longestStep, ms);
        ++ticks;
        if (shownAny)
            ++ticksAfterFirst;
        const LONGLONG now = GetDocument()->GetCurrentFrame();
        if (now == before)
            return;
        ++moved;
        if (shownAny)
            ++movedAfterFirst;
        else
            firstMs = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
        shownAny = true;
        if (bound)
            GetPlayer()->WaitUntilSettled(10000);
        if (ShownIndex(*this) != std::min<LONGLONG>(now, kFrames - 1))
            ++wrong;
    }

    void Reset()
    {
        ticks = moved = ticksAfterFirst = movedAfterFirst = wrong = 0;
        shownAny = false;
        firstMs = 0;
        sinceStart.start();
    }

    int ticks = 0;
    int moved = 0;
    int ticksAfterFirst = 0;
    int movedAfterFirst = 0;
    int wrong = 0;
    bool shownAny = false;
    double firstMs = 0;
    double longest = 0;
    double longestStep = 0; // ticks that showed a frame of the worker or waited for it
    double longestBound = 0; // ticks that reached the bound
    QElapsedTimer sinceStart;
};

struct Result {
    int ticks = 0;
    int good = 0;
    int ticksAfterFirst = 0;
    int goodAfterFirst = 0;
    int wrong = 0;
    double firstMs = 0;
    double longestMs = 0;
    double longestStepMs = 0;
    double longestBoundMs = 0;
    double totalMs = 0;
    double Share() const { return ticks ? 100.0 * good / ticks : 0; }
    double ShareAfterFirst() const { return ticksAfterFirst ? 100.0 * goodAfterFirst / ticksAfterFirst : 0; }
};

// Steps the view from `from` at `rate` on its timer until it reaches an end, `runs` times.
Result RunView(BenchView& view, CQuorvelDoc& doc, double rate, LONGLONG from, int runs)
{
    Result r;
    view.longest = 0;
    view.longestStep = 0;
    view.longestBound = 0;
    for (int run = 0; run < runs; ++run) {
        view.PausePlayback();
        doc.SetSteppingFlag(0);
        view.SeekChecked(from);
        view.GetPlayer()->WaitUntilSettled(10000);
        doc.SetCurrentFrame(from);
        view.SetPlayRate(rate);
        view.Reset();
        // The first step, as play gives it where the graph cannot play the rate itself (this
        // file's graph could: the step is asked for directly); it arms the timer.
        QElapsedTimer first;
        first.start();
        view.StepFrames();
        view.longest = std::max(view.longest, static_cast<double>(first.nsecsElapsed()) / 1e6);
        WaitFor([&] { return view.GetPlayState() != PlayViewPlaying; }, 120000);
        view.PausePlayback();
        r.ticks += view.ticks;
        r.good += view.moved;
        r.ticksAfterFirst += view.ticksAfterFirst;
        r.goodAfterFirst += view.movedAfterFirst;
        r.wrong += view.wrong;
        r.firstMs = std::max(r.firstMs, view.firstMs);
    }
    r.longestMs = view.longest;
    r.longestStepMs = view.longestStep;
    r.longestBoundMs = view.longestBound;
    return r;
}

// One-frame steps back at -1x, unpaced: each step asked again until its frame is on show.
Result StepBackView(BenchView& view, CQuorvelDoc& doc, LONGLONG from, int steps)
{
    Result r;
    view.PausePlayback();
    doc.SetSteppingFlag(0);
    view.SeekChecked(from);
    view.GetPlayer()->WaitUntilSettled(10000);
    doc.SetCurrentFrame(from);
    view.SetPlayRate(-1.0);
    for (int i = 1; i <= steps; ++i) {
        QElapsedTimer t;
        t.start();
        while (view.StepFrames() == CMediaPlayView::kStepPending)
            QThread::usleep(200);
        view.KillTimer(ID_TIMER_FRAME);
        r.totalMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
        ++r.ticks;
        if (ShownIndex(view) != from - i)
            ++r.wrong;
    }
    view.PausePlayback();
    return r;
}

Result StepBackBare(BarePipeline& bare, LONGLONG from, int steps)
{
    Result r;
    bare.SeekAndWait(from * kFrameTime * 100 + kFrameTime * 50);
    for (int i = 1; i <= steps; ++i) {
        QElapsedTimer t;
        t.start();
        bare.SeekAndWait((from - i) * kFrameTime * 100 + kFrameTime * 50);
        r.totalMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
        ++r.ticks;
    }
    return r;
}

// The same steps as bare seeks, each waited for (a bare program blocks while it seeks).
Result RunBare(BarePipeline& bare, double rate, LONGLONG from, int runs)
{
    Result r;
    for (int run = 0; run < runs; ++run) {
        bare.SeekAndWait(from * kFrameTime * 100 + kFrameTime * 50);
        double x = static_cast<double>(from);
        for (;;) {
            x += rate;
            const LONGLONG p = x < 0 ? 0 : static_cast<LONGLONG>(x);
            const LONGLONG target = p <= 0 ? 0 : std::min<LONGLONG>(p, kFrames - 1);
            QElapsedTimer t;
            t.start();
            bare.SeekAndWait(target * kFrameTime * 100 + kFrameTime * 50);
            const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
            ++r.ticks;
            if (ms <= kPeriodMs)
                ++r.good;
            r.longestMs = std::max(r.longestMs, ms);
            r.totalMs += ms;
            if (p <= 0 || p >= kFrames)
                break;
        }
    }
    return r;
}

struct CaptureResult {
    std::vector<double> blocks; // ms the capture held the user-interface thread
    std::vector<double> bare; // ms of the bare accurate seek to the same frame
    int wrong = 0; // captures whose picture was not the frame on show, or not at the video's size
};

double MedianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Steps the view at 4x on its timer from several places, captures the frame on show after a few
// ticks, and times the capture; the bare pipeline seeks to the same frame accurately.
CaptureResult CaptureWhileStepping(BenchView& view, CQuorvelDoc& doc, BarePipeline& bare, int runs)
{
    CaptureResult r;
    LONGLONG capturedFrame = -1;
    QImage captured;
    SetCapturedFrameHandler([&](QWidget*, const QImage& image, std::int64_t frame) {
        capturedFrame = frame;
        captured = image;
    });
    for (int run = 0; run < runs; ++run) {
        const LONGLONG from = 10 + 23 * run;
        view.PausePlayback();
        doc.SetSteppingFlag(0);
        view.SeekChecked(from);
        view.GetPlayer()->WaitUntilSettled(10000);
        doc.SetCurrentFrame(from);
        view.SetPlayRate(4.0);
        view.StepFrames();
        // A few ticks of stepping, the last of them showing a frame of the worker.
        WaitFor([&] { return doc.GetCurrentFrame() >= from + 20; }, 20000);
        const LONGLONG onShow = doc.GetCurrentFrame();
        capturedFrame = -1;
        captured = QImage();
        QElapsedTimer t;
        t.start();
        view.OnViewOriginalImage();
        r.blocks.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        const int barcode = captured.isNull() ? -1
                                              : videogen::ReadBarcode(captured.width(), captured.height(),
                                                  [&](int x, int y) { return qGray(captured.pixel(x, y)); });
        if (capturedFrame != onShow || barcode != onShow || captured.size() != QSize(1920, 1080))
            ++r.wrong;
        bare.SeekAndWait(0);
        QElapsedTimer b;
        b.start();
        bare.SeekAndWait(onShow * kFrameTime * 100 + kFrameTime * 50);
        r.bare.push_back(static_cast<double>(b.nsecsElapsed()) / 1e6);
    }
    SetCapturedFrameHandler(nullptr);
    view.PausePlayback();
    return r;
}

void PrintHeader()
{
    std::printf("%-14s | %5s %7s %9s %7s %6s %9s %8s %8s | %7s %6s %9s | %6s %6s\n", "case", "ticks", "new %",
        "after 1st", "1st ms", "wrong", "block ms", "in step", "at end", "bare %", "seeks", "bare ms",
        "share", "block");
}

// Ratios: ours / bare of the share on time, and the longest block of the user-interface thread
// per tick against the longest bare seek (which a view that seeks on its own thread would block).
void Print(const char* name, const Result& ours, const Result& bare)
{
    std::printf("%-14s | %5d %6.1f%% %8.1f%% %7.0f %6d %9.2f %8.2f %8.2f | %6.1f%% %6d %9.1f | %6.2f %6.3f\n",
        name, ours.ticks, ours.Share(), ours.ShareAfterFirst(), ours.firstMs, ours.wrong, ours.longestMs,
        ours.longestStepMs, ours.longestBoundMs, bare.Share(), bare.ticks, bare.longestMs,
        bare.Share() > 0 ? ours.Share() / bare.Share() : 0.0,
        bare.longestMs > 0 ? ours.longestMs / bare.longestMs : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    const QString path = MakeVideo();
    if (path.isEmpty()) {
        std::fprintf(stderr, "playback_bench: cannot make the test video\n");
        return 1;
    }
    std::printf("file: %s (1920x1080 H.264 + AAC, %d frames, 25 fps, keyframe every 30, B-frames)\n",
        qPrintable(path), kFrames);
    std::printf("timer period %d ms; a tick is on time when it shows a new frame that is due (goal >= 95%%), "
                "block = longest time one tick held the user-interface thread (goal < 16 ms)\n",
        kPeriodMs);

    CQuorvelDoc doc;
    BenchView view(&doc);
    view.resize(960, 540);
    view.show();
    doc.SetCurrentIndex(0);
    doc.SetCurrentPath(path);
    if (FAILED(view.OpenCurrent())) {
        std::fprintf(stderr, "playback_bench: the view cannot open the video\n");
        return 1;
    }
    BarePipeline bare(QFile::encodeName(path).toStdString());
    if (!bare.OpenToFirstFrame()) {
        std::fprintf(stderr, "playback_bench: the bare pipeline cannot open the video\n");
        return 1;
    }

    PrintHeader();
    const Result oursBack = RunView(view, doc, -1.0, 120, 1);
    const Result bareBack = RunBare(bare, -1.0, 120, 1);
    Print("-1x from 120", oursBack, bareBack);
    const Result oursFwd = RunView(view, doc, 32.0, 0, 10);
    const Result bareFwd = RunBare(bare, 32.0, 0, 10);
    Print("32x forward", oursFwd, bareFwd);
    const Result oursRev = RunView(view, doc, -32.0, kFrames - 1, 10);
    const Result bareRev = RunBare(bare, -32.0, kFrames - 1, 10);
    Print("32x backward", oursRev, bareRev);

    const int steps = 40;
    const Result oursStep = StepBackView(view, doc, 119, steps);
    const Result bareStep = StepBackBare(bare, 119, steps);
    std::printf(
        "\none-frame steps back from 119 at -1x, unpaced, %d steps: view %.2f ms per step (wrong %d), "
        "bare accurate seek %.2f ms, ratio %.2f (goal <= 0.3)\n",
        steps, oursStep.totalMs / steps, oursStep.wrong, bareStep.totalMs / steps,
        bareStep.totalMs > 0 ? oursStep.totalMs / bareStep.totalMs : 0.0);

    const int captures = 10;
    const CaptureResult capture = CaptureWhileStepping(view, doc, bare, captures);
    const double longest = *std::max_element(capture.blocks.begin(), capture.blocks.end());
    const double bareLongest = *std::max_element(capture.bare.begin(), capture.bare.end());
    std::printf("\ncapture of the frame on show while stepping at 4x, %d captures: the user-interface thread "
                "blocked %.1f ms at most, median %.1f ms (wrong %d; goal: longest < 100 ms); bare accurate "
                "seek to the frame %.1f ms at most, median %.1f ms; ratio longest %.2f\n",
        captures, longest, MedianOf(capture.blocks), capture.wrong, bareLongest, MedianOf(capture.bare),
        bareLongest > 0 ? longest / bareLongest : 0.0);
    return 0;
}
