#pragma once
// The printed report of the current position. It lives in a zero-height pane and is never seen;
// it only serves printing and print preview.
//
// Page 1 is the summary: a title block with the date and time of the shown frame, the media and
// data file names and the recording kind, a snapshot of the map page and one of the G-sensor
// graph. Then one frame page per selected grid pane in pane order, or one for the video view in
// the single layout: the frame picture and a box of frame information.
//
// Each block is drawn once in memory at a fixed size and stretched onto the page (ReportLayout),
// so a preview and every printer get the same layout scaled to their page. Jobs run through Qt
// Print Support: the print command shows the print dialog, the preview command a preview window,
// direct printing and PrintToPdf print without a dialog, all through RunPrintJob.

#include "links/QuorvelView.h"
#include "links/ViewLinks.h"
#include "views/ReportLayout.h"
#include "views/ReportTexts.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPrinter;

class CPrintView : public QuorvelView, public IPrintView
{
    Q_OBJECT
public:
    // Printing without the dialog (the framework's direct print command).
    static constexpr UINT ID_FILE_PRINT_DIRECT = 57608;

    // One job's pages: the range allowed, the range chosen, the page being drawn.
    struct PrintInfo {
        int minPage = 1;
        int maxPage = 0xFFFF;
        int fromPage = 0; // 0: from minPage
        int toPage = 0; // 0: to maxPage
        int curPage = 1;
        bool preview = false;
        bool direct = false; // no dialog
        QPrinter* printer = nullptr;
    };

    // The dialogs a job shows; tests replace them, nothing else should.
    struct Dialogs {
        // The print dialog for printer with pages minPage..maxPage: true to print, with the chosen
        // range in *fromPage and *toPage (0 for all).
        std::function<bool(
            QPrinter& printer, QWidget* parent, int minPage, int maxPage, int* fromPage, int* toPage)>
            print;
        // The preview window of printer's pages: paint draws all pages onto the printer it is
        // given, as often as the window needs them. Returns when the window closes.
        std::function<void(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint)>
            preview;
    };
    static Dialogs DefaultDialogs();
    static void SetDialogs(Dialogs dialogs);

    explicit CPrintView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CPrintView() override;

    // 1 while a print or print preview job runs: the main frame then leaves its layout alone.
    int IsPrinting() const override { return printing; }
    // Set when a job is prepared, cleared when it ends; others may set it to stand for a job.
    void SetPrinting(int flag) { printing = flag ? 1 : 0; }

    // The printer that the print commands use and the page set-up edits (the application's). Not
    // owned; without one the view keeps a printer of its own.
    void SetPrinter(QPrinter* printer) { sharedPrinter = printer; }
    QPrinter* GetPrinter();

    // Where the report reads the video from; null (the default): the frame's video view.
    void SetMediaPlayView(IMediaPlayView* view) { mediaOverride = view; }

    // The commands: print with the dialog, print without it, preview.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

    // Prints the report without any dialog into the PDF file at path, on the page set up for the
    // printer (GetPrinter) at resolution dots per inch. False when there was nothing to print or
    // the file could not be written; an older file at path then stays as it was.
    bool PrintToPdf(const QString& path, int resolution = 600);

    enum class JobResult { Printed, NoJob, Failed };
    // Prepares, shows the job's dialog (print) or window (preview) and prints the pages.
    JobResult RunPrintJob(QPrinter& printer, bool preview, bool direct);

    // Counts the pages and starts the job; FALSE: no job (no selected pane, dialog cancelled).
    BOOL OnPreparePrinting(PrintInfo* info);
    void OnBeginPrinting(QPainter* dc, PrintInfo* info);
    // Draws page info->curPage onto dc, whose device is the page.
    void OnPrint(QPainter* dc, PrintInfo* info);
    void OnEndPrinting(QPainter* dc, PrintInfo* info);

    // What the pages of the job being prepared or printed show (read anew for every page).
    int GetGpsFlag() const { return gpsFlag; }
    const std::vector<int>& GetSelectedPanes() const { return selectedPanes; }
    // The video view's pane a page shows: the selected pane of that page in the grid, the single
    // view otherwise (page 1 takes the first printed view's clock).
    std::optional<int> PaneOfPage(int page) const;
    std::vector<ReportTexts::Row> SummaryRows() const;
    // The rows of a frame page; nothing when its view has no picture (the page stays empty).
    std::optional<std::vector<ReportTexts::Row>> FrameRows(int page) const;

    // The blocks, each drawn in its own pixels (640 wide) on a painter that maps them onto the
    // page: texts and lines go to the printer as text and vectors, pictures as pictures.
    void DrawSummaryBlock(QPainter& dc) const;
    void DrawMapBlock(QPainter& dc, int mapHeight) const;
    void DrawGraphBlock(QPainter& dc, const QImage& snapshot) const;
    void DrawInfoBlock(QPainter& dc, const std::vector<ReportTexts::Row>& rows) const;
    // The graph's picture at the graph's size; null when the graph has no usable size.
    QImage GraphSnapshot() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // The longest a job waits for the pictures of its frame pages.
    static constexpr int kFramePictureWaitMs = 60000;

private:
    BOOL DoPreparePrinting(PrintInfo* info);
    // Has the video view decode the pictures of the frame pages (off the user-interface thread)
    // before the pages are drawn, with the processing popup shown while they decode.
    void WaitForFramePictures();
    bool PaintPages(QPrinter& printer, PrintInfo& info);
    // PaintPages; a printer that writes a file writes it under its name only when the job ended well.
    bool PaintPagesToOutput(QPrinter& printer, PrintInfo& info);
    void PrintSummaryPage(QPainter& dc, const ReportLayout::PageLayout& page) const;
    void PrintFramePage(QPainter& dc, const ReportLayout::PageLayout& page, int pageNumber) const;

    IMediaPlayView* MediaPlayView() const;
    IMapView* MapView() const;
    IAccelSensorGraphView* GraphView() const;
    tagDATAFILEINFO CurrentInfo() const;
    std::vector<ReportTexts::Row> FrameRowsOfPane(int pane) const;
    std::optional<ReportTexts::Clock> ClockOf(const tagDATAFILEINFO& info, int pane) const;
    bool GraphHasSamples() const;

    int printing = 0;
    int gpsFlag = 0;
    std::vector<int> selectedPanes;
    QPrinter* sharedPrinter = nullptr;
    std::unique_ptr<QPrinter> ownPrinter;
    IMediaPlayView* mediaOverride = nullptr;
};
