// The G-sensor graph on a one-hour recording (36,000 samples, 3,600 fixes, 108,000 frames at
// 30 fps) in a 834 x 180 pane, the size it has in the 1024 x 768 main window:
//   - RebuildGraph (goal under 100 ms),
//   - one repaint with the marker and the panel texts, median of 100 (goal under 16 ms), against
//     copying a picture of the same size, the least a paint can do,
//   - the frame-to-sample table in one pass against the scan from the first sample per frame.
// Run with QT_QPA_PLATFORM=offscreen. Prints figures and ratios; asserts nothing.

#include "DataGenerator.h"
#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "testing/NullMainFrame.h"
#include "views/AccelSensorGraphView.h"
#include "views/SampleTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include "testing/FakeMediaPlayView.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

class BenchVideo : public QWidget, public NullMediaPlayView
{
public:
    using QWidget::QWidget;
    PlayViewState GetPlayState() const override { return PlayViewPaused; }
    // The int argument is ignored. The same time is written through the pointer on every call, so
    // the pointer must not be null.
    HRESULT GetMediaTime(int, std::int64_t* time) override
    {
        *time = 12'345'678'900;
        return S_OK;
    }
};

class BenchMap : public IMapView
{
public:
    void Reload() override { }
    void DrawWholeRoute() override { }
    HRESULT GetPageSize(int*, int*) override { return E_FAIL; }
    void DrawPageToImage(QImage&) override { }
    // One fix per 30 frames, as with one fix a second at 30 fps: frame 54,003 gives fix 1,800.
    int FindFixForFrame(int frame) const override { return frame / 30; }
};

class BenchFrame : public QWidget, public NullMainFrame
{
public:
    CQuorvelDoc* GetDocument() const override { return doc; }
    // The method is const, but it must hand out a pointer that can change the map member, hence
    // the cast.
    IMapView* GetMapView() const override { return const_cast<BenchMap*>(&map); }
    int CheckContent() override { return 0; }

    // This must be set before the graph view is created in main.
    CQuorvelDoc* doc = nullptr;
    BenchMap map;
};

// Takes the vector by value so that sorting leaves the caller's copy alone. For an even count it
// returns the upper middle value: with 10 timings it returns index 5, the sixth smallest. The
// vector must not be empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(const QElapsedTimer& t)
{
    // Converts nanoseconds to milliseconds: 2,500,000 ns gives 2.5.
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // A platform the caller has already chosen is kept. It has to be set before QApplication is
    // built, because that is when Qt reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    constexpr int kSeconds = 3600;
    // 30 frames a second over 3,600 seconds gives 108,000 frames.
    constexpr std::int64_t kFrames = 30LL * kSeconds;
    constexpr std::int64_t kFrameTime = 333333;

    QTemporaryDir dir;
    datagen::RecordingSpec spec;
    spec.folder = "NORMAL";
    spec.stem = datagen::RecorderStem(spec.data.start, 'N');
    spec.data.seconds = kSeconds;
    spec.data.samplesPerSecond = 10;
    spec.data.fixesPerSecond = 1;
    datagen::WriteCard(dir.path().toStdString(), { spec });

    CQuorvelDoc doc;
    doc.SetFolder(dir.path());
    doc.ReloadRecordings();
    // 3,600 seconds at 10 samples a second gives 36,000 samples. Anything else means the timings
    // would describe a different recording.
    if (doc.GetInfoArray().size() != 1 || doc.GetInfoArray()[0].samples.size() != 36000) {
        std::fprintf(stderr, "the generated recording did not load as expected\n");
        return 1;
    }
    doc.SetCurrentIndex(0);
    doc.SetFrameCount(kFrames);
    doc.SetFrameTime(kFrameTime);
    // The duration is frames times frame time: 108,000 × 333,333 = 35,999,964,000.
    doc.SetDuration(kFrames * kFrameTime);
    // Frame 54,003, near the middle of the recording.
    doc.SetCurrentFrame(kFrames / 2 + 3);

    BenchFrame frame;
    frame.doc = &doc;
    // The frame owns this widget as its Qt parent, so no variable keeps it.
    new BenchVideo(&frame);
    auto* view = new CAccelSensorGraphView(&doc, &frame);
    frame.resize(834, 180);
    view->setGeometry(0, 0, 834, 180);
    frame.show();
    doc.SendInitialUpdate();
    // Lets the show and the initial update finish before anything is timed.
    QApplication::processEvents();

    // Rebuild.
    std::vector<double> rebuilds;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        view->RebuildGraph();
        rebuilds.push_back(Ms(t));
    }
    const double rebuild = Median(rebuilds);
    std::printf("samples %zu, frames %lld, table entries %zu, plotted %d\n",
        doc.GetInfoArray()[0].samples.size(), static_cast<long long>(kFrames), view->GetSampleTable().size(),
        view->GetCurves().plotted);
    std::printf("rebuild: %.2f ms (median of 10); goal 100 ms, ratio %.3f\n", rebuild, rebuild / 100.0);

    // Repaint with marker and panel texts, against a bare copy of a picture of the same size.
    std::vector<double> paints;
    for (int i = 0; i < 100; ++i) {
        // Frames 3, 1,003 and so on up to 99,003 all lie below 108,000, so each repaint draws the
        // marker at a new place.
        doc.SetCurrentFrame(3 + i * 1000);
        QElapsedTimer t;
        t.start();
        // repaint paints at once, unlike update, so the timer covers the whole paint.
        view->repaint();
        paints.push_back(Ms(t));
    }
    const double paint = Median(paints);
    QPixmap source(834, 180);
    source.fill(Qt::gray);
    struct Blit : QWidget {
        QPixmap* pixmap = nullptr;
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.drawPixmap(0, 0, *pixmap);
        }
    } blit;
    blit.pixmap = &source;
    blit.resize(834, 180);
    blit.show();
    // Lets the first paint that follows show happen before the timed copies.
    QApplication::processEvents();
    std::vector<double> copies;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer t;
        t.start();
        blit.repaint();
        copies.push_back(Ms(t));
    }
    const double copy = Median(copies);
    std::printf("repaint: %.3f ms (median of 100); goal 16 ms, ratio %.3f; bare picture copy %.3f ms, "
                "ratio %.2f\n",
        paint, paint / 16.0, copy, copy > 0 ? paint / copy : 0.0);

    // The frame-to-sample table: one pass against a scan per frame.
    int failures = 0;
    const std::vector<graph::SampleTime> times
        = graph::ConvertSampleTimes(doc.GetInfoArray()[0].samples, &failures);
    // The first sample's time serves as the sync point, or 0 when no sample converted.
    const std::int64_t syncMs = times.empty() ? 0 : times.front().ms;
    QElapsedTimer t;
    t.start();
    const graph::FrameSampleTable table = graph::BuildFrameSampleTable(times, syncMs, kFrameTime, kFrames);
    const double onePass = Ms(t);
    t.start();
    std::size_t scanned = 0;
    std::size_t mismatches = 0;
    for (std::int64_t f = 0; f < kFrames; ++f) {
        const int s = graph::ScanSampleForFrame(times, syncMs, kFrameTime, f);
        if (s >= 0)
            ++scanned;
        // A frame missing from the table counts as -1, the same value the scan gives when it finds
        // no sample, so only real disagreements count.
        const auto it = table.find(static_cast<int>(f));
        if ((it == table.end() ? -1 : it->second) != s)
            ++mismatches;
    }
    const double scan = Ms(t);
    std::printf("frame-to-sample table: one pass %.2f ms (%zu entries), scan per frame %.1f ms (%zu entries, "
                "%zu differences); scan / one pass %.0f\n",
        onePass, table.size(), scan, scanned, mismatches, onePass > 0 ? scan / onePass : 0.0);
    // The figures are printed either way. The exit code is 1 only when the table and the scan
    // disagree on some frame.
    return mismatches == 0 ? 0 : 1;
}
