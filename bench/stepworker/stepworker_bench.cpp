// The stepping worker alone on a 1080p H.264 recording (25 fps, keyframe every 30 frames,
// B-frames), against a bare GStreamer pipeline that seeks accurately to the same frames, measured
// in the same run:
//   - paced at the 40 ms tick, as the video view asks (aim, take; a frame that is not there holds
//     the sequence back a tick): the share of ticks whose frame was there, over the whole run and
//     after the first frame; for the bare pipeline the share of seeks done within a tick;
//   - unpaced: the mean time per frame (worker: aim, then until it is there; bare: seek and wait);
//   - the longest single Aim + Take (what one tick of the user-interface thread pays);
//   - one-frame steps back from 119: the mean time until the frame is there.
// Every frame the worker hands out is checked by its barcode. Prints the tables; not a test.

#include "FrameBarcode.h"
#include "common/BarePipeline.h"
#include "common/BenchApplication.h"
#include "common/BenchVideo.h"
#include "common/Figures.h"

#include "platform/media/FrameStepWorker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using platform::media::FrameStepWorker;
using Status = FrameStepWorker::TakeStatus;

namespace
{

constexpr int kFrames = 300;
constexpr LONGLONG kFrameTime = 400000; // 25 fps
constexpr int kPeriodMs = 40;
const QSize kShownSize(960, 540); // the video view of the playback benchmark

int Barcode(const QImage& image)
{
    if (image.isNull())
        return -1;
    return videogen::ReadBarcode(
        image.width(), image.height(), [&](int x, int y) { return qGray(image.pixel(x, y)); });
}

// The frames a stepping view shows after `from` at `rate`, up to the bound (which the view shows
// through its player).
std::vector<LONGLONG> Steps(LONGLONG from, double rate)
{
    std::vector<LONGLONG> out;
    LONGLONG f = from;
    for (;;) {
        const double x = static_cast<double>(f) + rate;
        const LONGLONG p = x < 0 ? 0 : static_cast<LONGLONG>(x);
        if (p <= 0 || p >= kFrames)
            break;
        out.push_back(p);
        f = p;
    }
    return out;
}

struct Paced {
    int ticks = 0;
    int ready = 0;
    int ticksAfterFirst = 0;
    int readyAfterFirst = 0;
    double firstMs = 0; // from the first tick to the first frame there
    double longestCallMs = 0;
    int wrong = 0;
    int failed = 0;
};

// Opens worker on path at the view's size and has it show `from`, as the view would before
// stepping starts.
void OpenShowing(FrameStepWorker& worker, const QString& path, LONGLONG from)
{
    FrameStepWorker::Options options;
    options.frameSize = kShownSize;
    worker.Open(path, kFrameTime, options);
    worker.Aim(from, 1.0);
    while (worker.Take(from, nullptr) == Status::Pending)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Paced RunWorkerPaced(const QString& path, LONGLONG from, double rate)
{
    Paced r;
    FrameStepWorker worker;
    OpenShowing(worker, path, from);
    const std::vector<LONGLONG> steps = Steps(from, rate);
    size_t i = 0;
    auto next = std::chrono::steady_clock::now();
    QElapsedTimer sinceStart;
    sinceStart.start();
    while (i < steps.size()) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(kPeriodMs);
        QElapsedTimer call;
        call.start();
        worker.Aim(steps[i], rate);
        QImage image;
        const Status status = worker.Take(steps[i], &image);
        r.longestCallMs = std::max(r.longestCallMs, Ms(call));
        ++r.ticks;
        if (i > 0)
            ++r.ticksAfterFirst;
        if (status == Status::Failed) {
            ++r.failed;
            break;
        }
        if (status == Status::Pending)
            continue;
        if (Barcode(image) != steps[i])
            ++r.wrong;
        ++r.ready;
        if (i == 0)
            r.firstMs = Ms(sinceStart);
        else
            ++r.readyAfterFirst;
        ++i;
        if (i < steps.size())
            worker.Aim(steps[i], rate);
    }
    return r;
}

struct Bare {
    int seeks = 0;
    int inTime = 0;
    double totalMs = 0;
};

Bare RunBare(BarePipeline& bare, LONGLONG from, double rate)
{
    Bare r;
    bare.SeekAndWait(from * kFrameTime * 100 + kFrameTime * 50);
    for (LONGLONG f : Steps(from, rate)) {
        QElapsedTimer t;
        t.start();
        bare.SeekAndWait(f * kFrameTime * 100 + kFrameTime * 50);
        const double ms = Ms(t);
        ++r.seeks;
        r.totalMs += ms;
        if (ms <= kPeriodMs)
            ++r.inTime;
    }
    return r;
}

// Unpaced: the mean time per frame from the aim until it is there.
double WorkerMsPerFrame(const QString& path, LONGLONG from, double rate, int* wrong)
{
    FrameStepWorker worker;
    OpenShowing(worker, path, from);
    const std::vector<LONGLONG> steps = Steps(from, rate);
    QElapsedTimer t;
    t.start();
    for (LONGLONG f : steps) {
        worker.Aim(f, rate);
        QImage image;
        Status status;
        while ((status = worker.Take(f, &image)) == Status::Pending)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (status != Status::Ready || Barcode(image) != f)
            ++*wrong;
    }
    return steps.empty() ? 0 : Ms(t) / static_cast<double>(steps.size());
}

double Share(int part, int whole)
{
    return whole > 0 ? 100.0 * part / whole : 0;
}

double Ratio(double ours, double ref)
{
    return ref > 0 ? ours / ref : 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    const QString path = MakeBench1080pVideo(QStringLiteral(QUORVEL_VIDEOGEN),
        QStringLiteral(QUORVEL_BENCH_DIR), QStringLiteral("bench-1080p-300.mp4"), kFrames);
    if (path.isEmpty()) {
        std::fprintf(stderr, "stepworker_bench: cannot make the test video\n");
        return 1;
    }
    BarePipeline bare(QFile::encodeName(path).toStdString());
    if (!bare.OpenToFirstFrame()) {
        std::fprintf(stderr, "stepworker_bench: the bare pipeline cannot open the video\n");
        return 1;
    }
    std::printf("file: %s (1920x1080 H.264, %d frames, 25 fps, keyframe every 30, B-frames)\n",
        qPrintable(path), kFrames);
    std::printf("worker: one decoding thread, frames converted to BGRx at most %dx%d; tick %d ms\n",
        kShownSize.width(), kShownSize.height(), kPeriodMs);

    struct Case {
        const char* name;
        LONGLONG from;
        double rate;
        int runs;
    };
    const Case cases[] = {
        { "-1x from 120", 120, -1.0, 1 },
        { "+4x from 0", 0, 4.0, 2 },
        { "+32x from 0", 0, 32.0, 3 },
        { "-32x from 299", 299, -32.0, 3 },
    };
    std::printf("\npaced at the tick (share of ticks whose frame is there; goal >= 95%%)\n");
    std::printf("%-15s | %6s %8s %9s %9s %9s %6s | %9s %9s | %6s\n", "case", "ticks", "ours %", "after 1st",
        "1st ms", "call ms", "wrong", "bare %", "bare ms", "ratio");
    for (const Case& c : cases) {
        Paced ours;
        Bare ref;
        for (int run = 0; run < c.runs; ++run) {
            const Paced p = RunWorkerPaced(path, c.from, c.rate);
            ours.ticks += p.ticks;
            ours.ready += p.ready;
            ours.ticksAfterFirst += p.ticksAfterFirst;
            ours.readyAfterFirst += p.readyAfterFirst;
            ours.firstMs = std::max(ours.firstMs, p.firstMs);
            ours.longestCallMs = std::max(ours.longestCallMs, p.longestCallMs);
            ours.wrong += p.wrong;
            ours.failed += p.failed;
            const Bare b = RunBare(bare, c.from, c.rate);
            ref.seeks += b.seeks;
            ref.inTime += b.inTime;
            ref.totalMs += b.totalMs;
        }
        const double oursShare = Share(ours.ready, ours.ticks);
        const double bareShare = Share(ref.inTime, ref.seeks);
        std::printf("%-15s | %6d %7.1f%% %8.1f%% %9.0f %9.3f %6d | %8.1f%% %9.1f | %6.2f\n", c.name,
            ours.ticks, oursShare, Share(ours.readyAfterFirst, ours.ticksAfterFirst), ours.firstMs,
            ours.longestCallMs, ours.wrong + ours.failed, bareShare,
            ref.seeks ? ref.totalMs / ref.seeks : 0.0, Ratio(oursShare, bareShare));
    }

    std::printf("\nunpaced (mean ms per frame until it is there; ratio ours / bare accurate seek)\n");
    std::printf("%-15s | %9s %6s | %9s | %6s\n", "case", "ours ms", "wrong", "bare ms", "ratio");
    for (const Case& c : cases) {
        int wrong = 0;
        const double ours = WorkerMsPerFrame(path, c.from, c.rate, &wrong);
        const Bare ref = RunBare(bare, c.from, c.rate);
        const double bareMs = ref.seeks ? ref.totalMs / ref.seeks : 0;
        std::printf("%-15s | %9.1f %6d | %9.1f | %6.2f\n", c.name, ours, wrong, bareMs, Ratio(ours, bareMs));
    }

    // One-frame steps back from 119 through most of a group and across a keyframe, each waited
    // for; the worker starts from a still frame with nothing cached backwards.
    {
        int wrong = 0;
        const int steps = 40;
        FrameStepWorker worker;
        OpenShowing(worker, path, 119);
        double oursTotal = 0;
        double oursFirst = 0;
        for (int i = 1; i <= steps; ++i) {
            const LONGLONG f = 119 - i;
            QElapsedTimer t;
            t.start();
            worker.Aim(f, -1.0);
            QImage image;
            Status status;
            while ((status = worker.Take(f, &image)) == Status::Pending)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const double ms = Ms(t);
            if (i == 1)
                oursFirst = ms;
            oursTotal += ms;
            if (status != Status::Ready || Barcode(image) != f)
                ++wrong;
        }
        double bareTotal = 0;
        bare.SeekAndWait(119 * kFrameTime * 100 + kFrameTime * 50);
        for (int i = 1; i <= steps; ++i) {
            QElapsedTimer t;
            t.start();
            bare.SeekAndWait((119 - i) * kFrameTime * 100 + kFrameTime * 50);
            bareTotal += Ms(t);
        }
        std::printf(
            "\none-frame step back from 119, %d steps: ours %.2f ms per step (first %.0f ms), bare accurate "
            "seek %.2f ms, ratio %.2f (goal <= 0.3), wrong %d\n",
            steps, oursTotal / steps, oursFirst, bareTotal / steps, Ratio(oursTotal, bareTotal), wrong);
    }
    return 0;
}
