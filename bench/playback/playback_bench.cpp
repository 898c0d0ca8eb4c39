// Timer-driven stepping of the video view on a 1080p H.264 recording (keyframe every 30 frames,
// B-frames), against bare GStreamer seeks doing the same steps in the same run:
//   - at -1x, the share of ticks whose frame is on show by the next tick;
//   - at 32x forward and backward, the share of steps that finish within the timer period;
//   - the longest time one step blocked the user-interface thread.
// Prints the figures and the ratios ours / bare. Not a test: no goal is checked here.

#include "FrameBarcode.h"
#include "common/BarePipeline.h"
#include "common/BenchApplication.h"
#include "common/BenchVideo.h"

#include "catalogue/QuorvelDoc.h"
#include "playback/MediaPlayView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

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

int ShownIndex(CGraphPlayer* player)
{
    QImage image;
    if (!player->GetWindowlessControl() || player->GetWindowlessControl()->GetCurrentImage(&image) != S_OK
        || image.isNull())
        return -1;
    return videogen::ReadBarcode(
        image.width(), image.height(), [&](int x, int y) { return qGray(image.pixel(x, y)); });
}

// The video view with each tick measured: before the step, whether the frame the previous tick
// asked for is on show; the step itself, timed.
class BenchView : public CMediaPlayView
{
public:
    using CMediaPlayView::CMediaPlayView;

    void OnTimer(platform::UINT_PTR id) override
    {
        if (id == ID_TIMER_FRAME && requested >= 0) {
            ++checked;
            if (ShownIndex(GetPlayer()) == std::min<LONGLONG>(requested, kFrames - 1))
                ++onTime;
        }
        QElapsedTimer t;
        t.start();
        CMediaPlayView::OnTimer(id);
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        requested = GetDocument()->GetCurrentFrame();
    }

    void Reset()
    {
        requested = -1;
        checked = 0;
        onTime = 0;
    }

    LONGLONG requested = -1;
    int checked = 0;
    int onTime = 0;
    double longest = 0;
};

struct Result {
    int ticks = 0;
    int good = 0;
    double longestMs = 0;
    double Share() const { return ticks ? 100.0 * good / ticks : 0; }
};

// Steps the view from `from` at `rate` on its timer until it reaches an end, `runs` times.
Result RunView(BenchView& view, CQuorvelDoc& doc, double rate, LONGLONG from, int runs)
{
    Result r;
    view.longest = 0;
    for (int run = 0; run < runs; ++run) {
        view.PausePlayback();
        doc.SetSteppingFlag(0);
        view.SeekChecked(from);
        view.GetPlayer()->WaitUntilSettled(10000);
        doc.SetCurrentFrame(from);
        view.SetPlayRate(rate);
        view.Reset();
        view.StepFrames(); // the first step arms the timer
        view.requested = doc.GetCurrentFrame();
        WaitFor([&] { return view.GetPlayState() != PlayViewPlaying; }, 120000);
        // The tick after the end shows whether the last step landed in time.
        QElapsedTimer settle;
        settle.start();
        WaitFor([&] { return settle.elapsed() > kPeriodMs + 5; }, kPeriodMs + 50);
        view.PausePlayback();
        r.ticks += view.checked;
        r.good += view.onTime;
    }
    r.longestMs = view.longest;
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
            if (p <= 0 || p >= kFrames)
                break;
        }
    }
    return r;
}

void Print(const char* name, const Result& ours, const Result& bare)
{
    std::printf("%-22s ours %5.1f%% of %4d ticks, longest step %6.1f ms | bare %5.1f%% of %4d seeks, "
                "longest %6.1f ms | share ratio %.2f, longest ratio %.2f\n",
        name, ours.Share(), ours.ticks, ours.longestMs, bare.Share(), bare.ticks, bare.longestMs,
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
    std::printf("timer period %d ms; a tick is on time when the frame its step asked for is on show by "
                "the next tick\n",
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

    const Result oursBack = RunView(view, doc, -1.0, 120, 1);
    const Result bareBack = RunBare(bare, -1.0, 120, 1);
    Print("-1x from 120", oursBack, bareBack);
    const Result oursFwd = RunView(view, doc, 32.0, 0, 10);
    const Result bareFwd = RunBare(bare, 32.0, 0, 10);
    Print("32x forward", oursFwd, bareFwd);
    const Result oursRev = RunView(view, doc, -32.0, kFrames - 1, 10);
    const Result bareRev = RunBare(bare, -32.0, kFrames - 1, 10);
    Print("32x backward", oursRev, bareRev);
    return 0;
}
