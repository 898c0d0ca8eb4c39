// Report benchmark on a 1080p H.264 recording with sound, in a 25-pane grid with every pane
// selected, so that the report has 26 pages:
//   preview  the print preview command, run from the event loop as the menu runs it, with the
//            preview window's own pages shown one after another (page turns) until the last, then
//            closed, while a 2 ms heartbeat timer runs on the user-interface thread: the longest
//            gap between two beats                                        goal: < 250 ms
//            and the time until every page has been shown against 25 full-size frame decodes of
//            the same frames run in parallel (the work the report cannot do without)
//   again    the same preview a second time at the same position: the pictures are kept, so no
//            decode runs again (the time against the first preview)

#include "common/BenchApplication.h"
#include "common/BenchVideo.h"
#include "common/Figures.h"
#include "common/Heartbeat.h"
#include "common/VideoViewHost.h"
#include "testing/GridPanes.h"

#include "platform/media/FrameGrabber.h"
#include "playback/MediaPlayView.h"
#include "playback/MultiPlayView.h"
#include "views/PrintView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{

constexpr int kFrames = 250;
constexpr LONGLONG kFrameTime = 400000; // 25 fps
constexpr int kPanes = 25;
constexpr LONGLONG kPosition = 100;

using bench::VideoViewHost;

using bench::Heartbeat;

struct PreviewRun {
    double longestBlockMs = -1;
    double allShownMs = -1;
    int pagesShown = 0;
};

// The preview window as the program shows it, whose pages are then turned one by one, each turn
// its own event as a click would be; closed after the last.
PreviewRun Preview(CPrintView* print, int pageCount)
{
    PreviewRun run;
    QElapsedTimer t;
    CPrintView::Dialogs dialogs = CPrintView::DefaultDialogs();
    dialogs.preview = [&](QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint) {
        QPrintPreviewDialog dialog(&printer, parent);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&paint](QPrinter* target) { paint(target); });
        auto* widget = dialog.findChild<QPrintPreviewWidget*>();
        int page = 0;
        QTimer turner;
        QObject::connect(&turner, &QTimer::timeout, &dialog, [&] {
            if (!widget || !dialog.isVisible())
                return;
            if (page >= pageCount || page >= widget->pageCount()) {
                run.allShownMs = Ms(t);
                dialog.accept();
                return;
            }
            ++page;
            widget->setCurrentPage(page);
            dialog.grab(); // the page on show is drawn
            run.pagesShown = page;
        });
        turner.start(0);
        dialog.exec();
    };
    CPrintView::SetDialogs(dialogs);

    Heartbeat heartbeat;
    heartbeat.Start();
    bool done = false;
    QTimer::singleShot(0, print, [&] {
        t.start();
        print->OnFilePrintPreview();
        done = true;
    });
    const bool ended = QTest::qWaitFor([&] { return done; }, 600000);
    run.longestBlockMs = heartbeat.Stop();
    if (!ended)
        run.allShownMs = -1; // the preview never ended: nothing to report
    CPrintView::SetDialogs(CPrintView::DefaultDialogs());
    return run;
}

// The reference: the full-size frames of the 25 panes decoded side by side, each from its file.
double ParallelDecodes(const QString& path)
{
    QElapsedTimer t;
    t.start();
    std::atomic<int> ok { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < kPanes; ++i) {
        threads.emplace_back([&, i] {
            platform::media::FrameGrabOptions options;
            options.size = QSize();
            options.timeoutMs = 60000;
            const long long time = (kPosition + i) * kFrameTime + kFrameTime / 2;
            if (!platform::media::GrabFrameAt(path, time, options).isNull())
                ++ok;
        });
    }
    for (auto& thread : threads)
        thread.join();
    return ok == kPanes ? Ms(t) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    const QString path = MakeBench1080pVideo(QStringLiteral(QUORVEL_VIDEOGEN),
        QStringLiteral(QUORVEL_BENCH_DIR), QStringLiteral("report-1080p.mp4"), kFrames);
    if (path.isEmpty()) {
        std::fprintf(stderr, "report_bench: cannot make the test video\n");
        return 1;
    }
    std::printf("file: %s (1920x1080 H.264 + AAC, %d frames, 25 fps, keyframe every 30)\n",
        QFile::encodeName(path).constData(), kFrames);

    VideoViewHost frame;
    if (!frame.OpenVideo(path, 900)) {
        std::fprintf(stderr, "report_bench: cannot open the recording\n");
        return 1;
    }
    auto* print = new CPrintView(&frame.document, &frame);
    print->setGeometry(0, 720, 10, 0);
    print->SetMediaPlayView(frame.view);
    print->show();
    frame.print = print;
    frame.document.SetCurrentFrame(kPosition);
    frame.document.UpdateAllViews(nullptr);
    frame.view->GetPlayer()->WaitUntilSettled(20000);
    frame.view->SetLayout(TRUE, kPanes, FALSE);
    if (!quorvel_test::WaitForPanes(frame.view, 120000)) {
        std::fprintf(stderr, "report_bench: the grid did not open\n");
        return 1;
    }
    for (int i = 0; i < kPanes; ++i) {
        CMultiPlayView* pane = frame.view->GetPane(i);
        pane->GetPlayer()->WaitUntilSettled(20000);
        QTest::mouseClick(pane, Qt::LeftButton, {}, pane->rect().center());
        if (!pane->IsPaneSelected()) {
            std::fprintf(stderr, "report_bench: pane %d is not selected\n", i);
            return 1;
        }
    }

    const double reference = ParallelDecodes(path);
    const PreviewRun first = Preview(print, kPanes + 1);
    const PreviewRun again = Preview(print, kPanes + 1);
    if (reference < 0 || first.allShownMs < 0 || again.allShownMs < 0 || first.pagesShown != kPanes + 1) {
        std::fprintf(stderr, "report_bench: a run failed (pages shown %d)\n", first.pagesShown);
        return 1;
    }
    std::printf("print preview, 25 frame pages: longest block of the user-interface thread %.0f ms (goal"
                " < 250 ms, ratio %.2f); every page shown after %.0f ms, 25 full-size decodes in"
                " parallel %.0f ms, ratio %.2f\n",
        first.longestBlockMs, first.longestBlockMs / 250.0, first.allShownMs, reference,
        first.allShownMs / reference);
    std::printf("the same preview again at the same position: longest block %.0f ms, every page shown"
                " after %.0f ms, %.2f of the first preview's time\n",
        again.longestBlockMs, again.allShownMs, again.allShownMs / first.allShownMs);
    return 0;
}
