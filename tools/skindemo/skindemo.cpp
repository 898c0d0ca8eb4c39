// Renders the viewer's main window and its processing popup into PNG files, each composited on a plain
// backdrop through its window region, so that the skin can be looked at without a display.
//
//   skindemo <output folder> [<card folder>]
//
// With a card folder it also loads the card the way 파일 > 폴더 지정 does, opens a recording, moves
// it on a few seconds and writes the whole window as viewer_with_card.png, the map pane as
// map_fitted.png, the report's print preview as print_preview.png and the report itself as
// report.pdf (tools/screenshots.sh turns its first page into a picture).

#include "catalogue/QuorvelDoc.h"
#include "platform/CreateContext.h"
#include "platform/Window.h"
#include "shell/MainFrame.h"
#include "shell/QtRuntime.h"
#include "skin/Global.h"
#include "skin/ProgressViewer.h"
#include "views/ContentListView.h"
#include "views/MapView.h"
#include "views/PrintView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace
{

// The popup's activation handler is protected; the demo shows both caption states.
class DemoPopup : public CProgressViewer
{
public:
    using CProgressViewer::OnActivate;
};

// The window through its region, on a backdrop with some room around it.
QImage Composite(platform::Window& window)
{
    const QImage shot = window.grab().toImage();
    QImage out(shot.width() + 48, shot.height() + 48, QImage::Format_RGB32);
    QPainter p(&out);
    QLinearGradient back(0, 0, 0, out.height());
    back.setColorAt(0, QColor(0x4A, 0x5A, 0x70));
    back.setColorAt(1, QColor(0x2C, 0x36, 0x45));
    p.fillRect(out.rect(), back);
    p.setClipRegion(window.GetWindowRgn().translated(24, 24));
    p.drawImage(24, 24, shot);
    return out;
}

void Hover(QWidget& w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
}

// Creates the main window over doc as the program does and shows it at the screen's corner.
bool ShowFrame(CMainFrame& frame, CQuorvelDoc& doc)
{
    frame.setWindowTitle(QStringLiteral("Quorvel"));
    platform::CreateContext context;
    context.m_pCurrentDoc = &doc;
    context.m_pCurrentFrame = &frame;
    if (!frame.LoadFrame(CSkinFrameWnd::kSkinMenuId, WS_OVERLAPPEDWINDOW, &context)) {
        std::fprintf(stderr, "skindemo: the main window could not be created\n");
        return false;
    }
    doc.SetProgressSink(frame.GetProgressViewer());
    frame.InitialUpdateFrame(&doc);
    frame.move(0, 0);
    frame.show();
    return true;
}

// Lets the window settle: pictures decode, the map page loads, thumbnails arrive.
void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds or ms have passed; whether it holds.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

bool Save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "skindemo: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: skindemo <output folder> [<card folder>]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/nanum/NanumGothic.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"));
    QApplication::setFont(QFont(QStringLiteral("NanumGothic"), 9));
    // As the program starts: Qt's own dialogs (the print preview) in Korean, a quiet web engine.
    QtRuntime::InstallKoreanTranslations();
    QtRuntime::QuietWebEngineStartUp();

    g_global.LoadBitmaps();
    g_global.LoadIcons();
    const COLORREF palette[5]
        = { RGB(255, 0, 255), RGB(255, 255, 255), RGB(51, 51, 51), RGB(0, 0, 0), RGB(178, 178, 178) };
    for (UINT i = 0; i < 5; ++i)
        g_global.SetColor(i, palette[i]);

    bool ok = true;
    {
        CQuorvelDoc doc;
        CMainFrame frame;
        if (!ShowFrame(frame, doc))
            return 1;
        QApplication::processEvents();
        const QImage shot = Composite(frame);
        ok &= Save(shot, out + QStringLiteral("/frame.png"));
        // The caption's left half and right end, three times as large.
        ok &= Save(
            shot.copy(16, 16, 480, 40).scaled(1440, 120, Qt::IgnoreAspectRatio, Qt::FastTransformation),
            out + QStringLiteral("/caption_left_zoom.png"));
        ok &= Save(shot.copy(shot.width() - 200, 16, 200, 40)
                       .scaled(600, 120, Qt::IgnoreAspectRatio, Qt::FastTransformation),
            out + QStringLiteral("/caption_right_zoom.png"));
        Hover(frame, QPoint(260, 12));
        ok &= Save(Composite(frame)
                       .copy(16, 16, 480, 40)
                       .scaled(1440, 120, Qt::IgnoreAspectRatio, Qt::FastTransformation),
            out + QStringLiteral("/caption_title_hover_zoom.png"));
        Hover(frame, QPoint(1000, 12));
        const QImage closeHover = Composite(frame);
        ok &= Save(closeHover.copy(closeHover.width() - 200, 16, 200, 40)
                       .scaled(600, 120, Qt::IgnoreAspectRatio, Qt::FastTransformation),
            out + QStringLiteral("/caption_close_hover_zoom.png"));
    }
    if (argc == 3) {
        CQuorvelDoc doc;
        CMainFrame frame;
        if (!ShowFrame(frame, doc))
            return 1;
        Settle(500);
        doc.SetFolder(QString::fromLocal8Bit(argv[2]));
        frame.ReloadFolder();
        Settle(1500);
        if (doc.GetPathArray().isEmpty()) {
            std::fprintf(stderr, "skindemo: no recordings under %s\n", argv[2]);
            return 1;
        }
        // An event recording, a few seconds in, so that the graph shows its jolt.
        int row = 0;
        for (int i = 0; i < doc.GetPathArray().size(); ++i) {
            if (doc.GetInfo(i).kind == 1)
                row = i;
        }
        frame.GetContentListView()->OpenContent(row);
        Settle(2500);
        for (int i = 0; i < 100; ++i)
            frame.OnFrameForward();
        Settle(3000);
        ok &= Save(Composite(frame), out + QStringLiteral("/viewer_with_card.png"));

        // The map pane once the route is drawn on the map page.
        CMapView* map = frame.GetMapView();
        if (map
            && WaitFor(
                [map] {
                    return map->CurrentPage() == CMapView::Page::Map && map->IsCurrentPageLoaded()
                        && map->IsRoutesDrawn() == 1;
                },
                30000)) {
            Settle(500);
            ok &= Save(map->grab().toImage(), out + QStringLiteral("/map_fitted.png"));
        } else {
            std::fprintf(stderr, "skindemo: the map page did not draw the route\n");
            ok = false;
        }

        // The report: its preview as the print-preview command opens it, and as a PDF.
        CPrintView* print = frame.GetPrintView();
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(QPageLayout(
            QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        printer.setFullPage(true);
        print->SetPrinter(&printer);
        QImage preview;
        QTimer::singleShot(0, [&preview] {
            QPrintPreviewDialog* dialog = nullptr;
            WaitFor(
                [&dialog] {
                    dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
                    return dialog != nullptr;
                },
                30000);
            if (!dialog)
                return;
            Settle(1500);
            preview = dialog->grab().toImage();
            dialog->reject();
        });
        print->OnFilePrintPreview();
        ok &= !preview.isNull() && Save(preview, out + QStringLiteral("/print_preview.png"));
        ok &= print->PrintToPdf(out + QStringLiteral("/report.pdf"), 300);
        print->SetPrinter(nullptr);
    }
    {
        DemoPopup dialog;
        dialog.CreatePopup();
        dialog.SetProgress(72);
        dialog.show();
        QApplication::processEvents();
        dialog.OnActivate(WA_ACTIVE);
        ok &= Save(Composite(dialog), out + QStringLiteral("/dialog.png"));
        dialog.OnActivate(WA_INACTIVE);
        ok &= Save(Composite(dialog), out + QStringLiteral("/dialog_inactive.png"));
    }
    return ok ? 0 : 1;
}
