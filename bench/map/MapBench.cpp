// 1. Tables: the one-pass build of the frame-to-fix and fix-to-frame tables for one hour of video
//    (108,000 frames at 30 fps, 3,600 fixes) against the walk from the first fix for every frame.
// 2. Drawing: DrawWholeRoute of a recording with 3,600 fixes on the shipped map page, until the
//    page has handled its last call, against the same calls sent to the page one by one.
//   bench_map [runs=3]
#include "catalogue/QuorvelDoc.h"
#include "catalogue/TimeBase.h"
#include "views/FixTable.h"
#include "views/MapView.h"

#include "DataGenerator.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The walk from the first fix for each frame, with the fix instants converted once.
int WalkAllFrames(const tagDATAFILEINFO& info, std::int64_t frames, std::int64_t frameTime)
{
    const std::vector<std::int64_t> t = CFixTable::FixInstants(info);
    const std::int64_t sync = TimeBase::GetInstantMs(info.syncTime);
    QHash<int, int> frameToFix;
    QHash<int, int> fixToFrame;
    for (std::int64_t f = 0; f <= frames; ++f) {
        const std::int64_t frameMs = TimeBase::GetFrameWallClockMs(sync, f, frameTime);
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] < frameMs)
                continue;
            if (t[i] - frameMs < 1000) {
                frameToFix.insert(static_cast<int>(f), static_cast<int>(i));
                fixToFrame.insert(static_cast<int>(i), static_cast<int>(f));
            }
            break;
        }
    }
    return static_cast<int>(frameToFix.size());
}

// Runs script and waits for the page to answer: everything sent before it has run by then.
bool RoundTrip(QWebEngineView* browser, const QString& script = QStringLiteral("0"))
{
    bool done = false;
    browser->page()->runJavaScript(script, [&](const QVariant&) { done = true; });
    return QTest::qWaitFor([&] { return done; }, 60000);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());

    // One recording of one hour: a fix a second.
    QTemporaryDir card;
    datagen::RecordingSpec spec;
    spec.stem = "20120123_131415N";
    spec.data.seconds = 3600;
    spec.data.samplesPerSecond = 1;
    datagen::WriteCard(card.path().toStdString(), { spec });
    CQuorvelDoc doc;
    doc.SetFolder(card.path());
    doc.ReloadRecordings();
    if (doc.GetInfoArray().size() != 1 || doc.GetInfoArray()[0].fixes.size() != 3600) {
        std::fprintf(stderr, "bench_map: the generated recording did not load\n");
        return 1;
    }
    const tagDATAFILEINFO& info = doc.GetInfoArray()[0];
    const std::int64_t frames = 108000;
    const std::int64_t frameTime = 333333;

    // 1. Tables.
    double onePass = 1e300;
    double walk = 1e300;
    int entries = 0;
    for (int r = 0; r < runs; ++r) {
        CFixTable table;
        auto start = Clock::now();
        table.Build(info, frames, frameTime);
        onePass = std::min(onePass, Ms(start));
        entries = table.FrameEntries();
        start = Clock::now();
        const int reference = WalkAllFrames(info, frames, frameTime);
        walk = std::min(walk, Ms(start));
        if (reference != entries) {
            std::fprintf(stderr, "bench_map: tables differ (%d against %d entries)\n", entries, reference);
            return 1;
        }
    }
    std::printf("tables, %lld frames and %zu fixes (%d frame entries):\n", static_cast<long long>(frames),
        info.fixes.size(), entries);
    std::printf("  one pass          %9.2f ms   (goal < 50 ms)\n", onePass);
    std::printf("  walk per frame    %9.2f ms   (reference)\n", walk);
    std::printf("  ratio             %9.4f\n", onePass / walk);

    // 2. Drawing on the shipped page.
    CMapView view(&doc);
    view.resize(373, 373);
    view.show();
    view.OnInitialUpdate();
    if (!QTest::qWaitFor(
            [&] { return view.CurrentPage() == CMapView::Page::NoRoute && view.IsCurrentPageLoaded(); },
            60000)) {
        std::fprintf(stderr, "bench_map: the map pane did not come up\n");
        return 1;
    }
    doc.SetCurrentIndex(0);
    doc.SetFrameCount(frames);
    doc.SetFrameTime(frameTime);
    doc.SetCurrentFrame(54000);
    view.Reload();
    if (!QTest::qWaitFor(
            [&] {
                return view.CurrentPage() == CMapView::Page::Map && view.IsCurrentPageLoaded()
                    && !view.IsTimerActive(CMapView::ID_TIMER_ROUTE) && view.IsRoutesDrawn();
            },
            60000)) {
        std::fprintf(stderr, "bench_map: the map page did not load\n");
        return 1;
    }
    QStringList texts;
    view.SetScriptObserver([&](const QString& text) { texts << text; });
    double drawing = 1e300;
    double oneByOne = 1e300;
    double viewSide = 1e300;
    for (int r = 0; r < runs; ++r) {
        RoundTrip(view.Browser());
        texts.clear();
        auto start = Clock::now();
        view.DrawWholeRoute();
        viewSide = std::min(viewSide, Ms(start));
        // A route longer than a slice goes on arriving after the call returns.
        if (!QTest::qWaitFor([&] { return !view.IsRouteInSlices(); }, 60000))
            std::fprintf(stderr, "the route's slices did not all reach the page\n");
        RoundTrip(view.Browser());
        drawing = std::min(drawing, Ms(start));

        const QStringList calls = texts;
        RoundTrip(view.Browser());
        start = Clock::now();
        for (const QString& text : calls)
            view.Browser()->page()->runJavaScript(text);
        RoundTrip(view.Browser());
        oneByOne = std::min(oneByOne, Ms(start));
    }
    std::printf("whole route drawing, %zu fixes (%lld page calls):\n", info.fixes.size(),
        static_cast<long long>(texts.size()));
    std::printf(
        "  DrawWholeRoute    %9.2f ms   (goal < 1000 ms, until the page handled the last call)\n", drawing);
    std::printf("    of which the view %7.2f ms   (the tables and the calls of the first slice)\n", viewSide);
    std::printf("  one call a time   %9.2f ms   (reference: the same calls sent one by one)\n", oneByOne);
    std::printf("  ratio             %9.4f\n", drawing / oneByOne);
    return 0;
}
