/*
 * Checks a print view that lays out a report, a summary page with summary, map and graph blocks
 * followed by one frame page per shown view, and sends it to printers, PDF files and previews.
 * Fakes for the video, map, graph and main frame feed the view known data. A recording paint
 * engine captures what reaches a page, in page pixels, so its geometry can be compared exactly.
 * Printed PDFs are read back with pdfinfo, pdftoppm, pdftotext and pdffonts. The command tests
 * swap the view's dialogs through the static SetDialogs and restore the defaults in TearDown, and
 * the file tests check that a failed or killed job keeps the older file.
 */
#include "views/PrintView.h"
#include "testing/NullMainFrame.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/AtomicFileWriter.h"
#include "platform/CommandIds.h"
#include "platform/MessageBox.h"
#include "testing/CappedChild.h"
#include "testing/FakeMediaPlayView.h"
#include "testing/TestFiles.h"

#include "../../../tools/videogen/FrameBarcode.h"
#include "DataGenerator.h"
#include "testing/TestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextItem>
#include <QTimer>
#include <QTransform>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <functional>
#include <map>
#include <stdexcept>

namespace
{

// ---- pictures with a barcode of their index (the layout videogen uses) ----

QImage BarcodeImage(int index, QSize size = QSize(720, 480))
{
    // RGB32 lets setPixel take qRgb values directly, so the reader sees plain greys.
    QImage image(size, QImage::Format_RGB32);
    // The top 30% of the rows shows each bit directly (white for one), the next 30% shows it
    // inverted, and the rest is mid-grey 128. At 480 rows the band is 144: rows 0-143 are direct,
    // 144-287 inverted and 288-479 grey.
    const int band = size.height() * 3 / 10;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Integer division spreads the columns evenly over bits 0 to kBarcodeBits - 1, with
            // the leftmost columns on bit 0.
            const int bit = x * videogen::kBarcodeBits / size.width();
            // Bit 0 carries the index's most significant bit, so the code reads from left to
            // right.
            const bool one = ((index >> (videogen::kBarcodeBits - 1 - bit)) & 1) != 0;
            int grey = 128;
            if (y < band)
                grey = one ? 255 : 0;
            else if (y < 2 * band)
                grey = one ? 0 : 255;
            image.setPixel(x, y, qRgb(grey, grey, grey));
        }
    }
    return image;
}

int ReadIndex(const QImage& image)
{
    // A null image gives -1, so a comparison with a real frame index fails instead of reading
    // pixels that are not there.
    if (image.isNull())
        return -1;
    // Converting first makes pixel() return RGB for any input format, whether a recorded QImage or
    // a PNG rendered from a PDF.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    return videogen::ReadBarcode(
        rgb.width(), rgb.height(), [&](int x, int y) { return qGray(rgb.pixel(x, y)); });
}

// ---- a page that records what is drawn on it ----

// What reached the page, in page pixels (the painter's mapping applied).
struct DrawnImage {
    // The target has passed through the painter's transform, so it is in page pixels; the source
    // stays in the image's own pixels.
    QRectF target;
    QRectF source;
    QImage image;
};
struct DrawnRect {
    QRectF rect;
    Qt::PenStyle pen;
    QColor brush;
};
struct DrawnText {
    QPointF at;
    QString text;
};

// Draws nothing and records each primitive. With AllFeatures declared, QPainter hands images,
// rectangles, polygons and text to these overrides instead of emulating them with other calls.
class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    // Returning true lets a QPainter open on a RecordingPage.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // QPainter reports only the parts of its state that changed, so the last transform, pen and
    // brush are kept. Each primitive is then recorded with the state in force when it was drawn.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform = state.transform();
        if (state.state() & QPaintEngine::DirtyPen)
            pen = state.pen();
        if (state.state() & QPaintEngine::DirtyBrush)
            brush = state.brush();
    }
    // Pixmaps are stored as images, so tests read pixels the same way whichever call drew them.
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        images.push_back({ transform.mapRect(r), sr, pm.toImage() });
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        images.push_back({ transform.mapRect(r), sr, image });
    }
    // Polylines arrive here as polygons. A closed frame comes in as five points with the first
    // repeated, each mapped to page pixels.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        std::vector<QPointF> line;
        for (int i = 0; i < count; ++i)
            line.push_back(transform.map(points[i]));
        polylines.push_back(line);
    }
    // The integer overload converts to QPointF, so both overloads record the same thing.
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode) override
    {
        std::vector<QPointF> line;
        for (int i = 0; i < count; ++i)
            line.push_back(transform.map(QPointF(points[i])));
        polylines.push_back(line);
    }
    // Each rectangle keeps the pen style and brush colour it was drawn with; Grounds and Framed
    // filter on these.
    void drawRects(const QRectF* r, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.push_back({ transform.mapRect(r[i]), pen.style(), brush.color() });
    }
    void drawRects(const QRect* r, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.push_back({ transform.mapRect(QRectF(r[i])), pen.style(), brush.color() });
    }
    // Each text run is stored with its mapped position. The tests join the runs in drawing order,
    // so the texts must be drawn in that order.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts.push_back({ transform.map(p), item.text() });
    }
    Type type() const override { return QPaintEngine::User; }

    // The blocks' white grounds: filled rectangles without a pen.
    std::vector<QRectF> Grounds() const
    {
        // A ground is a white fill without a pen. The list keeps drawing order, which the summary
        // page tests index as summary, map, graph.
        std::vector<QRectF> grounds;
        for (const DrawnRect& r : rects)
            if (r.pen == Qt::NoPen && r.brush == QColor(Qt::white))
                grounds.push_back(r.rect);
        return grounds;
    }
    // The framed rectangles drawn with the pen.
    std::vector<QRectF> Framed() const
    {
        // Any rectangle drawn with a pen counts, whatever its brush.
        std::vector<QRectF> framed;
        for (const DrawnRect& r : rects)
            if (r.pen != Qt::NoPen)
                framed.push_back(r.rect);
        return framed;
    }
    QStringList Texts() const
    {
        QStringList all;
        for (const DrawnText& t : texts)
            all << t.text;
        return all;
    }

    // The current state, updated by updateState and read by every draw call.
    QTransform transform;
    QPen pen;
    QBrush brush;
    std::vector<DrawnImage> images;
    std::vector<std::vector<QPointF>> polylines;
    std::vector<DrawnRect> rects;
    std::vector<DrawnText> texts;
};

// A page with a chosen size in pixels at 600 dots per inch. An A4 sheet at that resolution is 4960
// x 7016, the size most tests use.
class RecordingPage : public QPaintDevice
{
public:
    RecordingPage(int width, int height)
        : m_width(width)
        , m_height(height)
    {
    }
    // paintEngine is const, so the engine is mutable in order to hand out a non-const pointer.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_width;
        case PdmHeight:
            return m_height;
        case PdmWidthMM:
            // Millimetres from pixels at 600 dpi: px x 25.4 / 600 = px x 254 / 6000. For 4960 that
            // is 1259840 / 6000, which truncates to 209; for 7016 it gives 297.
            return m_width * 254 / 6000;
        case PdmHeightMM:
            return m_height * 254 / 6000;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 600;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // With a ratio of 1, the scaled ratio is the scale factor itself.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            // Every other metric reads as 0.
            return 0;
        }
    }

private:
    int m_width;
    int m_height;
};

// ---- the views the report reads ----

struct PaneState {
    int selected = 0;
    // A failing image result returns before the output is touched. The time and frame results
    // still write their value but return the chosen code, so a view that ignored the code would
    // print a number instead of the unknown text.
    HRESULT imageResult = S_OK;
    QImage image;
    std::int64_t mediaTime = 0;
    HRESULT timeResult = S_OK;
    std::int64_t frame = 0;
    HRESULT frameResult = S_OK;
    // 750 frames: the recording's 30 seconds at 25 frames per second.
    std::int64_t frameCount = 750;
};

// Answers from `single` for the single layout (kSingleView) and from `panes` in a grid.
class FakeVideo : public NullMediaPlayView
{
public:
    int IsMultiView() const override { return multi; }
    int GetPaneCount() const override { return static_cast<int>(panes.size()); }
    int IsPaneSelected(int pane) const override
    {
        // Panes out of range read as not selected.
        return pane >= 0 && pane < GetPaneCount() ? panes[static_cast<std::size_t>(pane)].selected : 0;
    }
    HRESULT GetCurrentImage(int pane, QImage* image) override
    {
        // Counted before the lookup, so failed reads count too; the readiness test uses the count
        // to see when pictures were read.
        ++imageReads;
        const PaneState* p = Find(pane);
        if (!p)
            return E_FAIL;
        if (FAILED(p->imageResult))
            return p->imageResult;
        *image = p->image;
        return S_OK;
    }
    HRESULT GetMediaTime(int pane, std::int64_t* time) override
    {
        const PaneState* p = Find(pane);
        if (!p)
            return E_FAIL;
        *time = p->mediaTime;
        return p->timeResult;
    }
    HRESULT GetCurrentFrame(int pane, std::int64_t* frame) override
    {
        const PaneState* p = Find(pane);
        if (!p)
            return E_FAIL;
        *frame = p->frame;
        return p->frameResult;
    }
    std::int64_t GetFrameCount(int pane) const override
    {
        const PaneState* p = Find(pane);
        return p ? p->frameCount : 0;
    }

    // A grid of `count` panes, those listed selected, each showing frame 100 x (pane + 1) with
    // that frame's barcode.
    void MakeGrid(int count, std::initializer_list<int> selected)
    {
        // A grid, so the view prints one frame page per selected pane.
        multi = 1;
        panes.assign(static_cast<std::size_t>(count), PaneState {});
        for (int i = 0; i < count; ++i) {
            PaneState& p = panes[static_cast<std::size_t>(i)];
            // Pane i shows frame 100 x (i + 1). At 400000 time units per frame, pane 2 is on frame
            // 300, at 120,000,000 units, which the grid test reads as 12 seconds.
            p.frame = 100 * (i + 1);
            p.mediaTime = p.frame * 400000; // 25 frames per second
            // Barcodes of the frame number, at 320 x 240, let a page's picture be traced back to
            // its pane.
            p.image = BarcodeImage(static_cast<int>(p.frame), QSize(320, 240));
        }
        // The selected indices must be below count; they are not checked.
        for (int i : selected)
            panes[static_cast<std::size_t>(i)].selected = 1;
    }

    // Without a hook, this defers to NullMediaPlayView's PrepareImages.
    void PrepareImages(const std::vector<int>& wanted, std::function<void()> ready) override
    {
        if (prepare)
            prepare(wanted, std::move(ready));
        else
            NullMediaPlayView::PrepareImages(wanted, std::move(ready));
    }

    int multi = 0;
    PaneState single;
    std::vector<PaneState> panes;
    int imageReads = 0;
    // How PrepareImages answers; null: at once.
    std::function<void(const std::vector<int>&, std::function<void()>)> prepare;

private:
    // Null for any other pane, which the getters turn into E_FAIL or a frame count of 0.
    const PaneState* Find(int pane) const
    {
        if (pane == kSingleView)
            return &single;
        if (pane >= 0 && pane < GetPaneCount())
            return &panes[static_cast<std::size_t>(pane)];
        return nullptr;
    }
};

// Reports a fixed page size and result, fills any image it is asked to draw with one colour, and
// counts both calls so tests can see whether the view asked.
class FakeMap : public IMapView
{
public:
    void Reload() override { }
    void DrawWholeRoute() override { }
    HRESULT GetPageSize(int* w, int* h) override
    {
        ++sizeCalls;
        *w = width;
        *h = height;
        return sizeResult;
    }
    // The size asked for is recorded, and the fill lets the map's picture be found by its colour.
    void DrawPageToImage(QImage& image) override
    {
        drawnSize = image.size();
        ++drawCalls;
        image.fill(colour);
    }
    // -1 when a frame has no fix.
    int FindFixForFrame(int frame) const override
    {
        const auto it = fixByFrame.find(frame);
        return it == fixByFrame.end() ? -1 : it->second;
    }

    HRESULT sizeResult = S_OK;
    int width = 400;
    int height = 300;
    QColor colour = QColor(0, 160, 0);
    std::map<int, int> fixByFrame;
    int sizeCalls = 0;
    int drawCalls = 0;
    QSize drawnSize;
};

// A widget whose size the tests set. Their expectations tie the snapshot's size to it: 500 x 180
// in SetUp, and a zero width drops the graph block.
class FakeGraph : public QWidget, public IAccelSensorGraphView
{
public:
    using QWidget::QWidget;
    void OnKeyDown(UINT, UINT, UINT) override { }
    void RebuildGraph() override { }
    void ResetGraph() override { }
    // The hook runs after the fill, once per snapshot. Tests use it to watch the printing flag, to
    // check a file while a page is drawn, or to throw in the middle of a job.
    void RenderSnapshot(QImage& image) override
    {
        image.fill(colour);
        if (onSnapshot)
            onSnapshot();
    }
    int FindSampleForFrame(int frame) const override
    {
        const auto it = sampleByFrame.find(frame);
        return it == sampleByFrame.end() ? -1 : it->second;
    }

    QColor colour = QColor(250, 170, 0);
    std::map<int, int> sampleByFrame;
    std::function<void()> onSnapshot;
};

// The graph is a child widget of this frame; doc and map only point at the fixture's members.
class FakeFrame : public QWidget, public NullMainFrame
{
public:
    FakeFrame(CQuorvelDoc* doc, FakeMap* map)
        : doc(doc)
        , map(map)
        , graph(new FakeGraph(this))
    {
    }
    CQuorvelDoc* GetDocument() const override { return doc; }
    IMapView* GetMapView() const override { return map; }
    IAccelSensorGraphView* GetAccelSensorGraphView() const override { return graph; }

    CQuorvelDoc* doc;
    FakeMap* map;
    FakeGraph* graph;
};

// ---- PDF tools ----

int PdfPageCount(const QString& path)
{
    // Returns -1 when pdfinfo cannot run, takes over 60 s, exits non-zero or prints no Pages line.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { path });
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return -1;
    for (const QByteArray& line : info.readAllStandardOutput().split('\n')) {
        // "Pages:" is 6 characters, so mid(6) holds the number.
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

QImage RenderPdfPage(const QString& path, int page, int dpi)
{
    // A prefix per page keeps renders of different pages apart. -singlefile makes pdftoppm write
    // exactly prefix.png, with no page suffix.
    const QString prefix = path + QStringLiteral("-page%1").arg(page);
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
            QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
            QStringLiteral("-singlefile"), path, prefix });
    // A null image on failure, which the callers' isNull checks catch.
    if (!render.waitForFinished(120000) || render.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

bool IsPenColour(QRgb c)
{
    // Red and green within 39 of 77 and blue above 215: the pen's bluish colour, with room for the
    // blur of rendering.
    return qAbs(qRed(c) - 77) < 40 && qAbs(qGreen(c) - 77) < 40 && qBlue(c) > 215;
}

// Whether the pen's colour shows within 5 pixels from `from` in direction `step` (a border drawn
// in a block and stretched, or a line on the page, rendered back).
bool PenAlong(const QImage& image, QPoint from, QPoint step)
{
    // Looks at 5 pixels from `from` onward and skips points outside the image, so a start near an
    // edge reads nothing outside it.
    for (int i = 0; i < 5; ++i) {
        const QPoint p = from + i * step;
        if (image.valid(p) && IsPenColour(image.pixel(p)))
            return true;
    }
    return false;
}

bool IsNear(QRgb c, const QColor& expected, int tolerance = 30)
{
    // Each channel must lie strictly within the tolerance: with 30, a difference of 29 passes and
    // one of 30 fails.
    return qAbs(qRed(c) - expected.red()) < tolerance && qAbs(qGreen(c) - expected.green()) < tolerance
        && qAbs(qBlue(c) - expected.blue()) < tolerance;
}

bool IsWhite(QRgb c)
{
    // All three channels above 240 allow for anti-aliasing at a fill's edge.
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

// Where a block's rectangle r lands when the block's source rectangle is stretched over target.
QRectF OnPage(const QRect& target, const QRectF& source, const QRectF& r)
{
    // Scales from block pixels to page pixels. For the summary, 4464 / 639 ≈ 6.986 across, so a
    // box 638 wide lands about 4457 pixels wide.
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    return QRectF(target.x() + (r.x() - source.x()) * sx, target.y() + (r.y() - source.y()) * sy,
        r.width() * sx, r.height() * sy);
}

std::vector<QPointF> OnPage(const QRect& target, const QRectF& source, std::initializer_list<QPointF> points)
{
    std::vector<QPointF> mapped;
    for (const QPointF& p : points)
        mapped.push_back(OnPage(target, source, QRectF(p, QSizeF(0, 0))).topLeft());
    return mapped;
}

::testing::AssertionResult Near(const QRectF& a, const QRectF& b)
{
    // The view computes its geometry in doubles, so exact equality is too strict while 1e-6 still
    // tells positions apart.
    const double e = 1e-6;
    if (std::abs(a.x() - b.x()) < e && std::abs(a.y() - b.y()) < e && std::abs(a.width() - b.width()) < e
        && std::abs(a.height() - b.height()) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "(" << a.x() << ", " << a.y() << ", " << a.width() << " x " << a.height() << ") is not (" << b.x()
        << ", " << b.y() << ", " << b.width() << " x " << b.height() << ")";
}

::testing::AssertionResult Near(const std::vector<QPointF>& a, const std::vector<QPointF>& b)
{
    // A different count fails before any point is compared.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " points, not " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].x() - b[i].x()) > 1e-6 || std::abs(a[i].y() - b[i].y()) > 1e-6)
            return ::testing::AssertionFailure() << "point " << i << " (" << a[i].x() << ", " << a[i].y()
                                                 << ") is not (" << b[i].x() << ", " << b[i].y() << ")";
    }
    return ::testing::AssertionSuccess();
}

QString WithoutSpaces(QString text)
{
    // Removes whitespace and control characters (\p{Cc}), so a comparison does not depend on how
    // the extractor renders word gaps.
    text.remove(QRegularExpression(QStringLiteral("[\\s\\p{Cc}]")));
    return text;
}

// A block drawn on its own, white, at its size in block pixels.
QImage Block(int width, int height, const std::function<void(QPainter&)>& draw)
{
    // The block starts white, like the page under it.
    QImage block(width, height, QImage::Format_RGB32);
    block.fill(Qt::white);
    QPainter dc(&block);
    draw(dc);
    return block;
}

QRect Scaled(const QRect& r, double s)
{
    // Each of x, y, width and height is rounded on its own. At s = 0.5, (248, 350, 4464, 2104)
    // becomes (124, 175, 2232, 1052).
    return QRect(qRound(r.x() * s), qRound(r.y() * s), qRound(r.width() * s), qRound(r.height() * s));
}

// ---- the fixture: one event recording with data, a single view on frame 25 ----

class PrintViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every path below lives in this temporary folder.
        ASSERT_TRUE(dir.isValid());
        // A recording with a data file and one fix per second.
        MakeRecording(true, 1);
        // The snapshot size the geometry tests expect: 500 x 180.
        frame.graph->resize(500, 180);
        // The view reads the document and the frame's map and graph, and gets the fake video as
        // its player.
        view = new CPrintView(&doc, &frame);
        view->SetMediaPlayView(&video);

        // The single view is on frame 25, at 25 x 400000 time units, with frame 25's barcode.
        video.single.frame = 25;
        video.single.mediaTime = 25 * 400000;
        video.single.image = BarcodeImage(25);
        // Frame f maps to fix f / 25 and, from frame 50 on, to sample f x 10 / 25. Frame 50 gives
        // fix 2 and sample 20; frames below 50 have no sample.
        for (int f = 0; f < 750; ++f) {
            map.fixByFrame[f] = f / 25;
            if (f >= 50)
                frame.graph->sampleByFrame[f] = f * 10 / 25;
        }

        // A full page with no margins makes the device area the whole A4 sheet, so the tests' page
        // coordinates start at the sheet's edge.
        QPrinter* printer = view->GetPrinter();
        printer->setFullPage(true);
        printer->setPageLayout(QPageLayout(
            QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    }

    void MakeRecording(bool withData, int fixesPerSecond)
    {
        // The card is removed first, so a second call replaces the recording instead of adding
        // one.
        const QString root = dir.path() + QStringLiteral("/card");
        QDir(root).removeRecursively();
        datagen::RecordingSpec rec;
        rec.folder = "EVENT";
        // The start time the summary and frame rows report, followed by 30 seconds of data.
        rec.data.start = datagen::ClockTime { 12, 1, 23, 13, 14, 15, 0 };
        rec.data.seconds = 30;
        rec.data.fixesPerSecond = fixesPerSecond;
        rec.withData = withData;
        // The stem is built from the start time and 'E'; the video file name in the summary rows
        // comes from it.
        rec.stem = datagen::RecorderStem(rec.data.start, 'E');
        datagen::WriteCard(root.toStdString(), { rec });
        doc.SetFolder(root);
        doc.ReloadRecordings();
        // Exactly one recording must be found, since the tests use index 0.
        ASSERT_EQ(doc.GetPathArray().size(), 1);
        doc.SetCurrentIndex(0);
        doc.SetCurrentPath(doc.GetPathArray().at(0));
        // 750 frames, matching 30 seconds at 25 frames per second.
        doc.SetFrameCount(750);
        // loaded is 1 only when a data file was written.
        ASSERT_EQ(doc.GetCurrentInfo().loaded, withData ? 1 : 0);
    }

    QString PdfPath(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }

    // Draws page `page` of a job prepared now onto a recording page of width x height.
    void RecordPage(RecordingPage& device, int page)
    {
        // A direct job needs no dialog. It is prepared, one page is drawn, the painter is ended,
        // and then the job is ended.
        CPrintView::PrintInfo info;
        info.direct = true;
        ASSERT_TRUE(view->OnPreparePrinting(&info));
        QPainter dc(&device);
        // Page 1 is the summary; pages 2 and up are frame pages.
        info.curPage = page;
        view->OnPrint(&dc, &info);
        dc.end();
        view->OnEndPrinting(nullptr, &info);
    }

    // Runs draw while a job prepared now is on (the blocks read the job's state).
    QImage BlockOfJob(int width, int height, const std::function<void(QPainter&)>& draw)
    {
        // EXPECT rather than ASSERT, because this helper returns a value.
        CPrintView::PrintInfo info;
        info.direct = true;
        EXPECT_TRUE(view->OnPreparePrinting(&info));
        QImage block = Block(width, height, draw);
        view->OnEndPrinting(nullptr, &info);
        return block;
    }

    ScopedTz tz { "UTC" };
    QTemporaryDir dir;
    CQuorvelDoc doc;
    FakeVideo video;
    FakeMap map;
    // The frame keeps the addresses of doc and map, which are declared before it.
    FakeFrame frame { &doc, &map };
    CPrintView* view = nullptr;
};

// ---- page counts ----

TEST_F(PrintViewTest, PdfHasTwoPagesInTheSingleLayoutAndOnePerSelectedPaneInTheGrid)
{
    struct Case {
        int panes;
        std::initializer_list<int> selected;
        int pages;
    };
    // Pages = 1 + shown views. The single layout gives 2; a 9-pane grid with 3 selected gives 4; 4
    // panes with 1 selected and 25 with 1 selected both give 2. The first case runs before any
    // grid is made, so the view is still single.
    const Case cases[] = { { 0, {}, 2 }, { 9, { 2, 5, 7 }, 4 }, { 4, { 0 }, 2 }, { 25, { 24 }, 2 } };
    int n = 0;
    for (const Case& c : cases) {
        if (c.panes)
            video.MakeGrid(c.panes, c.selected);
        // A new name per case keeps one case's PDF from being read as another's.
        const QString path = PdfPath("count") + QString::number(n++) + QStringLiteral(".pdf");
        ASSERT_TRUE(view->PrintToPdf(path));
        EXPECT_EQ(PdfPageCount(path), c.pages) << c.panes;
        // The flag must drop once each job is over.
        EXPECT_EQ(view->IsPrinting(), 0);
    }
}

TEST_F(PrintViewTest, GridWithoutSelectedPanePrintsNothing)
{
    // A grid with no selected pane has nothing to print: the job fails and writes no file.
    video.MakeGrid(9, {});
    const QString path = PdfPath("none.pdf");
    EXPECT_FALSE(view->PrintToPdf(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_TRUE(view->GetSelectedPanes().empty());
}

TEST_F(PrintViewTest, PrintingFlagIsSetWhileTheJobDrawsOnly)
{
    std::vector<int> seen;
    // Records the flag at each snapshot. A PDF job takes exactly one, with the flag set.
    frame.graph->onSnapshot = [&] { seen.push_back(view->IsPrinting()); };
    EXPECT_EQ(view->IsPrinting(), 0);
    ASSERT_TRUE(view->PrintToPdf(PdfPath("flag.pdf")));
    EXPECT_EQ(seen, std::vector<int> { 1 });
    EXPECT_EQ(view->IsPrinting(), 0);
}

// ---- the integer geometry on an A4 page at 600 dots per inch ----

TEST_F(PrintViewTest, SummaryPageBlocksSitAtTheIntegerGeometry)
{
    // A4 at 600 dpi: 210 / 25.4 x 600 = 4960.6, truncated to 4960, and 297 / 25.4 x 600 = 7015.7,
    // rounded to 7016.
    RecordingPage page(4960, 7016);
    RecordPage(page, 1);
    const RecordingEngine& engine = page.engine;
    // A 248-pixel margin on each side: 248 + 4464 + 248 = 4960. The blocks run 350-2454, 2665-5331
    // and 5541-6803, with gaps of 211 and 210 between them.
    const QRect summaryTarget(248, 350, 4464, 2104);
    const QRect mapTarget(248, 2665, 4464, 2666);
    const QRect graphTarget(248, 5541, 4464, 1262);
    // The blocks' grounds cover their rectangles of the page; the summary's last column and row
    // stay behind (its source is 639 x 279 of the 640 x 280 block).
    const std::vector<QRectF> grounds = engine.Grounds();
    ASSERT_EQ(grounds.size(), 3u);
    EXPECT_TRUE(Near(grounds[0], QRectF(summaryTarget)));
    EXPECT_TRUE(Near(grounds[1], QRectF(mapTarget)));
    EXPECT_TRUE(Near(grounds[2], QRectF(graphTarget)));
    // The summary's source is 639 x 279 of its 640 x 280 block: 4464 / 639 ≈ 6.986 across and 2104
    // / 279 ≈ 7.541 down.
    const QRectF summarySource(0, 0, 639, 279);

    // The summary's two boxes, its title and its rows, as lines and text.
    const std::vector<QRectF> framed = engine.Framed();
    ASSERT_EQ(framed.size(), 2u);
    // The title box, columns 0-638 and rows 0-49 of the block, lands about 4457 x 369.5 pixels on
    // the page.
    EXPECT_TRUE(Near(framed[0], OnPage(summaryTarget, summarySource, QRectF(0, 0, 638, 49))));
    EXPECT_TRUE(Near(framed[1], OnPage(summaryTarget, summarySource, QRectF(0, 70, 638, 208))));
    // The title first, then each summary row, in drawing order.
    QString expected = QStringLiteral("Quorvel Report");
    for (const ReportTexts::Row& row : view->SummaryRows())
        expected += row.text;
    EXPECT_EQ(engine.Texts().join(QString()), expected);

    // The map page, cut by its 5-pixel border and squeezed into the centred square of the block
    // (640 x 382 here), framed by the pen; the graph's snapshot fills its block, framed too.
    EXPECT_EQ(map.drawnSize, QSize(400, 300));
    ASSERT_EQ(engine.images.size(), 2u);
    // The map block is 640 x 382; its centred 382-pixel square starts at (640 - 382) / 2 = 129.
    const QRectF mapSource(0, 0, 640, 382);
    EXPECT_TRUE(Near(engine.images[0].target, OnPage(mapTarget, mapSource, QRectF(129, 0, 382, 382))));
    // The map picture's source starts 5 pixels in, at (5, 5), and spans 393 x 293 of the 400 x 300
    // page.
    EXPECT_EQ(engine.images[0].source, QRectF(5, 5, 393, 293));
    EXPECT_TRUE(IsNear(engine.images[0].image.pixel(200, 150), map.colour));
    // The graph's snapshot fills its block, with the whole 500 x 180 as source.
    EXPECT_TRUE(Near(engine.images[1].target, QRectF(graphTarget)));
    EXPECT_EQ(engine.images[1].source, QRectF(0, 0, 500, 180));
    EXPECT_TRUE(IsNear(engine.images[1].image.pixel(250, 90), frame.graph->colour));
    // The two frames as closed polylines, corners at (0, 0) and (639, 381) for the map and (0, 0)
    // and (499, 179) for the graph, scaled onto their targets.
    ASSERT_EQ(engine.polylines.size(), 2u);
    EXPECT_TRUE(Near(engine.polylines[0],
        OnPage(mapTarget, mapSource, { { 0, 0 }, { 0, 381 }, { 639, 381 }, { 639, 0 }, { 0, 0 } })));
    EXPECT_TRUE(Near(engine.polylines[1],
        OnPage(graphTarget, QRectF(0, 0, 500, 180),
            { { 0, 0 }, { 0, 179 }, { 499, 179 }, { 499, 0 }, { 0, 0 } })));

    // The blocks drawn on their own show the same.
    const QImage mapBlock = BlockOfJob(640, 382, [&](QPainter& dc) { view->DrawMapBlock(dc, 382); });
    EXPECT_TRUE(IsNear(mapBlock.pixel(320, 191), map.colour));
    EXPECT_TRUE(IsNear(mapBlock.pixel(131, 191), map.colour));
    EXPECT_TRUE(IsWhite(mapBlock.pixel(126, 191)));
    EXPECT_TRUE(IsWhite(mapBlock.pixel(514, 191)));
    EXPECT_TRUE(IsPenColour(mapBlock.pixel(0, 100)));
    EXPECT_TRUE(IsPenColour(mapBlock.pixel(320, 381)));
    // The title box's top line is on row 0 and its bottom on row 49, white shows at row 60, the
    // rows box starts on row 70, and its right edge is column 638.
    const QImage summary = BlockOfJob(640, 280, [&](QPainter& dc) { view->DrawSummaryBlock(dc); });
    EXPECT_TRUE(IsPenColour(summary.pixel(300, 0)));
    EXPECT_TRUE(IsPenColour(summary.pixel(300, 49)));
    EXPECT_TRUE(IsWhite(summary.pixel(300, 60)));
    EXPECT_TRUE(IsPenColour(summary.pixel(300, 70)));
    EXPECT_TRUE(IsPenColour(summary.pixel(638, 200)));
}

TEST_F(PrintViewTest, FramePageBlocksSitAtTheIntegerGeometry)
{
    RecordingPage page(4960, 7016);
    RecordPage(page, 2);
    const auto& images = page.engine.images;
    ASSERT_EQ(images.size(), 1u);
    // The 720 x 480 picture fills the whole band, 4464 x 3508, from the top margin.
    EXPECT_EQ(images[0].target, QRectF(248, 350, 4464, 3508));
    EXPECT_EQ(images[0].source, QRectF(0, 0, 720, 480));
    EXPECT_EQ(ReadIndex(images[0].image), 25);
    // The information box: its ground, its two boxes (the block's last column and row stay
    // behind), its title and rows as text.
    const QRect infoTarget(248, 4068, 4464, 2595);
    // The info box's source is 639 x 479 of its 640 x 480 block.
    const QRectF infoSource(0, 0, 639, 479);
    ASSERT_EQ(page.engine.Grounds().size(), 1u);
    EXPECT_TRUE(Near(page.engine.Grounds()[0], QRectF(infoTarget)));
    const std::vector<QRectF> framed = page.engine.Framed();
    ASSERT_EQ(framed.size(), 2u);
    EXPECT_TRUE(Near(framed[0], OnPage(infoTarget, infoSource, QRectF(0, 0, 638, 49))));
    EXPECT_TRUE(Near(framed[1], OnPage(infoTarget, infoSource, QRectF(0, 70, 638, 408))));
    // The frame page's title, then page 2's frame rows.
    QString texts = QStringLiteral(u"프레임 정보");
    for (const ReportTexts::Row& row : view->FrameRows(2).value_or(std::vector<ReportTexts::Row> {}))
        texts += row.text;
    EXPECT_GT(texts.size(), 5);
    EXPECT_EQ(page.engine.Texts().join(QString()), texts);

    ASSERT_EQ(page.engine.polylines.size(), 1u);
    // The band's frame runs on its last pixels: 350 + 3508 - 1 = 3857 down and 248 + 4464 = 4712
    // across.
    const std::vector<QPointF> band = { QPointF(248, 350), QPointF(248, 3857), QPointF(4712, 3857),
        QPointF(4712, 350), QPointF(248, 350) };
    EXPECT_EQ(page.engine.polylines[0], band);
}

TEST_F(PrintViewTest, NarrowPictureIsCentredInsideTheBandFrame)
{
    video.single.image = BarcodeImage(25, QSize(480, 720));
    RecordingPage page(4960, 7016);
    RecordPage(page, 2);
    ASSERT_FALSE(page.engine.images.empty());
    // A 480 x 720 picture fits the band's height: 3508 x 480 / 720 = 2338.67, truncated to 2338,
    // centred at 248 + (4464 - 2338) / 2 = 1311.
    EXPECT_EQ(page.engine.images[0].target, QRectF(1311, 350, 2338, 3508));
}

// ---- the printed PDF, rendered back ----

TEST_F(PrintViewTest, RenderedPdfShowsTheFrameBarcodeAndTheBlockBorders)
{
    // Narrower than the band, so white shows beside it; 1234 is the barcode read back.
    video.single.image = BarcodeImage(1234, QSize(360, 480));
    const QString path = PdfPath("render.pdf");
    ASSERT_TRUE(view->PrintToPdf(path, 600));

    // Qt's A4 is whole points: 4958 x 7017 device pixels at 600 dots per inch.
    const ReportLayout::PageLayout layout = ReportLayout::ForPage(4958, 7017);
    // The pages are rendered at 300 dpi, half the printing resolution.
    const double s = 300.0 / 600.0;

    const QImage framePage = RenderPdfPage(path, 2, 300);
    ASSERT_FALSE(framePage.isNull());
    const QRect picture = Scaled(ReportLayout::FrameImageRect(layout, QSize(360, 480)), s);
    // Trimming 3 pixels on each side keeps the blur at the picture's edges out of the barcode.
    EXPECT_EQ(ReadIndex(framePage.copy(picture.adjusted(3, 3, -3, -3))), 1234);
    // Just outside the picture: white, since the picture is narrower than the band.
    EXPECT_TRUE(IsWhite(framePage.pixel(picture.left() - 20, picture.center().y())));

    // The band's frame: a vertical line at the margin and one at N - m, white beside them.
    const int y = picture.center().y();
    // The search starts 2 pixels before each vertical line and runs right, so a line rounded a
    // pixel or two either way is still found.
    EXPECT_TRUE(PenAlong(framePage, QPoint(qRound(layout.margin * s) - 2, y), QPoint(1, 0)));
    EXPECT_TRUE(PenAlong(framePage, QPoint(qRound((layout.width - layout.margin) * s) - 2, y), QPoint(1, 0)));
    // Ten pixels either side of the left line must be white: the margin outside, and inside the
    // band the room left by the narrow picture.
    EXPECT_TRUE(IsWhite(framePage.pixel(qRound(layout.margin * s) - 10, y)));
    EXPECT_TRUE(IsWhite(framePage.pixel(qRound(layout.margin * s) + 10, y)));

    // The information box: its left border, then the white gap between title box and rows.
    const QRect info = Scaled(layout.info, s);
    EXPECT_TRUE(PenAlong(framePage, QPoint(info.left(), info.center().y()), QPoint(1, 0)));
    // Block row 60, between the title box ending at 49 and the rows box at 70, scaled by the info
    // box's height over its 479-row source.
    const int gapY = info.top() + qRound(60.0 * info.height() / 479);
    EXPECT_TRUE(IsWhite(framePage.pixel(info.left() + 40, gapY)));
    // Searching down from block row 68 finds the rows box's top line at row 70.
    EXPECT_TRUE(PenAlong(
        framePage, QPoint(info.left() + 40, info.top() + qRound(68.0 * info.height() / 479)), QPoint(0, 1)));

    // Page 1 carries the map and graph snapshots in their rectangles.
    const QImage summaryPage = RenderPdfPage(path, 1, 300);
    ASSERT_FALSE(summaryPage.isNull());
    const QRect mapRect = Scaled(layout.map, s);
    // The map's colour shows at the block's centre; 30 pixels in from the left is white, because
    // the square is centred in a wider block.
    EXPECT_TRUE(IsNear(summaryPage.pixel(mapRect.center()), map.colour));
    EXPECT_TRUE(IsWhite(summaryPage.pixel(mapRect.left() + 30, mapRect.center().y())));
    const QRect graphRect = Scaled(layout.graph, s);
    EXPECT_TRUE(IsNear(summaryPage.pixel(graphRect.center()), frame.graph->colour));
    EXPECT_TRUE(PenAlong(summaryPage, QPoint(graphRect.left(), graphRect.center().y()), QPoint(1, 0)));
    const QRect summaryRect = Scaled(layout.summary, s);
    // The summary's top border, with white 10 pixels above it in the margin.
    EXPECT_TRUE(PenAlong(summaryPage, QPoint(summaryRect.center().x(), summaryRect.top()), QPoint(0, 1)));
    EXPECT_TRUE(IsWhite(summaryPage.pixel(summaryRect.center().x(), summaryRect.top() - 10)));
}

TEST_F(PrintViewTest, PdfCarriesItsTextsAsTextInAnEmbeddedFont)
{
    const QString path = PdfPath("text.pdf");
    ASSERT_TRUE(view->PrintToPdf(path, 300));
    QProcess text;
    // UTF-8 output to standard output ("-"), so the Korean title reads back whole.
    text.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    ASSERT_EQ(text.exitCode(), 0);
    // Word gaps come out of the extractor as it guesses them (blanks, or a control character for
    // the font's space glyph); the words themselves must be there.
    const QString found = WithoutSpaces(QString::fromUtf8(text.readAllStandardOutput()));
    QStringList expected { QStringLiteral("Quorvel Report"), QStringLiteral(u"프레임 정보") };
    for (const ReportTexts::Row& row : view->SummaryRows())
        expected << row.text;
    for (const QString& t : expected)
        EXPECT_TRUE(found.contains(WithoutSpaces(t)))
            << t.toStdString() << " not in: " << found.toStdString();

    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), { path });
    ASSERT_TRUE(fonts.waitForFinished(60000));
    ASSERT_EQ(fonts.exitCode(), 0);
    // A header of two lines, then one line per font.
    const QList<QByteArray> lines = fonts.readAllStandardOutput().trimmed().split('\n');
    EXPECT_GE(lines.size(), 3) << lines.join('\n').toStdString();
}

TEST_F(PrintViewTest, PdfTextCarriesItsBlanks)
{
    // A phrase search in the PDF finds the report's texts with their blanks: every blank reads as
    // a blank (runs of them as one, as the extractor joins them), never as a control character.
    const QString path = PdfPath("blanks.pdf");
    ASSERT_TRUE(view->PrintToPdf(path, 300));
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    ASSERT_EQ(text.exitCode(), 0);
    const QString raw = QString::fromUtf8(text.readAllStandardOutput());
    // Matches control characters other than tab, line feed, form feed and carriage return, which
    // pdftotext itself puts between lines and pages.
    const QRegularExpression control(QStringLiteral("[\\x{0}-\\x{8}\\x{b}\\x{e}-\\x{1f}\\x{7f}]"));
    EXPECT_FALSE(raw.contains(control)) << raw.toStdString();
    // simplified() folds every run of whitespace into one blank, so a separator of several spaces,
    // like "  /  ", matches once both sides are simplified.
    const QString found = raw.simplified();
    QStringList expected { QStringLiteral("Quorvel Report"), QStringLiteral(u"프레임 정보") };
    for (const ReportTexts::Row& row : view->SummaryRows())
        expected << row.text;
    const std::optional<std::vector<ReportTexts::Row>> frameRows = view->FrameRows(2);
    ASSERT_TRUE(frameRows.has_value());
    for (const ReportTexts::Row& row : *frameRows)
        expected << row.text;
    for (const QString& t : expected) {
        // Every expected text contains a blank, so a lost blank would make the search fail.
        ASSERT_TRUE(t.contains(QLatin1Char(' '))) << t.toStdString();
        EXPECT_TRUE(found.contains(t.simplified())) << t.toStdString() << " not in: " << found.toStdString();
    }
}

// ---- which view each page shows ----

TEST_F(PrintViewTest, GridPagesFollowTheSelectedPanesAndTheSummaryTakesTheFirst)
{
    video.MakeGrid(9, { 2, 5, 7 });
    CPrintView::PrintInfo info;
    info.direct = true;
    ASSERT_TRUE(view->OnPreparePrinting(&info));
    // Pages are 1 summary plus 3 frame pages.
    EXPECT_EQ(info.maxPage, 4);
    EXPECT_EQ(view->GetSelectedPanes(), (std::vector<int> { 2, 5, 7 }));
    // The summary takes the first selected pane. Page 3, the second frame page, shows pane 5, and
    // page 5 lies past the job.
    EXPECT_EQ(view->PaneOfPage(1), 2);
    EXPECT_EQ(view->PaneOfPage(3), 5);
    EXPECT_FALSE(view->PaneOfPage(5).has_value());

    // Pane 2 shows frame 300, 12 s after the sync time 13:14:15.000.
    const std::vector<ReportTexts::Row> summary = view->SummaryRows();
    ASSERT_GE(summary.size(), 2u);
    // Pane 2's frame 300 is 120,000,000 units, or 12 seconds: 13:14:15 + 12 s = 13:14:27.
    EXPECT_EQ(summary[1].text, QStringLiteral(u"시간 : 13시 14분 27.000초"));
    const auto pane7 = view->FrameRows(4);
    ASSERT_TRUE(pane7.has_value());
    // Page 4 shows pane 7: frame 800 is 32 seconds, giving 13:14:47.
    EXPECT_EQ(pane7->at(1).text, QStringLiteral(u"시간 : 13시 14분 47.000초"));
    // Frame 800 is shown against the document's 750 without clipping.
    EXPECT_EQ(pane7->at(2).text, QStringLiteral(u"프레임 번호 : 800  /  750"));
    view->OnEndPrinting(nullptr, &info);

    // Frame pages 2-4 read barcodes 300, 600 and 800: panes 2, 5 and 7.
    for (int page = 2; page <= 4; ++page) {
        RecordingPage device(4960, 7016);
        RecordPage(device, page);
        ASSERT_FALSE(device.engine.images.empty());
        EXPECT_EQ(ReadIndex(device.engine.images[0].image), 100 * (view->GetSelectedPanes()[page - 2] + 1));
    }
}

TEST_F(PrintViewTest, FrameRowsTakeTheMatchedSampleAndFixOfTheRecord)
{
    const tagDATAFILEINFO info = doc.GetCurrentInfo();
    ASSERT_EQ(info.kind, 1);
    ASSERT_GT(info.samples.size(), 20u);
    ASSERT_GT(info.fixes.size(), 2u);

    // Frame 50 maps to sample 50 x 10 / 25 = 20 and fix 50 / 25 = 2.
    video.single.frame = 50; // sample 20, fix 2
    CPrintView::PrintInfo job;
    job.direct = true;
    ASSERT_TRUE(view->OnPreparePrinting(&job));
    EXPECT_EQ(view->GetGpsFlag(), 1);
    auto rows = view->FrameRows(2);
    ASSERT_TRUE(rows.has_value());
    // Ten rows: row 0 the date, row 4 the sensor values in FormatSigned2, row 6 the latitude of
    // fix 2.
    ASSERT_EQ(rows->size(), 10u);
    EXPECT_EQ(rows->at(0).text, QStringLiteral(u"날짜 : 2012년 01월 23일 월요일"));
    EXPECT_EQ(rows->at(4).text,
        QStringLiteral(u"가속 센서 : X = ") + ReportTexts::FormatSigned2(info.samples[20].x)
            + QStringLiteral(", Y = ") + ReportTexts::FormatSigned2(info.samples[20].y)
            + QStringLiteral(", Z = ") + ReportTexts::FormatSigned2(info.samples[20].z));
    EXPECT_EQ(rows->at(6).text, QStringLiteral(u"GPS 좌표(위도) : ") + info.fixes[2].latitudeText);

    // Before the first sample: no sensor rows, the fix still shows.
    video.single.frame = 10;
    rows = view->FrameRows(2);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->at(3).text, QStringLiteral(u"<<< 가속 센서 정보가 없습니다. >>>"));
    EXPECT_EQ(rows->at(4).text, QStringLiteral(u"<<< GPS 정보 >>>"));

    // A fix index beyond the record's fixes counts as none.
    map.fixByFrame[10] = 10000;
    rows = view->FrameRows(2);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->back().text, QStringLiteral(u"<<< GPS 정보가 없습니다. >>>"));
    view->OnEndPrinting(nullptr, &job);
}

TEST_F(PrintViewTest, PlayerThatCannotTellItsPositionShowsUnknownTimeAndFrame)
{
    // A failed time and a failed frame query (VFW_E_WRONG_STATE) both read as unknown. The frame
    // count still comes from the document.
    video.single.timeResult = E_FAIL;
    video.single.frameResult = VFW_E_WRONG_STATE;
    CPrintView::PrintInfo job;
    job.direct = true;
    ASSERT_TRUE(view->OnPreparePrinting(&job));
    EXPECT_EQ(view->SummaryRows().at(1).text, QStringLiteral(u"시간 : 알수 없음"));
    const auto rows = view->FrameRows(2);
    ASSERT_TRUE(rows.has_value());
    const std::vector<QString> expected = { QStringLiteral(u"날짜 : 알수 없음"),
        QStringLiteral(u"시간 : 알수 없음"), QStringLiteral(u"프레임 번호 : 알수 없음  /  750"),
        QStringLiteral(u"<<< 가속 센서 정보가 없습니다. >>>"),
        QStringLiteral(u"<<< GPS 정보가 없습니다. >>>") };
    std::vector<QString> texts;
    for (const auto& row : *rows)
        texts.push_back(row.text);
    EXPECT_EQ(texts, expected);
    view->OnEndPrinting(nullptr, &job);
}

TEST_F(PrintViewTest, RecordingWithoutDataFile)
{
    // Replaces the recording with one that has no data file.
    MakeRecording(false, 1);
    CPrintView::PrintInfo job;
    job.direct = true;
    ASSERT_TRUE(view->OnPreparePrinting(&job));
    EXPECT_EQ(view->GetGpsFlag(), 0);
    const std::vector<ReportTexts::Row> rows = view->SummaryRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].text, QStringLiteral(u"날짜 : 알수 없음"));
    EXPECT_EQ(rows[1].text, QStringLiteral(u"시간 : 알수 없음"));
    EXPECT_EQ(rows[2].text, QStringLiteral(u"재생 파일 : 20120123_131415E.avi"));
    EXPECT_EQ(rows[3].text, QStringLiteral(u"데이터 파일 : "));
    // The kind comes from the data file; without one it is unknown.
    EXPECT_EQ(rows[4].text, QStringLiteral(u"녹화 방식 : 알수없음"));
    view->OnEndPrinting(nullptr, &job);

    // The map block says there is no GPS without asking the map page.
    RecordingPage page(4960, 7016);
    RecordPage(page, 1);
    // Without GPS the map is never asked for its size.
    EXPECT_EQ(map.sizeCalls, 0);
    // No picture at all: no map without GPS, no graph without samples.
    EXPECT_TRUE(page.engine.images.empty());
    const QString texts = page.engine.Texts().join(QString());
    EXPECT_TRUE(texts.contains(
        QStringLiteral(u"<<< GPS 정보가 없습니다. >>><<< 지도 정보를 표시할 수 없습니다. >>>")));
    const QImage block = BlockOfJob(640, 382, [&](QPainter& dc) { view->DrawMapBlock(dc, 382); });
    EXPECT_TRUE(IsWhite(block.pixel(320, 191)));
}

// ---- the map and graph blocks ----

TEST_F(PrintViewTest, MapPageWithoutUsableSizeLeavesTheBlockWhite)
{
    struct Case {
        HRESULT result;
        int w;
        int h;
    };
    // Each case is a failing result, S_FALSE, a narrow, short, empty, negative or very wide page
    // size. None of them may draw the map, and the block must keep its ground and frame.
    const Case cases[] = { { E_UNEXPECTED, 400, 300 }, { S_FALSE, 400, 300 }, { S_OK, 7, 300 },
        { S_OK, 400, 7 }, { S_OK, 0, 0 }, { S_OK, -5, 300 }, { S_OK, 100000, 300 } };
    for (const Case& c : cases) {
        map.sizeResult = c.result;
        map.width = c.w;
        map.height = c.h;
        map.drawCalls = 0;
        RecordingPage page(4960, 7016);
        RecordPage(page, 1);
        // Only the graph's snapshot is drawn, never the map.
        ASSERT_EQ(page.engine.images.size(), 1u); // the graph's snapshot only
        EXPECT_EQ(map.drawCalls, 0) << c.w << "x" << c.h;
        EXPECT_EQ(page.engine.Grounds().size(), 3u);
        const QImage block = BlockOfJob(640, 382, [&](QPainter& dc) { view->DrawMapBlock(dc, 382); });
        EXPECT_EQ(map.drawCalls, 0) << c.w << "x" << c.h;
        EXPECT_TRUE(IsWhite(block.pixel(320, 191)));
        EXPECT_TRUE(IsPenColour(block.pixel(0, 100)));
    }
}

TEST_F(PrintViewTest, GraphBlockShowsTheSnapshotOnlyWithSamples)
{
    // The graph block drawn alone at 500 x 180, with the snapshot taken while a job is on.
    const auto graphBlock = [&] {
        return BlockOfJob(500, 180, [&](QPainter& dc) { view->DrawGraphBlock(dc, view->GraphSnapshot()); });
    };
    RecordingPage withSamples(4960, 7016);
    RecordPage(withSamples, 1);
    ASSERT_EQ(withSamples.engine.images.size(), 2u);
    EXPECT_TRUE(IsNear(withSamples.engine.images[1].image.pixel(480, 90), frame.graph->colour));
    const QImage shown = graphBlock();
    EXPECT_TRUE(IsNear(shown.pixel(480, 90), frame.graph->colour));
    EXPECT_TRUE(IsPenColour(shown.pixel(0, 90)));
    EXPECT_TRUE(IsPenColour(shown.pixel(250, 179)));

    // With no samples, no frame matches one.
    frame.graph->sampleByFrame.clear();
    RecordingPage without(4960, 7016);
    RecordPage(without, 1);
    // Only the map's picture: the graph's block is its frame and two lines of text.
    ASSERT_EQ(without.engine.images.size(), 1u);
    EXPECT_TRUE(without.engine.Texts().join(QString()).contains(
        QStringLiteral(u"<<< 가속 센서 정보가 없습니다. >>><<< 가속 센서 그래프를 표시할 수 없습니다. >>>")));
    const QImage covered = graphBlock();
    EXPECT_TRUE(IsWhite(covered.pixel(480, 90)));
    EXPECT_TRUE(IsPenColour(covered.pixel(0, 90)));

    // A recording claiming an absurd frame count with no matched sample still prints.
    doc.SetFrameCount(std::int64_t { 1 } << 40);
    RecordingPage huge(4960, 7016);
    RecordPage(huge, 1);
    ASSERT_EQ(huge.engine.images.size(), 1u);
    EXPECT_TRUE(IsWhite(graphBlock().pixel(480, 90)));

    // A graph without area leaves its block out and the rest of the page as it is.
    frame.graph->resize(0, 180);
    RecordingPage empty(4960, 7016);
    RecordPage(empty, 1);
    EXPECT_EQ(empty.engine.Grounds().size(), 2u);
    EXPECT_EQ(empty.engine.images.size(), 1u);
}

// ---- degenerate pictures and pages ----

TEST_F(PrintViewTest, FramePageWithoutPictureStaysEmpty)
{
    // A picture that cannot be read leaves the frame page with no picture, no band frame and no
    // rows.
    video.single.imageResult = E_FAIL;
    RecordingPage page(4960, 7016);
    RecordPage(page, 2);
    EXPECT_TRUE(page.engine.images.empty());
    EXPECT_TRUE(page.engine.polylines.empty());
    EXPECT_FALSE(view->FrameRows(2).has_value());
}

TEST_F(PrintViewTest, PictureWithoutAreaLeavesOnlyItsBlockEmpty)
{
    // A null picture and pictures with zero height or zero width: the info box keeps its ground at
    // (248, 4068) and the band's frame stays.
    for (const QImage& image :
        { QImage(), QImage(720, 0, QImage::Format_RGB32), QImage(0, 480, QImage::Format_RGB32) }) {
        video.single.image = image;
        RecordingPage page(4960, 7016);
        RecordPage(page, 2);
        EXPECT_TRUE(page.engine.images.empty());
        ASSERT_EQ(page.engine.Grounds().size(), 1u);
        EXPECT_TRUE(Near(page.engine.Grounds()[0], QRectF(248, 4068, 4464, 2595)));
        EXPECT_EQ(page.engine.polylines.size(), 1u);
    }
}

TEST_F(PrintViewTest, TinyPagesDrawWhatFitsAndNothingElse)
{
    // One pixel wide: the summary ground keeps its height and its top at 350 but is 1 wide.
    RecordingPage thin(1, 7016);
    RecordPage(thin, 1);
    // Summary and graph fit a one-pixel column; the map block would need 640 x 1706240.
    ASSERT_EQ(thin.engine.Grounds().size(), 2u);
    EXPECT_TRUE(Near(thin.engine.Grounds()[0], QRectF(0, 350, 1, 2104)));
    EXPECT_EQ(thin.engine.images.size(), 1u); // the graph's snapshot

    RecordingPage thinFrame(1, 7016);
    RecordPage(thinFrame, 2);
    EXPECT_EQ(thinFrame.engine.images.size(), 1u);
    EXPECT_EQ(thinFrame.engine.Grounds().size(), 1u);

    for (int page = 1; page <= 2; ++page) {
        // A page one pixel tall draws nothing at all, on the summary page and the frame page
        // alike.
        RecordingPage flat(4960, 1);
        RecordPage(flat, page);
        EXPECT_TRUE(flat.engine.images.empty());
        EXPECT_TRUE(flat.engine.polylines.empty());
        EXPECT_TRUE(flat.engine.rects.empty());
        EXPECT_TRUE(flat.engine.texts.empty());
    }
}

TEST_F(PrintViewTest, ViewWithoutFrameOrDocumentStillPrints)
{
    // A view built with no document or frame, given the fixture's A4 layout, still prints both
    // pages.
    CPrintView lonely;
    lonely.GetPrinter()->setPageLayout(view->GetPrinter()->pageLayout());
    const QString path = PdfPath("lonely.pdf");
    ASSERT_TRUE(lonely.PrintToPdf(path, 150));
    EXPECT_EQ(PdfPageCount(path), 2);
    EXPECT_EQ(lonely.IsPrinting(), 0);
}

// ---- the commands and their dialogs ----

class PrintCommandTest : public PrintViewTest
{
protected:
    void SetUp() override
    {
        PrintViewTest::SetUp();
        // A PDF printer at 150 dpi writing command.pdf, used by every command.
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(150);
        printer->setOutputFileName(PdfPath("command.pdf"));
        view->SetPrinter(printer.get());
    }
    // SetDialogs is static, so the fakes would outlive this test without the reset.
    void TearDown() override { CPrintView::SetDialogs(CPrintView::DefaultDialogs()); }

    std::unique_ptr<QPrinter> printer;
};

TEST_F(PrintCommandTest, PrintCommandShowsTheDialogWithThePageRangeAndPrintsTheChosenPages)
{
    video.MakeGrid(9, { 2, 5, 7 });
    int shown = 0;
    int flagWhileShown = -1;
    CPrintView::Dialogs dialogs;
    // The dialog is offered pages 1 to 4 and picks 2 to 3, so the PDF has 2 pages; the flag is
    // already set while it shows.
    dialogs.print = [&](QPrinter& p, QWidget*, int minPage, int maxPage, int* from, int* to) {
        ++shown;
        EXPECT_EQ(&p, printer.get());
        EXPECT_EQ(minPage, 1);
        EXPECT_EQ(maxPage, 4);
        flagWhileShown = view->IsPrinting();
        *from = 2;
        *to = 3;
        return true;
    };
    CPrintView::SetDialogs(dialogs);
    EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PRINT, nullptr));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(flagWhileShown, 1);
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_EQ(PdfPageCount(PdfPath("command.pdf")), 2);
}

TEST_F(PrintCommandTest, CancellingThePrintDialogEndsTheJob)
{
    CPrintView::Dialogs dialogs;
    // Cancelling the dialog writes no file and shows no message.
    dialogs.print = [](QPrinter&, QWidget*, int, int maxPage, int*, int*) {
        EXPECT_EQ(maxPage, 2);
        return false;
    };
    CPrintView::SetDialogs(dialogs);
    platform::MessageBoxInterceptor boxes;
    view->OnFilePrint();
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_FALSE(QFileInfo::exists(PdfPath("command.pdf")));
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(PrintCommandTest, DirectPrintAndPreviewNeedNoPrintDialog)
{
    int dialogs = 0;
    int paints = 0;
    int flagInPreview = -1;
    CPrintView::Dialogs fakes;
    fakes.print = [&](QPrinter&, QWidget*, int, int, int*, int*) {
        ++dialogs;
        return true;
    };
    // The preview paints twice, as a real preview does when it lays its pages out again.
    fakes.preview = [&](QPrinter& p, QWidget*, const std::function<void(QPrinter*)>& paint) {
        flagInPreview = view->IsPrinting();
        // The preview asks for its pages again when it re-lays them out.
        paint(&p);
        paint(&p);
        paints += 2;
    };
    CPrintView::SetDialogs(fakes);

    EXPECT_TRUE(view->OnCmdMsg(CPrintView::ID_FILE_PRINT_DIRECT, nullptr));
    EXPECT_EQ(PdfPageCount(PdfPath("command.pdf")), 2);

    // The preview gets its own output name, so command.pdf is left to the direct print.
    printer->setOutputFileName(PdfPath("preview.pdf"));
    EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PRINT_PREVIEW, nullptr));
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(flagInPreview, 1);
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_EQ(dialogs, 0);
}

// The frame pages' pictures are readied (decoded off the user-interface thread) before any page
// is drawn; the job waits for them with the event loop turning, and draws only afterwards.
TEST_F(PrintCommandTest, FramePicturesAreReadiedBeforeAnyPageIsDrawn)
{
    video.MakeGrid(9, { 2, 5, 7 });
    for (PaneState& pane : video.panes)
        pane.imageResult = E_FAIL; // no picture until it is decoded
    std::vector<int> asked;
    int readsWhenAsked = -1;
    bool answered = false;
    video.prepare = [&](const std::vector<int>& wanted, std::function<void()> ready) {
        asked = wanted;
        readsWhenAsked = video.imageReads;
        // The answer comes later, through the event loop, as a worker's would.
        QTimer::singleShot(0, view, [&, ready] {
            for (int i : { 2, 5, 7 })
                video.panes[static_cast<std::size_t>(i)].imageResult = S_OK;
            answered = true;
            ready();
        });
    };
    int pagesPainted = 0;
    bool answeredBeforePaint = false;
    CPrintView::Dialogs fakes;
    fakes.preview = [&](QPrinter& p, QWidget*, const std::function<void(QPrinter*)>& paint) {
        answeredBeforePaint = answered;
        const int readsBefore = video.imageReads;
        paint(&p);
        pagesPainted = video.imageReads - readsBefore;
    };
    CPrintView::SetDialogs(fakes);
    EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PRINT_PREVIEW, nullptr));
    EXPECT_EQ(asked, (std::vector<int> { 2, 5, 7 }));
    // No picture was read before the view asked for them.
    EXPECT_EQ(readsWhenAsked, 0);
    EXPECT_TRUE(answeredBeforePaint);
    EXPECT_GE(pagesPainted, 3); // each frame page read its pane's picture, which was there
    // The preview's paint goes to the printer, which still writes command.pdf: 4 pages.
    EXPECT_EQ(PdfPageCount(PdfPath("command.pdf")), 4);
    EXPECT_EQ(view->IsPrinting(), 0);
}

// Every entry in folder, hidden ones included, sorted by name and joined by "|".
std::string FolderEntries(const QString& folder)
{
    // Hidden and system entries are listed too, so a hidden partial file left behind would show.
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(QLatin1Char('|'))
        .toStdString();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // In a void helper, ASSERT returns from the helper only.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The ways of printing the report into a file: true when the job reported success.
struct FileJob {
    const char* name;
    std::function<bool(CPrintView*, const QString&)> print;
};
// Two ways into a file: PrintToPdf at 150 dpi, and a direct print to the printer's file, which
// counts as a success when no message box shows.
const FileJob kFileJobs[] = {
    { "PrintToPdf", [](CPrintView* view, const QString& path) { return view->PrintToPdf(path, 150); } },
    { "direct print to the printer's file",
        [](CPrintView* view, const QString& path) {
            view->GetPrinter()->setOutputFileName(path);
            platform::MessageBoxInterceptor boxes;
            view->OnFilePrintDirect();
            return boxes.Count() == 0;
        } },
};

// A small marker file, told apart by its bytes from anything the view writes.
const QByteArray kOlderReport = "%PDF-1.4 the older report\n%%EOF\n";

TEST_F(PrintCommandTest, AFailedJobIntoAFileKeepsTheOlderFileAndLeavesNoPartialOne)
{
    // Each way of printing into a file, each failing midway: by an error thrown while the pages
    // are drawn, and by a disk that fills up (files capped at 16 KiB; the report is far bigger).
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("report.pdf"));
    for (const FileJob& job : kFileJobs) {
        SCOPED_TRACE(job.name);
        {
            SCOPED_TRACE("an error while drawing");
            WriteFile(path, kOlderReport);
            // Throwing from the snapshot stops the job while page 1 is drawn; the error must leave
            // the job and clear the flag.
            frame.graph->onSnapshot = [] { throw std::runtime_error("snapshot failed"); };
            EXPECT_THROW(job.print(view, path), std::runtime_error);
            frame.graph->onSnapshot = nullptr;
            EXPECT_EQ(testfiles::ReadAll(path), kOlderReport);
            // Nothing but the older report is left in the folder.
            EXPECT_EQ(FolderEntries(out.path()), "report.pdf");
            EXPECT_EQ(view->IsPrinting(), 0);
        }
        {
            SCOPED_TRACE("a full disk");
            WriteFile(path, kOlderReport);
            // Under a 16 KiB file cap the child exits 1 only if the job reported success, so 0
            // means the job saw the failure.
            EXPECT_EQ(ExitCodeOfCappedChild(16 * 1024, [&] { return job.print(view, path) ? 1 : 0; }), 0);
            EXPECT_EQ(testfiles::ReadAll(path), kOlderReport);
            EXPECT_EQ(FolderEntries(out.path()), "report.pdf");
        }
    }
}

TEST_F(PrintCommandTest, AJobIntoAFileThatEndsWellReplacesTheOlderFile)
{
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("report.pdf"));
    for (const FileJob& job : kFileJobs) {
        SCOPED_TRACE(job.name);
        WriteFile(path, kOlderReport);
        ASSERT_TRUE(job.print(view, path));
        const QByteArray written = testfiles::ReadAll(path);
        EXPECT_TRUE(written.startsWith("%PDF-"));
        // Larger than the 16 KiB cap, so the capped runs really are cut short.
        EXPECT_GT(written.size(), 16 * 1024);
        EXPECT_EQ(PdfPageCount(path), 2);
        EXPECT_EQ(FolderEntries(out.path()), "report.pdf");
    }
    // The printer keeps the name it was given.
    EXPECT_EQ(printer->outputFileName(), path);
}

// What a job into a file that was killed midway (by a full disk here) leaves, and what the next
// job into that folder keeps: never a file the viewer did not make, nor the older report.
void KillAJobThenPrintAgain(CPrintView* view, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The user's files are named like partial files; the next job must leave them as they are.
    const QStringList usersFiles { ".notes.deadbeef.part", ".report.pdf.0123abcd.printing", "notes.txt" };
    for (const QString& name : usersFiles)
        WriteFile(QDir(folder).filePath(name), "the user's");
    WriteFile(path, kOlderReport);
    // The job runs in a child killed by SIGXFSZ when it writes past 16 KiB.
    ASSERT_EQ(SignalOfChildKilledAtCap(16 * 1024, [&] { view->PrintToPdf(path, 150); }), SIGXFSZ);
    EXPECT_EQ(testfiles::ReadAll(path), kOlderReport);

    // The next job succeeds, and the folder then holds the user's files plus the report.
    ASSERT_TRUE(view->PrintToPdf(path, 150));
    EXPECT_EQ(PdfPageCount(path), 2);
    QStringList expected = usersFiles;
    expected << QStringLiteral("report.pdf");
    expected.sort();
    QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    EXPECT_EQ(entries, expected);
    for (const QString& name : usersFiles)
        EXPECT_EQ(testfiles::ReadAll(QDir(folder).filePath(name)), QByteArray("the user's"))
            << name.toStdString();
}

TEST_F(PrintCommandTest, AKilledJobLeavesNothingTheNextJobKeeps)
{
    QTemporaryDir out;
    KillAJobThenPrintAgain(view, out.filePath(QStringLiteral("report.pdf")));
}

TEST_F(PrintCommandTest, AKilledJobOnACardWithoutUnnamedFilesIsClearedByTheNextJob)
{
    // As on a vfat or exFAT card: the killed job leaves its named partial file, which the next
    // job into that folder removes.
    platform::AtomicFileWriter::SetUnnamedFilesAllowed(false);
    QTemporaryDir out;
    KillAJobThenPrintAgain(view, out.filePath(QStringLiteral("report.pdf")));
    platform::AtomicFileWriter::SetUnnamedFilesAllowed(true);
}

TEST_F(PrintCommandTest, PrinterThatCannotStartIsReported)
{
    // A missing folder keeps the printer from starting. The print command reports it in a box, and
    // PrintToPdf returns false.
    printer->setOutputFileName(dir.path() + QStringLiteral("/no/such/folder/out.pdf"));
    CPrintView::Dialogs dialogs;
    dialogs.print = [](QPrinter&, QWidget*, int, int, int*, int*) { return true; };
    CPrintView::SetDialogs(dialogs);
    platform::MessageBoxInterceptor boxes;
    view->OnFilePrint();
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().text, QStringLiteral(u"인쇄를 시작할 수 없습니다."));
    EXPECT_EQ(view->IsPrinting(), 0);

    EXPECT_FALSE(view->PrintToPdf(dir.path() + QStringLiteral("/no/such/folder/direct.pdf")));
    EXPECT_EQ(view->IsPrinting(), 0);
}

// The real dialogs, closed by the test as soon as they are up (bounded: a dialog that never
// shows ends the wait after 30 s and fails the test).
class RealDialogTest : public PrintCommandTest
{
protected:
    // Calls act(dialog) on the first modal dialog that shows, from inside its event loop.
    void WhenDialogShows(std::function<void(QDialog*)> act)
    {
        // Polls every 20 ms. The timer belongs to the view, and it stops once it has acted or
        // after 30 seconds.
        auto* poll = new QTimer(view);
        poll->setInterval(20);
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        QObject::connect(poll, &QTimer::timeout, view, [poll, act, started, this] {
            // The dialog's exec loop fires the timer, so the active modal widget is the dialog
            // that is up.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                poll->stop();
                // The class name tells which dialog came up.
                shownClass = dialog->metaObject()->className();
                act(dialog);
            } else if (started->elapsed() > 30000) {
                poll->stop();
            }
        });
        poll->start();
    }
    QString shownClass;
};

TEST_F(RealDialogTest, PreviewWindowDrawsThePagesAndTheJobEndsWhenItCloses)
{
    int snapshots = 0;
    int flagWhileOpen = -1;
    frame.graph->onSnapshot = [&] {
        ++snapshots;
        flagWhileOpen = view->IsPrinting();
    };
    QSize shownSize;
    QRect screenArea;
    QPrintPreviewWidget::ZoomMode zoomMode = QPrintPreviewWidget::CustomZoom;
    // The window's size, its screen's area and the preview's zoom mode are read before closing it.
    WhenDialogShows([&](QDialog* dialog) {
        shownSize = dialog->size();
        screenArea = dialog->screen()->availableGeometry();
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
            zoomMode = preview->zoomMode();
        dialog->reject();
    });
    view->OnFilePrintPreview();
    EXPECT_EQ(shownClass, QStringLiteral("QPrintPreviewDialog"));
    // Most of the screen, with the whole page fitted into it.
    EXPECT_GE(shownSize.height(), screenArea.height() * 8 / 10)
        << shownSize.height() << " of " << screenArea.height();
    EXPECT_GE(shownSize.width(), screenArea.width() / 2) << shownSize.width() << " of " << screenArea.width();
    EXPECT_LE(shownSize.height(), screenArea.height());
    EXPECT_EQ(zoomMode, QPrintPreviewWidget::FitInView);
    EXPECT_GE(snapshots, 1);
    EXPECT_EQ(flagWhileOpen, 1);
    EXPECT_EQ(view->IsPrinting(), 0);
}

TEST_F(RealDialogTest, PrintDialogCancelledAndAccepted)
{
    WhenDialogShows([](QDialog* dialog) { dialog->reject(); });
    view->OnFilePrint();
    EXPECT_EQ(shownClass, QStringLiteral("QPrintDialog"));
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_FALSE(QFileInfo::exists(PdfPath("command.pdf")));

    shownClass.clear();
    WhenDialogShows([](QDialog* dialog) { dialog->accept(); });
    view->OnFilePrint();
    EXPECT_EQ(shownClass, QStringLiteral("QPrintDialog"));
    EXPECT_EQ(view->IsPrinting(), 0);
    EXPECT_EQ(PdfPageCount(PdfPath("command.pdf")), 2);
}

TEST_F(RealDialogTest, ThePreviewWindowsPrintButtonWritesTheFileOnlyWhenTheJobIsWhole)
{
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("report.pdf"));
    WriteFile(path, kOlderReport);
    printer->setOutputFileName(path);
    // Whether the older report was still all there under the name while each page 1 was drawn.
    std::vector<bool> olderWhileDrawing;
    // Each page 1 drawn, in the preview or in the print, checks that the older report is still
    // whole under its name.
    frame.graph->onSnapshot = [&] { olderWhileDrawing.push_back(testfiles::ReadAll(path) == kOlderReport); };
    bool printed = false;
    int previewPages = 0;
    WhenDialogShows([&](QDialog* dialog) {
        // What the window's print button does once its print dialog was accepted.
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
            previewPages = preview->pageCount();
            // Prints the previewed pages to the dialog's printer, as the window's print button
            // would.
            preview->print();
            printed = true;
        }
        dialog->accept();
    });
    platform::MessageBoxInterceptor boxes;
    view->OnFilePrintPreview();
    frame.graph->onSnapshot = nullptr;
    ASSERT_TRUE(printed);
    // The window showed the pages themselves; only its print button wrote the file.
    EXPECT_EQ(previewPages, 2);
    EXPECT_EQ(boxes.Count(), 0);
    // The preview's pages, then the printed ones.
    ASSERT_GE(olderWhileDrawing.size(), 2u);
    EXPECT_EQ(std::count(olderWhileDrawing.begin(), olderWhileDrawing.end(), false), 0);
    EXPECT_EQ(PdfPageCount(path), 2);
    EXPECT_EQ(FolderEntries(out.path()), "report.pdf");
    EXPECT_EQ(printer->outputFileName(), path);
    EXPECT_EQ(view->IsPrinting(), 0);
}

} // namespace
