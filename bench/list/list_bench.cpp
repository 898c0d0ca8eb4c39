// list_bench [recordings=1000]
//
// 1. bare:   a plain GStreamer pipeline per file, one after another on one thread, taking the
//            first frame at 32 x 32 (the reference, measured in this run).
// 2. list:   the recordings list filling the same card: time until every row has its picture,
//            and the longest gap between two ticks of a 1 ms timer on the user-interface thread.
// 3. again:  the same card filled once more: how many files were decoded again (goal: none).

#include "DataGenerator.h"
#include "catalogue/QuorvelDoc.h"
#include "views/ContentListModel.h"
#include "views/ContentListView.h"
#include "views/ThumbnailLoader.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace
{

QString MakeVideo(const QString& container)
{
    const QString path = QStringLiteral(QUORVEL_BENCH_DIR "/base.") + container;
    if (QFile::exists(path))
        return path;
    QProcess gen;
    gen.start(QStringLiteral(QUORVEL_VIDEOGEN),
        { QStringLiteral("--out"), path, QStringLiteral("--container"), container, QStringLiteral("--frames"),
            QStringLiteral("25"), QStringLiteral("--size"), QStringLiteral("320x240") });
    if (!gen.waitForFinished(120000) || gen.exitCode() != 0)
        return {};
    return path;
}

// The reference: the shortest plain pipeline that yields the same 32 x 32 first frame.
bool BareGrab(const QString& path)
{
    gchar* escaped = g_strescape(QFile::encodeName(path).constData(), nullptr);
    const QByteArray description = QByteArray("filesrc location=\"") + escaped
        + "\" ! decodebin ! videoconvert ! videoscale add-borders=false ! "
          "video/x-raw,format=RGB,width=32,height=32 ! appsink name=grab sync=false";
    g_free(escaped);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    g_clear_error(&error);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "grab");
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 5 * GST_SECOND);
    const bool ok = sample != nullptr;
    if (sample)
        gst_sample_unref(sample);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return ok;
}

double ThreadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct FillResult {
    double ms = 0;
    double longestStallMs = 0;
    double fillCallMs = 0;
    double stallAtMs = 0; // when the longest stall ended, from the start of the fill
    // The most processor time the UI thread itself spent between two ticks: the part of a stall
    // that is the program's work rather than waiting for a core on a busy machine.
    double longestBusyMs = 0;
    int decodes = 0;
    int rowsWithPicture = 0;
};

FillResult Fill(CContentListView& list, CQuorvelDoc& doc)
{
    FillResult result;
    const int decodesBefore = list.Thumbnails()->DecodeCount();
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    double cpuAtTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = sinceTick.nsecsElapsed() / 1e6;
        const double cpu = ThreadCpuMs();
        result.longestBusyMs = std::max(result.longestBusyMs, cpu - cpuAtTick);
        cpuAtTick = cpu;
        if (gap > result.longestStallMs) {
            result.longestStallMs = gap;
            result.stallAtMs = clock.nsecsElapsed() / 1e6;
        }
        sinceTick.restart();
    });
    QEventLoop loop;
    QObject::connect(&list, &CContentListView::ThumbnailsFinished, &loop, &QEventLoop::quit);
    doc.ReloadRecordings(); // the catalogue's own scan is not the list's to answer for
    ticker.start(1);
    sinceTick.start();
    cpuAtTick = ThreadCpuMs();
    clock.start();
    QElapsedTimer call;
    call.start();
    list.ClearList();
    doc.UpdateAllViews(nullptr, 0, nullptr); // the refill, as the frame's reload sends it
    result.fillCallMs = call.nsecsElapsed() / 1e6;
    result.longestStallMs = std::max(result.longestStallMs, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
    result.longestBusyMs = std::max(result.longestBusyMs, ThreadCpuMs() - cpuAtTick);
    cpuAtTick = ThreadCpuMs();
    if (list.Thumbnails()->Pending() > 0)
        loop.exec();
    result.ms = clock.nsecsElapsed() / 1e6;
    ticker.stop();
    result.decodes = list.Thumbnails()->DecodeCount() - decodesBefore;
    for (int row = 0; row < list.Model()->rowCount(); ++row)
        result.rowsWithPicture += list.Model()->index(row, 0).data(Qt::DecorationRole).isValid() ? 1 : 0;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    const QString avi = MakeVideo(QStringLiteral("avi"));
    const QString mp4 = MakeVideo(QStringLiteral("mp4"));
    if (avi.isEmpty() || mp4.isEmpty()) {
        std::fprintf(stderr, "list_bench: videogen failed\n");
        return 1;
    }
    const QString card = QStringLiteral(QUORVEL_BENCH_DIR "/card");
    QDir(card).removeRecursively();
    datagen::WriteCard(card.toStdString(), datagen::MakeCardLayout(count, 1));
    QStringList videos;
    QDirIterator it(card, { QStringLiteral("*.avi"), QStringLiteral("*.mp4") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile::remove(path);
        QFile::copy(path.endsWith(QLatin1String(".mp4")) ? mp4 : avi, path);
        videos << path;
    }
    std::printf("card: %lld recordings (avi MJPEG+PCM, mp4 H.264+AAC, 320x240)\n",
        static_cast<long long>(videos.size()));

    QElapsedTimer clock;
    clock.start();
    int bareOk = 0;
    for (const QString& path : std::as_const(videos))
        bareOk += BareGrab(path) ? 1 : 0;
    const double bareMs = clock.nsecsElapsed() / 1e6;
    std::printf("bare GStreamer, one after another: %.0f ms (%d pictures)\n", bareMs, bareOk);

    CQuorvelDoc doc;
    doc.SetFolder(card);
    CContentListView list(&doc);
    list.SetThumbnailLoader(std::make_unique<ThumbnailLoader>(
        ThumbnailLoader::DefaultGrabber(), std::make_shared<ThumbnailCache>()));
    list.resize(360, 600);
    list.show();
    // The window is up and painted long before the user picks a folder: its first layout, fonts
    // and paint are not part of a fill.
    list.OnInitialUpdate();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        app.processEvents(QEventLoop::AllEvents, 50);

    const FillResult first = Fill(list, doc);
    std::printf("list, %d workers: %.0f ms until every picture is set (%d rows with a picture, %d decodes)\n",
        list.Thumbnails()->MaxThreads(), first.ms, first.rowsWithPicture, first.decodes);
    std::printf("  ratio to bare: %.2fx (goal <= 0.5x)\n", first.ms / bareMs);
    std::printf("  fill call: %.1f ms; longest stall of the UI thread: %.1f ms, ending %.0f ms into the fill"
                " (goal < 50 ms)\n",
        first.fillCallMs, first.longestStallMs, first.stallAtMs);
    std::printf(
        "  most UI-thread processor time between two ticks: %.1f ms (the rest of a stall is waiting for a "
        "core)\n",
        first.longestBusyMs);

    const FillResult second = Fill(list, doc);
    std::printf("second fill of the same card: %.0f ms, %d decodes (goal: 0), longest stall %.1f ms\n",
        second.ms, second.decodes, second.longestStallMs);
    return 0;
}
