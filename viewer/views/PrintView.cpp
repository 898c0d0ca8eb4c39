#include "views/PrintView.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/AtomicFileWriter.h"
#include "platform/CommandIds.h"
#include "platform/MessageBox.h"
#include "playback/MediaPlayView.h"
#include "skin/ProgressViewer.h"
#include "views/ReportFonts.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QTransform>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace
{

using ReportTexts::Row;

// Larger snapshots (a map page or a graph claiming an absurd size) are left out.
constexpr int kMaxSnapshotSide = 16384;

QPen FramePen()
{
    QPen pen(QColor(77, 77, 255));
    pen.setWidth(3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QImage NewBlock(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull())
        image.fill(Qt::white);
    return image;
}

// Draws a block on the page: dc is mapped so that the block's source rectangle (block pixels,
// 640 wide) covers target (page pixels), the block's white ground is laid and draw() paints in
// block pixels. Texts and lines so reach the printer as text and vectors; nothing of the block
// spills beyond target.
void PaintBlock(
    QPainter& dc, const QRect& target, const QRectF& source, const std::function<void(QPainter&)>& draw)
{
    if (target.isNull() || source.width() <= 0 || source.height() <= 0)
        return;
    dc.save();
    dc.setClipRect(target, Qt::IntersectClip);
    QTransform toPage;
    toPage.translate(target.x(), target.y());
    toPage.scale(target.width() / source.width(), target.height() / source.height());
    toPage.translate(-source.x(), -source.y());
    dc.setTransform(toPage, true);
    dc.fillRect(source, Qt::white);
    draw(dc);
    dc.restore();
}

// A white rectangle framed by the pen, its outline from (left, top) to (right - 1, bottom - 1).
void DrawRectangle(QPainter& dc, int left, int top, int right, int bottom)
{
    dc.save();
    dc.setPen(FramePen());
    dc.setBrush(Qt::white);
    dc.drawRect(QRect(left, top, right - 1 - left, bottom - 1 - top));
    dc.restore();
}

void DrawOutline(QPainter& dc, const QPoint* points, int count)
{
    dc.save();
    dc.setPen(FramePen());
    dc.setBrush(Qt::NoBrush);
    dc.drawPolyline(points, count);
    dc.restore();
}

// Text whose top centre is at (x, y).
void DrawCentred(QPainter& dc, int x, int y, const QString& text)
{
    constexpr int kHalf = 4000;
    ReportFonts::DrawText(dc, QRectF(x - kHalf, y, 2 * kHalf, 200), Qt::AlignHCenter | Qt::AlignTop, text);
}

void DrawTitle(QPainter& dc, const QString& title)
{
    dc.save();
    dc.setFont(ReportFonts::Title());
    dc.setPen(Qt::black);
    DrawCentred(dc, 320, 10, title);
    dc.restore();
}

void DrawRows(QPainter& dc, const std::vector<Row>& rows)
{
    dc.save();
    dc.setFont(ReportFonts::Row());
    dc.setPen(Qt::black);
    for (const Row& row : rows)
        ReportFonts::DrawText(
            dc, QRectF(10, ReportTexts::RowY(row.row), 10000, 200), Qt::AlignLeft | Qt::AlignTop, row.text);
    dc.restore();
}

void DrawCentredRows(QPainter& dc, const QString& first, const QString& second)
{
    dc.save();
    dc.setFont(ReportFonts::Row());
    dc.setPen(Qt::black);
    DrawCentred(dc, 320, 50, first);
    DrawCentred(dc, 320, 100, second);
    dc.restore();
}

// The preview opens over most of the screen it shows on, with the whole page fitted into it: at
// the dialog's own small default size a page would be a sliver at a tenth of its size.
void FitPreviewToScreen(QPrintPreviewDialog& dialog, QWidget* parent)
{
    QScreen* screen = parent ? parent->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize size(area.width() * 3 / 4, area.height() * 9 / 10);
        dialog.resize(size);
        dialog.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    // The dialog's own "fit page" button, so that its tool bar shows the mode in use.
    const QString fitPage = QCoreApplication::translate("QPrintPreviewDialog", "Fit page");
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text() == fitPage && action->isCheckable()) {
            action->trigger();
            return;
        }
    }
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
        preview->setZoomMode(QPrintPreviewWidget::FitInView);
}

// The printer does not report a write that failed midway (a full disk), so a document is taken as
// whole only when it ends with its last line, the PDF end marker.
bool EndsWithEndMarker(int fd)
{
    char tail[16];
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0)
        return false;
    const off_t start = std::max<off_t>(0, size - static_cast<off_t>(sizeof tail));
    const ssize_t n = ::pread(fd, tail, static_cast<std::size_t>(size - start), start);
    if (n != size - start)
        return false;
    return QByteArray(tail, static_cast<qsizetype>(n)).trimmed().endsWith("%%EOF");
}

// True when the printer is drawing the preview's pages rather than printing them: the preview
// puts its own picture-recording engine in place of the printer's.
bool IsDrawingPreview(QPrinter& printer)
{
    const QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

CPrintView::Dialogs& CurrentDialogs()
{
    static CPrintView::Dialogs dialogs = CPrintView::DefaultDialogs();
    return dialogs;
}

} // namespace

CPrintView::Dialogs CPrintView::DefaultDialogs()
{
    Dialogs dialogs;
    dialogs.print
        = [](QPrinter& printer, QWidget* parent, int minPage, int maxPage, int* fromPage, int* toPage) {
              QPrintDialog dialog(&printer, parent);
              dialog.setMinMax(minPage, maxPage);
              dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
              if (dialog.exec() != QDialog::Accepted)
                  return false;
              if (printer.printRange() == QPrinter::PageRange) {
                  *fromPage = printer.fromPage();
                  *toPage = printer.toPage();
              } else {
                  *fromPage = *toPage = 0;
              }
              return true;
          };
    dialogs.preview = [](QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint) {
        QPrintPreviewDialog dialog(&printer, parent);
        FitPreviewToScreen(dialog, parent);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&paint](QPrinter* target) { paint(target); });
        dialog.exec();
    };
    return dialogs;
}

void CPrintView::SetDialogs(Dialogs dialogs)
{
    CurrentDialogs() = std::move(dialogs);
}

CPrintView::CPrintView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
{
    Commands().On(ID_FILE_PRINT, [this] { OnFilePrint(); });
    Commands().On(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    Commands().On(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

CPrintView::~CPrintView() = default;

QPrinter* CPrintView::GetPrinter()
{
    if (sharedPrinter)
        return sharedPrinter;
    if (!ownPrinter)
        ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return ownPrinter.get();
}

void CPrintView::resizeEvent(QResizeEvent* event)
{
    QuorvelView::resizeEvent(event);
    update();
}

void CPrintView::paintEvent(QPaintEvent*)
{
    // The view shows nothing; it only prints.
}

// ---- commands and the job ----

void CPrintView::OnFilePrint()
{
    if (RunPrintJob(*GetPrinter(), false, false) == JobResult::Failed)
        platform::ShowAppMessage(window(), QStringLiteral(u"인쇄를 시작할 수 없습니다."));
}

void CPrintView::OnFilePrintDirect()
{
    if (RunPrintJob(*GetPrinter(), false, true) == JobResult::Failed)
        platform::ShowAppMessage(window(), QStringLiteral(u"인쇄를 시작할 수 없습니다."));
}

void CPrintView::OnFilePrintPreview()
{
    RunPrintJob(*GetPrinter(), true, false);
}

bool CPrintView::PrintToPdf(const QString& path, int resolution)
{
    QPrinter* setUp = GetPrinter();
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    pdf.setFullPage(setUp->fullPage());
    pdf.setPageLayout(setUp->pageLayout());
    pdf.setResolution(resolution);
    return RunPrintJob(pdf, false, true) == JobResult::Printed;
}

CPrintView::JobResult CPrintView::RunPrintJob(QPrinter& printer, bool preview, bool direct)
{
    PrintInfo info;
    info.printer = &printer;
    info.preview = preview;
    info.direct = direct;
    if (!OnPreparePrinting(&info))
        return JobResult::NoJob;

    // The flag must not outlive the job, whatever happens while it draws.
    struct EndOfJob {
        CPrintView* view;
        PrintInfo* info;
        ~EndOfJob() { view->OnEndPrinting(nullptr, info); }
    } endOfJob { this, &info };

    WaitForFramePictures();
    if (preview) {
        CurrentDialogs().preview(printer, window(), [this, &info](QPrinter* target) {
            if (!target)
                return;
            if (IsDrawingPreview(*target)) {
                PaintPages(*target, info);
                return;
            }
            // The preview window's own print button: the pages its print dialog chose, into a
            // file the same way as every other job.
            PrintInfo chosen = info;
            chosen.fromPage = chosen.toPage = 0;
            if (target->printRange() == QPrinter::PageRange) {
                chosen.fromPage = target->fromPage();
                chosen.toPage = target->toPage();
            }
            if (!PaintPagesToOutput(*target, chosen))
                platform::ShowAppMessage(window(), QStringLiteral(u"인쇄를 시작할 수 없습니다."));
        });
        return JobResult::Printed;
    }
    return PaintPagesToOutput(printer, info) ? JobResult::Printed : JobResult::Failed;
}

bool CPrintView::PaintPagesToOutput(QPrinter& printer, PrintInfo& info)
{
    const QString target = printer.outputFileName();
    if (target.isEmpty())
        return PaintPages(printer, info);
    // A job into a file writes a file of its own beside it, which takes the file's name only when
    // the whole job is written: a failed job leaves neither a partial file nor a changed older
    // one, and one that was killed leaves nothing the next job into that folder does not remove.
    platform::AtomicFileWriter file(target, platform::SymlinkPolicy::Refuse);
    if (!file.Open())
        return false;
    struct RestoreName {
        QPrinter& printer;
        QString name;
        ~RestoreName() { printer.setOutputFileName(name); }
    } restore { printer, target };
    printer.setOutputFileName(file.WritablePath());
    return PaintPages(printer, info) && EndsWithEndMarker(file.Handle()) && file.Commit();
}

BOOL CPrintView::OnPreparePrinting(PrintInfo* info)
{
    printing = 1;
    gpsFlag = 0;
    selectedPanes.clear();
    const tagDATAFILEINFO record = CurrentInfo();
    if (record.loaded == 1 && !record.fixes.empty())
        gpsFlag = 1;

    IMediaPlayView* video = MediaPlayView();
    if (video && video->IsMultiView()) {
        const int count = video->GetPaneCount();
        for (int i = 0; i < count; ++i) {
            if (video->IsPaneSelected(i) == 1)
                selectedPanes.push_back(i);
        }
        if (selectedPanes.empty()) {
            printing = 0;
            return FALSE;
        }
        info->maxPage = static_cast<int>(selectedPanes.size()) + 1;
    } else {
        info->maxPage = 2;
    }

    if (!DoPreparePrinting(info)) {
        printing = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL CPrintView::DoPreparePrinting(PrintInfo* info)
{
    if (info->preview || info->direct || !info->printer)
        return TRUE;
    int from = 0;
    int to = 0;
    if (!CurrentDialogs().print(*info->printer, window(), info->minPage, info->maxPage, &from, &to))
        return FALSE;
    info->fromPage = from;
    info->toPage = to;
    return TRUE;
}

void CPrintView::OnBeginPrinting(QPainter*, PrintInfo*) { }

void CPrintView::OnEndPrinting(QPainter*, PrintInfo*)
{
    printing = 0;
}

bool CPrintView::PaintPages(QPrinter& printer, PrintInfo& info)
{
    QPainter dc;
    if (!dc.begin(&printer))
        return false;
    OnBeginPrinting(&dc, &info);
    const int from = info.fromPage > 0 ? std::max(info.fromPage, info.minPage) : info.minPage;
    const int to = info.toPage > 0 ? std::min(info.toPage, info.maxPage) : info.maxPage;
    for (int page = from; page <= to; ++page) {
        if (page > from)
            printer.newPage();
        info.curPage = page;
        OnPrint(&dc, &info);
    }
    return dc.end();
}

// ---- the frame pages' pictures ----

void CPrintView::WaitForFramePictures()
{
    IMediaPlayView* video = MediaPlayView();
    if (!video)
        return;
    std::vector<int> views = selectedPanes;
    if (views.empty())
        views.push_back(IMediaPlayView::kSingleView);
    // The pictures are decoded off the user-interface thread, side by side; meanwhile the
    // popup shows and events other than the user's go on. Pages then only draw what is there.
    struct Wait {
        bool ready = false;
        QEventLoop* loop = nullptr; // while this function waits
    };
    auto wait = std::make_shared<Wait>();
    video->PrepareImages(views, [wait] {
        wait->ready = true;
        if (wait->loop)
            wait->loop->quit();
    });
    if (wait->ready)
        return;
    QEventLoop loop;
    wait->loop = &loop;
    IMainFrame* frame = GetMainFrame(this);
    CProgressViewer* popup = frame ? frame->GetProgressViewer() : nullptr;
    if (popup) {
        popup->SetProgress(0);
        popup->ShowWindow(SW_SHOW);
    }
    // Each decode has its own time limit; this one only keeps a lost answer from holding the job.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(kFramePictureWaitMs);
    if (!wait->ready)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A late answer finds no loop to end.
    wait->loop = nullptr;
    if (popup) {
        popup->SetProgress(100);
        popup->ShowWindow(SW_HIDE);
    }
}

// ---- pages ----

void CPrintView::OnPrint(QPainter* dc, PrintInfo* info)
{
    const QPaintDevice* device = dc->device();
    if (!device)
        return;
    const ReportLayout::PageLayout page = ReportLayout::ForPage(device->width(), device->height());
    if (page.IsEmpty())
        return;
    dc->save();
    dc->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (info->curPage == 1)
        PrintSummaryPage(*dc, page);
    else if (info->curPage >= 2)
        PrintFramePage(*dc, page, info->curPage);
    dc->restore();
}

void CPrintView::PrintSummaryPage(QPainter& dc, const ReportLayout::PageLayout& page) const
{
    PaintBlock(
        dc, page.summary, QRectF(ReportLayout::kSummarySource), [this](QPainter& p) { DrawSummaryBlock(p); });
    if (!page.map.isNull() && page.mapHeight > 0 && page.mapHeight <= ReportLayout::kMaxMapHeight) {
        PaintBlock(dc, page.map, QRectF(0, 0, ReportLayout::kBlockWidth, page.mapHeight),
            [this, &page](QPainter& p) { DrawMapBlock(p, page.mapHeight); });
    }
    if (!page.graph.isNull()) {
        const QImage snapshot = GraphSnapshot();
        if (!snapshot.isNull()) {
            PaintBlock(dc, page.graph, QRectF(snapshot.rect()),
                [this, &snapshot](QPainter& p) { DrawGraphBlock(p, snapshot); });
        }
    }
}

void CPrintView::PrintFramePage(QPainter& dc, const ReportLayout::PageLayout& page, int pageNumber) const
{
    const std::optional<int> pane = PaneOfPage(pageNumber);
    IMediaPlayView* video = MediaPlayView();
    QImage image;
    if (!pane || !video || FAILED(video->GetCurrentImage(*pane, &image)))
        return; // no picture: the page stays empty

    const QRect target = ReportLayout::FrameImageRect(page, image.size());
    if (!target.isNull())
        dc.drawImage(QRectF(target), image, QRectF(image.rect()));
    if (!page.frameBand.isNull()) {
        const ReportLayout::BandOutline outline = ReportLayout::FrameBandOutline(page);
        DrawOutline(dc, outline.points, 5);
    }
    const std::vector<Row> rows = FrameRowsOfPane(*pane);
    PaintBlock(dc, page.info, QRectF(ReportLayout::kInfoSource),
        [this, &rows](QPainter& p) { DrawInfoBlock(p, rows); });
}

// ---- blocks ----

void CPrintView::DrawSummaryBlock(QPainter& dc) const
{
    DrawRectangle(dc, 0, 0, 639, 50);
    DrawRectangle(dc, 0, 70, 639, 279);
    DrawTitle(dc, QStringLiteral("Quorvel Report"));
    DrawRows(dc, SummaryRows());
}

void CPrintView::DrawMapBlock(QPainter& dc, int mapHeight) const
{
    if (gpsFlag) {
        IMapView* map = MapView();
        int w = 0;
        int h = 0;
        // A page that cannot tell its size, or too small to cut its 5-pixel border from, leaves
        // the block white.
        if (map && map->GetPageSize(&w, &h) == S_OK && w > 7 && h > 7 && w <= kMaxSnapshotSide
            && h <= kMaxSnapshotSide) {
            QImage pageImage(w, h, QImage::Format_ARGB32_Premultiplied);
            if (!pageImage.isNull()) {
                pageImage.fill(Qt::transparent);
                map->DrawPageToImage(pageImage);
                QImage onWhite = NewBlock(w, h);
                {
                    QPainter white(&onWhite);
                    white.drawImage(0, 0, pageImage);
                }
                dc.save();
                dc.setRenderHint(QPainter::SmoothPixmapTransform, true);
                dc.drawImage(QRectF(ReportLayout::MapSquare(mapHeight)), onWhite, QRectF(5, 5, w - 7, h - 7));
                dc.restore();
            }
        }
    } else {
        DrawCentredRows(dc, QStringLiteral(u"<<< GPS 정보가 없습니다. >>>"),
            QStringLiteral(u"<<< 지도 정보를 표시할 수 없습니다. >>>"));
    }
    const QPoint outline[] = { QPoint(0, 0), QPoint(0, mapHeight - 1), QPoint(639, mapHeight - 1),
        QPoint(639, 0), QPoint(0, 0) };
    DrawOutline(dc, outline, 5);
}

QImage CPrintView::GraphSnapshot() const
{
    IAccelSensorGraphView* graph = GraphView();
    const auto* widget = dynamic_cast<const QWidget*>(graph);
    if (!graph || !widget)
        return {};
    const int w = widget->width();
    const int h = widget->height();
    if (w <= 0 || h <= 0 || w > kMaxSnapshotSide || h > kMaxSnapshotSide)
        return {};
    QImage snapshot = NewBlock(w, h);
    if (!snapshot.isNull())
        graph->RenderSnapshot(snapshot);
    return snapshot;
}

void CPrintView::DrawGraphBlock(QPainter& dc, const QImage& snapshot) const
{
    const int w = snapshot.width();
    const int h = snapshot.height();
    if (GraphHasSamples()) {
        dc.drawImage(0, 0, snapshot);
        const QPoint outline[]
            = { QPoint(0, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w - 1, 0), QPoint(0, 0) };
        DrawOutline(dc, outline, 5);
    } else {
        // The snapshot would be covered whole: only the frame and the two lines are drawn.
        DrawRectangle(dc, 0, 0, w - 1, h - 1);
        DrawCentredRows(dc, QStringLiteral(u"<<< 가속 센서 정보가 없습니다. >>>"),
            QStringLiteral(u"<<< 가속 센서 그래프를 표시할 수 없습니다. >>>"));
    }
}

void CPrintView::DrawInfoBlock(QPainter& dc, const std::vector<Row>& rows) const
{
    DrawRectangle(dc, 0, 0, 639, 50);
    DrawRectangle(dc, 0, 70, 639, 479);
    DrawTitle(dc, QStringLiteral(u"프레임 정보"));
    DrawRows(dc, rows);
}

// ---- what the pages show ----

std::optional<int> CPrintView::PaneOfPage(int page) const
{
    if (selectedPanes.empty())
        return IMediaPlayView::kSingleView;
    const int index = page <= 1 ? 0 : page - 2;
    if (index >= static_cast<int>(selectedPanes.size()))
        return std::nullopt;
    return selectedPanes[static_cast<std::size_t>(index)];
}

std::vector<Row> CPrintView::SummaryRows() const
{
    const tagDATAFILEINFO info = CurrentInfo();
    const std::optional<int> pane = PaneOfPage(1);
    const std::optional<ReportTexts::Clock> clock = pane ? ClockOf(info, *pane) : std::nullopt;
    CQuorvelDoc* doc = GetDocument();
    const QString mediaPath = doc ? doc->GetCurrentPath() : QString();
    const QString dataPath = doc ? doc->GetDataPath(doc->GetCurrentIndex()) : QString();
    return ReportTexts::SummaryRows(info, clock, mediaPath, dataPath);
}

std::optional<std::vector<Row>> CPrintView::FrameRows(int page) const
{
    const std::optional<int> pane = PaneOfPage(page);
    IMediaPlayView* video = MediaPlayView();
    QImage image;
    if (page < 2 || !pane || !video || FAILED(video->GetCurrentImage(*pane, &image)))
        return std::nullopt;
    return FrameRowsOfPane(*pane);
}

std::vector<Row> CPrintView::FrameRowsOfPane(int pane) const
{
    const tagDATAFILEINFO info = CurrentInfo();
    IMediaPlayView* video = MediaPlayView();
    ReportTexts::FramePosition position;
    std::int64_t frame = 0;
    if (video && SUCCEEDED(video->GetCurrentFrame(pane, &frame)))
        position.frame = frame;
    position.frameCount = video ? video->GetFrameCount(pane) : 0;
    if (position.frame && info.loaded == 1) {
        const auto key = static_cast<int>(static_cast<std::uint32_t>(*position.frame));
        if (IAccelSensorGraphView* graph = GraphView())
            position.sampleIndex = graph->FindSampleForFrame(key);
        if (IMapView* map = MapView())
            position.fixIndex = map->FindFixForFrame(key);
    }
    return ReportTexts::FrameRows(info, ClockOf(info, pane), position);
}

std::optional<ReportTexts::Clock> CPrintView::ClockOf(const tagDATAFILEINFO& info, int pane) const
{
    IMediaPlayView* video = MediaPlayView();
    std::int64_t mediaTime = 0;
    if (info.loaded != 1 || !video || FAILED(video->GetMediaTime(pane, &mediaTime)))
        return std::nullopt;
    return ReportTexts::MakeClock(info.syncTime, mediaTime);
}

bool CPrintView::GraphHasSamples() const
{
    // The graph's frame-to-sample table maps frames 0 to the frame count of the current recording
    // to samples of its record: it has an entry when the record has samples and any frame found
    // one. The scan stops at the first entry (usually at the first frames) and is bounded, so
    // that a recording that claims an absurd frame count cannot stall the job.
    constexpr std::int64_t kMaxScannedFrames = std::int64_t { 1 } << 24;
    IAccelSensorGraphView* graph = GraphView();
    if (!graph || CurrentInfo().samples.empty())
        return false;
    std::int64_t count = 0;
    if (CQuorvelDoc* doc = GetDocument())
        count = doc->GetFrameCount();
    const std::optional<int> pane = PaneOfPage(1);
    if (IMediaPlayView* video = MediaPlayView(); video && pane)
        count = std::max(count, video->GetFrameCount(*pane));
    count = std::min(count, kMaxScannedFrames);
    for (int frame = 0; frame <= count; ++frame) {
        if (graph->FindSampleForFrame(frame) >= 0)
            return true;
    }
    return false;
}

tagDATAFILEINFO CPrintView::CurrentInfo() const
{
    CQuorvelDoc* doc = GetDocument();
    return doc ? doc->GetCurrentInfo() : tagDATAFILEINFO {};
}

IMediaPlayView* CPrintView::MediaPlayView() const
{
    if (mediaOverride)
        return mediaOverride;
    IMainFrame* frame = GetMainFrame(this);
    return frame ? frame->GetMediaPlayViewLink() : nullptr;
}

IMapView* CPrintView::MapView() const
{
    IMainFrame* frame = GetMainFrame(this);
    return frame ? frame->GetMapView() : nullptr;
}

IAccelSensorGraphView* CPrintView::GraphView() const
{
    IMainFrame* frame = GetMainFrame(this);
    return frame ? frame->GetAccelSensorGraphView() : nullptr;
}
