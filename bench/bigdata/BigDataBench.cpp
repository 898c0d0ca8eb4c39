// The whole viewer (main frame, list, video view, map and graph) opening one recording whose
// data file is far larger than any recording's, against the same recording with an ordinary
// data file of one minute, measured in the same run:
//   - the folder reload (scan, list, map, graph);
//   - the longest block of the user-interface thread from the open until 10 s after it: the
//     largest gap between two ticks of a 2 ms timer on that thread.
// Two more cards carry a data file just under the size the catalogue still reads: one in the
// recorder's own mix of sentences, one of fixes only (ten a second): the longest track that is
// read and drawn.
//   bench_bigdata [megabytes=100]
#include "catalogue/DataFileParser.h"
#include "catalogue/QuorvelDoc.h"
#include "common/BenchApplication.h"
#include "common/BenchVideo.h"
#include "platform/CreateContext.h"
#include "platform/MessageBox.h"
#include "shell/MainFrame.h"
#include "views/ContentListView.h"
#include "views/MapView.h"

#include "DataGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{

struct Figures {
    double reloadMs = 0;
    double openCallMs = 0;
    double longestBlockMs = 0;
    double blockEndsAtMs = 0; // from the open's start
    std::size_t fixes = 0;
    std::size_t samples = 0;
    int boxes = 0;
    bool routeDrawn = false;
    double routeDrawnAtMs = 0; // from the open's start, when after the 10 s
};

// The recorder's mix of sentences (one fix and ten samples a second), or fixes only.
datagen::DataFileSpec Mix(bool fixesOnly)
{
    datagen::DataFileSpec data;
    data.turnPerSecond = 0.5;
    if (fixesOnly) {
        data.fixesPerSecond = 10;
        data.samplesPerSecond = 0;
    }
    return data;
}

// How many seconds of a mix make a data file of about `bytes`.
int SecondsFor(double bytes, datagen::DataFileSpec data)
{
    data.seconds = 1000;
    return static_cast<int>(bytes / (static_cast<double>(datagen::MakeDataFile(data).size()) / 1000));
}

// One card in folder: the video and a data file of `seconds` seconds of a mix.
bool WriteCard(const QString& folder, const QString& video, datagen::DataFileSpec data, int seconds)
{
    datagen::RecordingSpec spec;
    spec.stem = "20120123_131415N";
    spec.data = data;
    spec.data.seconds = seconds;
    datagen::WriteCard(folder.toStdString(), { spec });
    const QString media = folder + QStringLiteral("/20120123_131415N.avi");
    return QFile::remove(media) && QFile::copy(video, media);
}

Figures Measure(const QString& card)
{
    Figures f;
    platform::MessageBoxInterceptor boxes;
    CQuorvelDoc doc;
    auto frame = std::make_unique<CMainFrame>();
    platform::CreateContext context;
    context.m_pCurrentDoc = &doc;
    context.m_pCurrentFrame = frame.get();
    if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, &context))
        return f;
    doc.SetProgressSink(frame->GetProgressViewer());
    frame->InitialUpdateFrame(&doc);
    frame->ShowWindow(SW_SHOW);
    if (!QTest::qWaitForWindowExposed(frame.get()))
        std::fprintf(stderr, "the window was not shown\n");
    // The map pane settles on its first page before anything is measured.
    auto* map = dynamic_cast<CMapView*>(frame->GetMapView());
    if (!QTest::qWaitFor([&] { return map && map->IsCurrentPageLoaded(); }, 60000))
        std::fprintf(stderr, "the map's first page did not load\n");

    doc.SetFolder(card);
    QElapsedTimer clock;
    clock.start();
    frame->ReloadFolder();
    f.reloadMs = clock.nsecsElapsed() / 1e6;
    if (!doc.GetInfoArray().empty()) {
        f.fixes = doc.GetInfoArray()[0].fixes.size();
        f.samples = doc.GetInfoArray()[0].samples.size();
    }
    QTest::qWait(500);

    // The heartbeat: the largest gap between two ticks from the open until 10 s after it.
    QElapsedTimer sinceTick;
    QElapsedTimer sinceOpen;
    bool measuring = false;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(2);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const double gap = sinceTick.nsecsElapsed() / 1e6;
        sinceTick.restart();
        if (measuring && gap > f.longestBlockMs) {
            f.longestBlockMs = gap;
            f.blockEndsAtMs = sinceOpen.nsecsElapsed() / 1e6;
        }
    });
    sinceTick.start();
    heartbeat.start();
    QTimer::singleShot(20, [&] {
        measuring = true;
        sinceOpen.start();
        sinceTick.restart();
        frame->GetContentListView()->OpenContent(0);
        f.openCallMs = sinceOpen.nsecsElapsed() / 1e6;
    });
    if (!QTest::qWaitFor([&] { return measuring && sinceOpen.elapsed() >= 10000; }, 20000))
        std::fprintf(stderr, "the open did not start\n");
    heartbeat.stop();
    // How long the whole route took to reach the page (its last slice handed over).
    const auto drawn = [&] {
        return map && map->CurrentPage() == CMapView::Page::Map && map->IsCurrentPageLoaded()
            && !map->IsTimerActive(CMapView::ID_TIMER_ROUTE) && map->IsRoutesDrawn() == 1;
    };
    f.routeDrawn = drawn() || QTest::qWaitFor(drawn, 120000);
    f.routeDrawnAtMs = sinceOpen.nsecsElapsed() / 1e6;
    f.boxes = boxes.Count();
    doc.SetProgressSink(nullptr);
    frame.reset();
    return f;
}

void Print(const char* name, const Figures& f, const Figures& reference)
{
    std::printf("%s: %zu fixes, %zu samples read; %d message box(es); route drawn: %s", name, f.fixes,
        f.samples, f.boxes, f.routeDrawn ? "yes" : "no");
    if (f.routeDrawn && f.routeDrawnAtMs > 10100)
        std::printf(" (all of it %.1f s after the open)", f.routeDrawnAtMs / 1000);
    std::printf("\n");
    std::printf("  folder reload           %9.1f ms   (ordinary %7.1f ms, ratio %6.2f)\n", f.reloadMs,
        reference.reloadMs, f.reloadMs / reference.reloadMs);
    std::printf("  open call               %9.1f ms   (ordinary %7.1f ms, ratio %6.2f)\n", f.openCallMs,
        reference.openCallMs, f.openCallMs / reference.openCallMs);
    std::printf(
        "  longest UI block        %9.1f ms   (ordinary %7.1f ms, ratio %6.2f; goal < 500 ms), ending "
        "%.0f ms after the open began\n",
        f.longestBlockMs, reference.longestBlockMs, f.longestBlockMs / reference.longestBlockMs,
        f.blockEndsAtMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    BenchApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));

    // A small barcoded recording of 10 s; the data files are what differs.
    const QString videogen = QStringLiteral(QUORVEL_VIDEOGEN);
    QProcess gen;
    const QString video = dir.filePath(QStringLiteral("clip.avi"));
    gen.start(videogen,
        { QStringLiteral("--out"), video, QStringLiteral("--container"), QStringLiteral("avi"),
            QStringLiteral("--size"), QStringLiteral("320x240"), QStringLiteral("--frames"),
            QStringLiteral("250"), QStringLiteral("--fps"), QStringLiteral("25") });
    if (!gen.waitForFinished(600000) || gen.exitCode() != 0) {
        std::fprintf(stderr, "bench_bigdata: the video generator failed\n");
        return 1;
    }

    const QString ordinary = dir.filePath(QStringLiteral("ordinary"));
    const QString big = dir.filePath(QStringLiteral("big"));
    const QString bound = dir.filePath(QStringLiteral("bound"));
    const QString boundFixes = dir.filePath(QStringLiteral("boundfixes"));
    const double under = CDataFileParser::kMaxDataFileBytes * 0.99;
    if (!WriteCard(ordinary, video, Mix(false), 60)
        || !WriteCard(big, video, Mix(false), SecondsFor(megabytes * 1048576.0, Mix(false)))
        || !WriteCard(bound, video, Mix(false), SecondsFor(under, Mix(false)))
        || !WriteCard(boundFixes, video, Mix(true), SecondsFor(under, Mix(true)))) {
        std::fprintf(stderr, "bench_bigdata: could not write the cards\n");
        return 1;
    }
    const auto size = [](const QString& card) {
        return QFileInfo(card + QStringLiteral("/data/20120123_131415N.dat")).size() / 1048576.0;
    };
    std::printf(
        "data files: ordinary %.3f MiB, big %.1f MiB, largest read %.1f MiB (mix) and %.1f MiB (fixes "
        "only)\n",
        size(ordinary), size(big), size(bound), size(boundFixes));

    Measure(ordinary); // warm-up: code, fonts, the web engine
    const Figures reference = Measure(ordinary);
    const Figures huge = Measure(big);
    const Figures largest = Measure(bound);
    const Figures longest = Measure(boundFixes);
    Print("ordinary", reference, reference);
    Print("big", huge, reference);
    Print("largest read, recorder's mix", largest, reference);
    Print("largest read, fixes only", longest, reference);
    return 0;
}
