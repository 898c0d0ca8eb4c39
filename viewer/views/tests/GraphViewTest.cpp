#include "GraphFakeFrameTest.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

using namespace graphtest;

namespace
{

const QColor kX(77, 77, 255);
const QColor kMarker(255, 0, 0);

QImage Grab(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool HasColourIn(const QImage& image, const QRect& area, const QColor& colour)
{
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

void Wheel(QWidget* w, int delta)
{
    QWheelEvent event(QPointF(300, 90), w->mapToGlobal(QPointF(300, 90)), QPoint(), QPoint(0, delta),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// Samples before the sync time, at its start, at 5 s and after the end of the video.
std::string FourSamples()
{
    return SampleLine(-1000, 1.9, 1.9, 1.9) + SampleLine(0, 0.5, -1.0, 0.0)
        + SampleLine(5000, 1.5, 0.25, -0.5) + SampleLine(20000, 3.0, 3.0, 3.0);
}

} // namespace

class GraphViewTest : public ::testing::Test
{
protected:
    GraphHarness h;
    CAccelSensorGraphView* view() { return h.frame.graph; }
    CQuorvelDoc& doc() { return h.frame.doc; }
};

TEST_F(GraphViewTest, PlotsTheRecordingAndPlacesTheMarker)
{
    h.OpenTenSeconds(FourSamples());
    ASSERT_TRUE(view()->HasData());
    const graph::AxisCurves& c = view()->GetCurves();
    EXPECT_EQ(c.plotted, 2);
    EXPECT_EQ(c.points[0], QPolygon({ QPoint(180, 70), QPoint(305, 30) }));
    EXPECT_EQ(c.points[1], QPolygon({ QPoint(180, 130), QPoint(305, 80) }));
    EXPECT_EQ(c.points[2], QPolygon({ QPoint(180, 90), QPoint(305, 110) }));
    EXPECT_FLOAT_EQ(c.maxima[0], 1.5f);
    EXPECT_FLOAT_EQ(c.minima[1], -1.0f);

    doc().SetCurrentFrame(150);
    const QImage image = Grab(view());
    EXPECT_EQ(view()->GetMarkerX(), 305);
    EXPECT_EQ(image.pixelColor(305, 30), kX);
    EXPECT_TRUE(HasColourIn(image, QRect(300, 10, 3, 161), kMarker));
    EXPECT_FALSE(HasColourIn(image, QRect(180, 10, 110, 161), kMarker));

    // Zoom 2 doubles the curves' distance from the zero line.
    view()->ZoomIn();
    EXPECT_EQ(view()->GetCurves().points[0], QPolygon({ QPoint(180, 50), QPoint(305, -30) }));
}

TEST_F(GraphViewTest, FrameToSampleTableFollowsTheFrameWindows)
{
    h.OpenTenSeconds(SampleLine(100, 0.1, 0, 0) + SampleLine(120, 0.2, 0, 0) + SampleLine(999, 0.3, 0, 0)
        + SampleLine(1032, 0.4, 0, 0) + SampleLine(1033, 0.5, 0, 0) + SampleLine(9966, 0.6, 0, 0)
        + SampleLine(9999, 0.7, 0, 0));
    EXPECT_EQ(view()->FindSampleForFrame(2), -1);
    EXPECT_EQ(view()->FindSampleForFrame(3), 0);
    EXPECT_EQ(view()->FindSampleForFrame(30), 2);
    EXPECT_EQ(view()->FindSampleForFrame(31), 4);
    EXPECT_EQ(view()->FindSampleForFrame(299), 5);
    EXPECT_EQ(view()->FindSampleForFrame(300), -1); // the end position has no entry
    EXPECT_EQ(view()->GetSampleTable().size(), 4u);
}

TEST_F(GraphViewTest, PanelShowsTheSampleTheFixTheClockAndTheFrame)
{
    h.OpenTenSeconds(FixLine(0) + SampleLine(100, 0.5, -1.0, 0.0) + SampleLine(5000, 1.5, 0.25, -0.5));
    h.frame.map.fixes = { { 3, 0 }, { 300, 0 } };
    h.frame.video->mediaTime = 1234567; // 123.4567 ms

    doc().SetCurrentFrame(3);
    graph::PanelTexts t = view()->CurrentPanelTexts();
    EXPECT_EQ(t.values[0], QStringLiteral("+0.50"));
    EXPECT_EQ(t.values[1], QStringLiteral("-1.00"));
    EXPECT_EQ(t.values[2], QStringLiteral("+0.00"));
    EXPECT_EQ(t.speed, QStringLiteral("19 Km/h"));
    EXPECT_EQ(t.heading, QStringLiteral("동남동(123.00°)"));
    EXPECT_EQ(t.time, QStringLiteral("13:14:15.123"));
    EXPECT_EQ(t.frame, QStringLiteral("3/300"));

    // A frame without a sample and without a fix: only the clock and the frame. A player that
    // is not on the position's frame (here at 61.456 s) gives the clock of the frame's start.
    doc().SetCurrentFrame(4);
    h.frame.video->mediaTime = 10'000'000 * 61LL + 4560000; // 61.456 s
    t = view()->CurrentPanelTexts();
    EXPECT_TRUE(t.values[0].isEmpty());
    EXPECT_TRUE(t.speed.isEmpty());
    EXPECT_TRUE(t.heading.isEmpty());
    EXPECT_EQ(t.time, QStringLiteral("13:14:15.133"));
    EXPECT_EQ(t.frame, QStringLiteral("4/300"));

    // At the end position the map's table still has a fix, the graph's none.
    doc().SetCurrentFrame(300);
    t = view()->CurrentPanelTexts();
    EXPECT_TRUE(t.values[0].isEmpty());
    EXPECT_EQ(t.speed, QStringLiteral("19 Km/h"));

    // A fix index beyond the record's fixes and an unreadable player show nothing for them.
    h.frame.map.fixes = { { 300, 5 } };
    h.frame.video->mediaTimeResult = E_FAIL;
    t = view()->CurrentPanelTexts();
    EXPECT_TRUE(t.speed.isEmpty());
    EXPECT_TRUE(t.time.isEmpty());
    EXPECT_EQ(t.frame, QStringLiteral("300/300"));

    // Without a current recording the panel is empty.
    doc().SetCurrentIndex(-1);
    t = view()->CurrentPanelTexts();
    EXPECT_TRUE(t.frame.isEmpty());
}

TEST_F(GraphViewTest, ClicksAndDragsInsideThePlotSeek)
{
    h.OpenTenSeconds(FourSamples());
    doc().SetCurrentFrame(77);
    auto& senders = h.frame.counter->senders;
    senders.clear();

    struct Click {
        QPoint at;
        std::int64_t frame; // -1: no seek
    } clicks[] = { { { 180, 90 }, 0 }, { { 430, 90 }, 300 }, { { 305, 10 }, 150 }, { { 181, 170 }, 1 },
        { { 179, 90 }, -1 }, { { 431, 90 }, -1 }, { { 300, 9 }, -1 }, { { 300, 171 }, -1 } };
    for (const Click& c : clicks) {
        doc().SetCurrentFrame(77);
        senders.clear();
        QTest::mousePress(view(), Qt::LeftButton, {}, c.at);
        QTest::mouseRelease(view(), Qt::LeftButton, {}, c.at);
        if (c.frame < 0) {
            EXPECT_EQ(doc().GetCurrentFrame(), 77) << c.at.x() << "," << c.at.y();
            EXPECT_TRUE(senders.empty());
        } else {
            EXPECT_EQ(doc().GetCurrentFrame(), c.frame) << c.at.x() << "," << c.at.y();
            ASSERT_EQ(senders.size(), 1u);
            EXPECT_EQ(senders[0], view());
        }
    }

    // A drag that began outside the plot never seeks.
    doc().SetCurrentFrame(77);
    QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(100, 90));
    QTest::mouseMove(view(), QPoint(305, 90));
    QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(305, 90));
    EXPECT_EQ(doc().GetCurrentFrame(), 77);

    // A drag that began inside follows the mouse while it is inside, and ends with the button.
    QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(200, 90));
    EXPECT_EQ(doc().GetCurrentFrame(), 20 * 300 / 250);
    QTest::mouseMove(view(), QPoint(305, 90));
    EXPECT_EQ(doc().GetCurrentFrame(), 150);
    QTest::mouseMove(view(), QPoint(100, 90));
    EXPECT_EQ(doc().GetCurrentFrame(), 150);
    QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(100, 90));
    QTest::mouseMove(view(), QPoint(430, 90));
    EXPECT_EQ(doc().GetCurrentFrame(), 150);
}

TEST_F(GraphViewTest, WheelZoomsOneStepPerMessageWithinOneToEight)
{
    h.OpenTenSeconds(FourSamples());
    const unsigned in[] = { 2, 4, 8, 8 };
    for (unsigned expected : in) {
        Wheel(view(), 480);
        EXPECT_EQ(view()->GetZoom(), expected);
    }
    EXPECT_EQ(view()->GetCurves().points[0].front(), QPoint(180, 90 - 160));
    const unsigned out[] = { 4, 2, 1, 1 };
    for (unsigned expected : out) {
        Wheel(view(), -120);
        EXPECT_EQ(view()->GetZoom(), expected);
    }
}

TEST_F(GraphViewTest, RightButtonShowsTheMagnifierWhileHeld)
{
    h.OpenTenSeconds(""); // background only: no curves in X colour
    const QRect frameTop(220, 29, 161, 3);
    EXPECT_FALSE(HasColourIn(Grab(view()), frameTop, kX));
    QTest::mousePress(view(), Qt::RightButton, {}, QPoint(300, 90));
    EXPECT_TRUE(view()->IsMagnifying());
    EXPECT_TRUE(HasColourIn(Grab(view()), frameTop, kX));
    // The magnifier follows the mouse.
    QTest::mouseMove(view(), QPoint(320, 100));
    EXPECT_TRUE(HasColourIn(Grab(view()), QRect(240, 39, 161, 3), kX));
    QTest::mouseRelease(view(), Qt::RightButton, {}, QPoint(320, 100));
    EXPECT_FALSE(view()->IsMagnifying());
    EXPECT_FALSE(HasColourIn(Grab(view()), QRect(240, 39, 161, 3), kX));
}

TEST_F(GraphViewTest, DegenerateSizesAndRecordingsDrawNoCurves)
{
    // Without a plot there is no marker either; without a length (or a frame time) the marker
    // stands at the plot's left edge; under a millisecond it lies far beyond the pane.
    struct Case {
        const char* name;
        QSize size;
        std::int64_t frameTime;
        std::int64_t duration;
        int markerX;
    } cases[] = { { "narrow pane", { 150, 180 }, 333333, 300 * 333333LL, -1 },
        { "plot width 0", { 190, 180 }, 333333, 300 * 333333LL, -1 },
        { "flat pane", { 440, 15 }, 333333, 300 * 333333LL, -1 },
        { "duration under 1 ms", { 440, 180 }, 333333, 9999, 180 + 1250123 },
        { "duration 0", { 440, 180 }, 333333, 0, 180 },
        { "negative duration", { 440, 180 }, 333333, -1, 180 },
        { "frame time 0", { 440, 180 }, 0, 300 * 333333LL, 180 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphHarness local;
        CAccelSensorGraphView* v = local.frame.graph;
        v->resize(c.size);
        local.Open(FourSamples(), 300, c.frameTime, c.duration);
        local.frame.doc.SetCurrentFrame(150);
        const QImage image = Grab(v);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(v->GetCurves().plotted, 0);
        EXPECT_EQ(v->GetMarkerX(), c.markerX);
        const QRect leftEdge(173, 8, 15, 165); // the marker's outline at x 176 and 184, pen width 2
        EXPECT_EQ(HasColourIn(image, leftEdge, kMarker), c.markerX == 180);
        // Nowhere else.
        EXPECT_FALSE(HasColourIn(image, QRect(0, 0, 173, image.height()), kMarker));
        EXPECT_FALSE(HasColourIn(image, QRect(188, 0, image.width(), image.height()), kMarker));
        QTest::mousePress(v, Qt::LeftButton, {}, QPoint(180, 12));
        QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(180, 12));
        QTest::mouseMove(v, QPoint(185, 12));
        if (!v->GetGeometry().HasPlot()) {
            EXPECT_EQ(local.frame.doc.GetCurrentFrame(), 150);
        }
        QImage snapshot;
        v->RenderSnapshot(snapshot);
        EXPECT_EQ(snapshot.size(), c.size);
    }
}

TEST_F(GraphViewTest, UnreadableSampleTimesAreReportedOncePerRecording)
{
    platform::MessageBoxInterceptor boxes;
    h.OpenTenSeconds(SampleLine(0, 0.5, 0, 0) + "$ACCELERATOR,131475.000,120123,0.10,0.20,0.30,\r\n"
        + SampleLine(5000, 1.5, 0, 0));
    ASSERT_EQ(doc().GetInfoArray()[0].samples.size(), 3u);
    EXPECT_EQ(boxes.Count(), 1);
    // The readable samples are still drawn.
    EXPECT_EQ(view()->GetCurves().plotted, 2);
    view()->ZoomIn();
    view()->ZoomOut();
    view()->RebuildGraph();
    view()->resize(500, 180);
    Grab(view());
    EXPECT_EQ(boxes.Count(), 1);
    // After a folder reload the recording is new to the graph.
    view()->ResetGraph();
    view()->RebuildGraph();
    EXPECT_EQ(boxes.Count(), 2);
}

TEST_F(GraphViewTest, AnUnreadableSyncTimeIsReportedOnceAndDrawsNoCurves)
{
    platform::MessageBoxInterceptor boxes;
    datagen::ClockTime impossible = SyncClock();
    impossible.month = 13;
    h.OpenDataFile(datagen::SyncTimeSentence(impossible) + "\r\n" + FixLine(0) + SampleLine(100, 0.5, 0, 0),
        300, 333333, 300 * 333333LL);
    ASSERT_EQ(doc().GetInfoArray()[0].loaded, 1);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(view()->GetCurves().plotted, 0);
    EXPECT_TRUE(view()->GetSampleTable().empty());

    h.frame.map.fixes = { { 3, 0 } };
    doc().SetCurrentFrame(3);
    Grab(view());
    Grab(view());
    view()->ZoomIn();
    const graph::PanelTexts t = view()->CurrentPanelTexts();
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(t.time.isEmpty());
    EXPECT_EQ(t.speed, QStringLiteral("19 Km/h"));
    EXPECT_EQ(t.frame, QStringLiteral("3/300"));
    // The marker does not depend on the data file.
    EXPECT_EQ(view()->GetMarkerX(), 182);
}

TEST_F(GraphViewTest, TimeRowIsTheTimeOfThePositionShown)
{
    // 200 frames at 25 a second (8 s), synced at 13:14:15.000.
    h.Open(FixLine(0) + SampleLine(0, 0.1, 0, 0), 200, 400000, 200 * 400000LL);
    const struct {
        std::int64_t position;
        BOOL grid;
        std::int64_t mediaTime; // of the single view's player, or of pane 0's in the grid
        const char* time;
    } cases[] = {
        // The picture on show is the position's frame: its own time, to the millisecond.
        { 0, FALSE, 0, "13:14:15.000" },
        { 3, FALSE, 1234567, "13:14:15.123" },
        { 196, TRUE, 196 * 400000LL, "13:14:22.840" },
        { 200, FALSE, 200 * 400000LL, "13:14:23.000" },
        // Fast play reached the end: the position is the end, the player still on the last
        // picture it showed (the last frame, or the last key frame of a fast MP4).
        { 200, FALSE, 199 * 400000LL, "13:14:23.000" },
        { 200, FALSE, 68400000, "13:14:23.000" },
        // The End key in a 4-pane grid: the end position, pane 0 held at frame 196.
        { 200, TRUE, 196 * 400000LL, "13:14:23.000" },
        // A player that ran on past the frame the position was published for.
        { 50, FALSE, 51 * 400000LL + 10000, "13:14:17.000" },
    };
    for (const auto& c : cases) {
        doc().SetCurrentFrame(c.position);
        h.frame.video->multi = c.grid;
        h.frame.video->mediaTime = c.mediaTime;
        const graph::PanelTexts t = view()->CurrentPanelTexts();
        EXPECT_EQ(t.time, QString::fromLatin1(c.time))
            << "position " << c.position << " media " << c.mediaTime;
        EXPECT_EQ(t.frame, QStringLiteral("%1/200").arg(c.position));
    }
}

TEST_F(GraphViewTest, ResetGraphReturnsToTheEmptyGraph)
{
    h.OpenTenSeconds(FourSamples());
    view()->ZoomIn();
    doc().SetCurrentFrame(150);
    Grab(view());
    ASSERT_EQ(view()->GetMarkerX(), 305);
    doc().SetCurrentIndex(-1);
    view()->ResetGraph();
    EXPECT_EQ(view()->GetZoom(), 1u);
    EXPECT_EQ(view()->GetMarkerX(), -1);
    EXPECT_FALSE(view()->HasData());
    EXPECT_TRUE(view()->GetSampleTable().empty());
    EXPECT_FALSE(HasColourIn(Grab(view()), QRect(0, 0, 440, 180), kMarker));
}

TEST_F(GraphViewTest, RebuildWithoutARecordingKeepsTheTable)
{
    h.OpenTenSeconds(SampleLine(100, 0.1, 0, 0));
    ASSERT_EQ(view()->FindSampleForFrame(3), 0);
    doc().SetCurrentIndex(-1);
    view()->RebuildGraph();
    EXPECT_EQ(view()->FindSampleForFrame(3), 0);
    EXPECT_EQ(view()->GetCurves().plotted, 0);
}

TEST_F(GraphViewTest, SnapshotDrawsWhatAPaintShows)
{
    h.OpenTenSeconds(FixLine(0) + FourSamples());
    h.frame.map.fixes = { { 150, 0 } };
    h.frame.video->mediaTime = 50'000'000;
    doc().SetCurrentFrame(150);
    const QImage painted = Grab(view());
    QImage snapshot(view()->size(), QImage::Format_RGB32);
    view()->RenderSnapshot(snapshot);
    EXPECT_EQ(snapshot, painted);

    // Another size gets its own picture, curves included.
    QImage large(880, 360, QImage::Format_RGB32);
    view()->RenderSnapshot(large);
    EXPECT_TRUE(HasColourIn(large, QRect(180, 0, 700, 360), kX));
    EXPECT_TRUE(HasColourIn(large, QRect(180, 10, 700, 341), kMarker));

    // Without a current recording the snapshot still places the marker from the duration.
    doc().SetCurrentIndex(-1);
    QImage none;
    view()->RenderSnapshot(none);
    EXPECT_EQ(none.size(), view()->size());
    EXPECT_TRUE(HasColourIn(none, QRect(300, 10, 3, 161), kMarker));
}
