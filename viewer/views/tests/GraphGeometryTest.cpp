/*
 * Checks the pixel arithmetic behind the three-axis sample graph: the plot rectangle a client size
 * yields, hit testing, where samples and the playback marker land, which frame a click seeks to,
 * the label texts, the zoom steps, and the curves built from a recording. Each case calls the free
 * functions and GraphGeometry values directly. As a result, every expected pixel can be traced by
 * hand from the 440 x 180 pane: plot x from 180 to 430, y from 10 to 170, zero line at 90, 40 px
 * per unit at zoom 1.
 */
#include "views/GraphGeometry.h"
#include "views/GraphPainter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace graph;

namespace
{

// The graph pane of a 440 x 180 client: H 160, W 250, zero line at 90.
GraphGeometry Pane()
{
    // The plot spans x 180..430 (W = 440 − 190) and y 10..170 (H = 180 − 20), as the HitTest and
    // SampleX cases confirm.
    return GraphGeometry::FromClient(440, 180);
}

// Only x, y and z are set; the cases that need times pass them separately as SampleTime entries,
// paired to samples by index.
tagACCELINFO Sample(float x, float y, float z)
{
    tagACCELINFO s;
    s.x = x;
    s.y = y;
    s.z = z;
    return s;
}

} // namespace

TEST(GraphGeometryTest, PlotRectangleFollowsTheClientArea)
{
    const GraphGeometry g = Pane();
    EXPECT_EQ(g.H, 160);
    EXPECT_EQ(g.W, 250);
    EXPECT_EQ(g.y0, 90);
    // Grid lines sit 10 px apart from the plot's left edge: 180 + 10 × 1 = 190, and 180 + 10 × 25
    // = 430, the right edge.
    EXPECT_EQ(g.GridX(1), 190);
    EXPECT_EQ(g.GridX(25), 430);
    // Five steps of H / 10 = 16 px span 80 px, which is two units from the zero line at 40 px a
    // unit.
    EXPECT_EQ(g.GridDy(5), 80);
    // Both labels sit 5 px above their line: 90 − 80 − 5 = 5 and 90 + 80 − 5 = 165.
    EXPECT_EQ(g.ScaleTextY(5, +1), 5);
    EXPECT_EQ(g.ScaleTextY(5, -1), 165);
    // An odd height: y0 and the grid use whole halves.
    const GraphGeometry odd = GraphGeometry::FromClient(440, 181);
    // 161 / 2 truncates to 80, so the zero line stays at 10 + 80 = 90, and 161 / 10 gives a 16 px
    // step.
    EXPECT_EQ(odd.H, 161);
    EXPECT_EQ(odd.y0, 90);
    EXPECT_EQ(odd.GridDy(1), 16);
}

TEST(GraphGeometryTest, HitTestIncludesThePlotEdgesOnly)
{
    const GraphGeometry g = Pane();
    // The plot's edges count as inside on all four sides; one pixel past any edge is outside.
    EXPECT_TRUE(g.HitTest(180, 10));
    EXPECT_TRUE(g.HitTest(430, 170));
    EXPECT_FALSE(g.HitTest(179, 90));
    EXPECT_FALSE(g.HitTest(431, 90));
    EXPECT_FALSE(g.HitTest(200, 9));
    EXPECT_FALSE(g.HitTest(200, 171));
}

TEST(GraphGeometryTest, SampleXMapsTheRecordingOntoThePlotWidth)
{
    const GraphGeometry g = Pane();
    EXPECT_EQ(SampleX(g, 0, 9999), 180);
    // 5000 × 250 / 9999 truncates to 125, so the sample lands at 305, the same column as the
    // middle frame's marker.
    EXPECT_EQ(SampleX(g, 5000, 9999), 180 + 5000 * 250 / 9999);
    EXPECT_EQ(SampleX(g, 9999, 9999), 430);
    // Offsets outside [0, length] get no position rather than a clamped one, matching
    // ComputeCurves, which drops samples before the sync time or past the end.
    EXPECT_EQ(SampleX(g, -1, 9999), std::nullopt);
    EXPECT_EQ(SampleX(g, 10000, 9999), std::nullopt);
    // A recording without length or a pane without a plot places nothing.
    EXPECT_EQ(SampleX(g, 0, 0), std::nullopt);
    // Client width 190 leaves W at 0 and width 100 leaves less, and neither gives a position.
    EXPECT_EQ(SampleX(GraphGeometry::FromClient(190, 180), 0, 9999), std::nullopt);
    EXPECT_EQ(SampleX(GraphGeometry::FromClient(100, 180), 0, 9999), std::nullopt);
}

TEST(GraphGeometryTest, SampleYScalesWithTheZoomAndPinsWhatCannotBeDrawn)
{
    const GraphGeometry g = Pane();
    struct Case {
        float v;
        unsigned zoom;
        int y;
    } cases[] = { { 0.0f, 1, 90 }, { 0.5f, 1, 70 }, { -1.0f, 1, 130 }, { 2.0f, 1, 10 }, { -2.0f, 1, 170 },
        { 0.25f, 8, 10 }, { 0.5f, 2, 50 }, { 0.01f, 1, 89 }, { -0.01f, 1, 90 }, { 3.0f, 1, -30 } };
    // Each expectation is 90 − v × 40 × zoom with the fraction dropped from the whole result: 0.01
    // gives 89.6 → 89 and −0.01 gives 90.4 → 90. 3.0 at zoom 1 lands at −30, above the plot, since
    // finite values that fit are not clamped.
    for (const Case& c : cases)
        EXPECT_EQ(SampleY(g, c.v, c.zoom), c.y) << c.v << " at zoom " << c.zoom;

    // Infinities and values too large to draw at the zoom are pinned kFarPixels from the zero line
    // on their own side; NaN yields no point at all.
    const int far = static_cast<int>(kFarPixels);
    EXPECT_EQ(SampleY(g, std::numeric_limits<float>::infinity(), 1), 90 - far);
    EXPECT_EQ(SampleY(g, -std::numeric_limits<float>::infinity(), 1), 90 + far);
    EXPECT_EQ(SampleY(g, 1e30f, 8), 90 - far);
    EXPECT_EQ(SampleY(g, -std::numeric_limits<float>::max(), 8), 90 + far);
    EXPECT_EQ(SampleY(g, std::nanf(""), 1), std::nullopt);
}

TEST(GraphGeometryTest, MarkerFollowsThePositionAndStandsAtTheLeftEdgeWithoutADuration)
{
    // The expected x values follow 180 + position × frameTime × W / duration, e.g. 150 × 333333 ×
    // 250 / (300 × 333333) = 125 → 305.
    const std::int64_t duration = 300 * 333333LL;
    const auto big = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        GraphGeometry g;
        std::int64_t position;
        std::int64_t frameTime;
        std::int64_t duration;
        std::optional<int> x;
    } cases[] = {
        { "first frame", Pane(), 0, 333333, duration, 180 },
        { "middle", Pane(), 150, 333333, duration, 305 },
        { "end", Pane(), 300, 333333, duration, 430 },
        // Only the division needs a length: none puts the marker at the left edge.
        { "duration 0", Pane(), 10, 333333, 0, 180 },
        { "duration 0 at the end", Pane(), 300, 333333, 0, 180 },
        { "negative duration", Pane(), 10, 333333, -5, 180 },
        { "lowest duration", Pane(), 10, 333333, std::numeric_limits<std::int64_t>::min(), 180 },
        // The formula as it stands: under a millisecond the marker runs far past the plot.
        { "duration under 1 ms", Pane(), 10, 333333, 9999, 180 + 83341 },
        { "duration under 1 ms, frame 0", Pane(), 0, 333333, 9999, 180 },
        { "frame time 0", Pane(), 150, 0, duration, 180 },
        { "no plot", GraphGeometry::FromClient(150, 180), 10, 333333, duration, std::nullopt },
        { "no plot, duration 0", GraphGeometry::FromClient(150, 180), 10, 333333, 0, std::nullopt },
        // Absurd figures stay defined.
        { "huge", Pane(), big, big, 20000, std::numeric_limits<int>::max() },
        { "huge negative frame time", Pane(), big, -big, 20000, std::numeric_limits<int>::min() },
    };
    // The under-millisecond row traces the same formula: 10 × 333333 × 250 / 9999 = 83341 px past
    // the left edge. A frame time of 0 gives 0 and keeps the marker at 180, and the two huge rows
    // expect the int limits instead of an overflowed product.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarkerX(c.g, c.position, c.frameTime, c.duration), c.x);
    }
}

TEST(GraphGeometryTest, SeekFrameRunsFromZeroToTheFrameCount)
{
    const GraphGeometry g = Pane();
    // The frame is (x − 180) × count / W, truncated: 1 × 300 / 250 = 1.2 → 1 and 125 × 300 / 250 =
    // 150. Both edges are reachable, and the right one gives the frame count itself.
    EXPECT_EQ(SeekFrameForX(g, 180, 300), 0);
    EXPECT_EQ(SeekFrameForX(g, 430, 300), 300);
    EXPECT_EQ(SeekFrameForX(g, 305, 300), 150);
    EXPECT_EQ(SeekFrameForX(g, 181, 300), 1);
    // With W at 0 there is nothing to divide by, so no frame.
    EXPECT_EQ(SeekFrameForX(GraphGeometry::FromClient(190, 180), 180, 300), std::nullopt);
}

TEST(GraphGeometryTest, TextsAreLocaleIndependent)
{
    // Signed values carry a sign and two decimals, with zero shown as +0.00.
    EXPECT_EQ(FormatSignedValue(0.5), QStringLiteral("+0.50"));
    EXPECT_EQ(FormatSignedValue(-2.0), QStringLiteral("-2.00"));
    EXPECT_EQ(FormatSignedValue(0.0), QStringLiteral("+0.00"));
    // Scale labels give step × 0.4 / zoom, negated below the zero line: 1 × 0.4 = 0.40, 5 × 0.4 /
    // 8 = 0.25, 3 × 0.4 / 4 = 0.30.
    EXPECT_EQ(FormatScaleValue(1, 1, false), QStringLiteral("+0.40"));
    EXPECT_EQ(FormatScaleValue(5, 1, true), QStringLiteral("-2.00"));
    EXPECT_EQ(FormatScaleValue(5, 8, false), QStringLiteral("+0.25"));
    EXPECT_EQ(FormatScaleValue(3, 4, true), QStringLiteral("-0.30"));
    // The heading keeps the given name and appends the degrees in brackets with two decimals and a
    // degree sign.
    EXPECT_EQ(FormatHeading(QStringLiteral("동남동"), 123), QStringLiteral("동남동(123.00°)"));
}

TEST(GraphGeometryTest, ZoomStepsStayWithinOneToEight)
{
    // Zoom doubles or halves and stops at 8 and 1 instead of passing them.
    EXPECT_EQ(ZoomedIn(1), 2u);
    EXPECT_EQ(ZoomedIn(4), 8u);
    EXPECT_EQ(ZoomedIn(8), 8u);
    EXPECT_EQ(ZoomedOut(8), 4u);
    EXPECT_EQ(ZoomedOut(2), 1u);
    EXPECT_EQ(ZoomedOut(1), 1u);
}

TEST(GraphCurvesTest, PlotsOnlySamplesInsideTheRecordingAndTracksTheirExtremes)
{
    const GraphGeometry g = Pane();
    // Only the second and third samples fall inside the 0..9999 ms window after sync time 1000, so
    // the 1.9 and ±3 values must not reach the points or the extremes.
    const std::vector<tagACCELINFO> samples { Sample(1.9f, 0, 0), Sample(0.5f, -1.0f, 0.0f),
        Sample(1.5f, 0.25f, -0.5f), Sample(-3.0f, 3.0f, 3.0f) };
    // Before the sync time, at 0, at 5 s, after the end.
    const std::vector<SampleTime> times { { 1000 - 1, 0 }, { 1000, 1 }, { 6000, 2 }, { 1000 + 10000, 3 } };
    const AxisCurves c = ComputeCurves(g, 1, 1000, 9999, samples, times);
    // The third sample sits at offset 5000, x 180 + 125 = 305; its X of 1.5 goes to 90 − 60 = 30.
    EXPECT_EQ(c.plotted, 2);
    EXPECT_EQ(c.points[0], QPolygon({ QPoint(180, 70), QPoint(305, 30) }));
    EXPECT_EQ(c.points[1], QPolygon({ QPoint(180, 130), QPoint(305, 80) }));
    EXPECT_EQ(c.points[2], QPolygon({ QPoint(180, 90), QPoint(305, 110) }));
    EXPECT_FLOAT_EQ(c.maxima[0], 1.5f);
    EXPECT_FLOAT_EQ(c.minima[0], 0.5f);
    EXPECT_FLOAT_EQ(c.maxima[1], 0.25f);
    EXPECT_FLOAT_EQ(c.minima[1], -1.0f);
    EXPECT_FLOAT_EQ(c.maxima[2], 0.0f);
    EXPECT_FLOAT_EQ(c.minima[2], -0.5f);

    // Zoom 2 doubles the distance from the zero line.
    const AxisCurves z2 = ComputeCurves(g, 2, 1000, 9999, samples, times);
    // At zoom 2, 1.5 × 80 = 120 px lifts the point to −30, above the plot and unclamped.
    EXPECT_EQ(z2.points[0], QPolygon({ QPoint(180, 50), QPoint(305, -30) }));
}

TEST(GraphCurvesTest, ExtremesKeepTheirStartBeyondTwoG)
{
    const GraphGeometry g = Pane();
    const std::vector<tagACCELINFO> samples { Sample(-2.5f, 2.5f, -3.0f), Sample(-2.1f, 2.2f, -2.4f) };
    const std::vector<SampleTime> times { { 0, 0 }, { 100, 1 } };
    const AxisCurves c = ComputeCurves(g, 1, 0, 9999, samples, times);
    // Maxima start at −2 and minima at +2, so they stay there when no sample passes them, while
    // the real −2.5 minimum replaces its start.
    EXPECT_FLOAT_EQ(c.maxima[0], -2.0f); // every X below -2
    EXPECT_FLOAT_EQ(c.minima[1], 2.0f); // every Y above +2
    EXPECT_FLOAT_EQ(c.maxima[2], -2.0f);
    EXPECT_FLOAT_EQ(c.minima[0], -2.5f);
}

TEST(GraphCurvesTest, UnusableValuesNeverBreakTheCurves)
{
    const GraphGeometry g = Pane();
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<tagACCELINFO> samples { Sample(0.5f, nan, 1e30f), Sample(nan, inf, -inf),
        Sample(1.0f, 0, 0) };
    const std::vector<SampleTime> times { { 0, 0 }, { 100, 1 }, { 200, 2 } };
    // Zoom 8 pushes 1e30 beyond what can be drawn, while 1.0 maps to 90 − 320.
    const AxisCurves c = ComputeCurves(g, 8, 0, 9999, samples, times);
    // plotted counts samples inside the window even when some of their axes give no point.
    EXPECT_EQ(c.plotted, 3);
    // NaN leaves its point out of that axis only.
    ASSERT_EQ(c.points[0].size(), 2);
    // The third sample at 200 ms: 200 × 250 / 9999 = 5, so x is 185.
    EXPECT_EQ(c.points[0][1], QPoint(180 + 200 * 250 / 9999, 90 - 40 * 8));
    ASSERT_EQ(c.points[1].size(), 2);
    EXPECT_EQ(c.points[1][0].y(), 90 - static_cast<int>(kFarPixels));
    ASSERT_EQ(c.points[2].size(), 3);
    EXPECT_EQ(c.points[2][0].y(), 90 - static_cast<int>(kFarPixels));
    EXPECT_EQ(c.points[2][1].y(), 90 + static_cast<int>(kFarPixels));
    // NaN is skipped in the extremes too, so only 0.5 and 1.0 count for X.
    EXPECT_FLOAT_EQ(c.maxima[0], 1.0f);
}

TEST(GraphCurvesTest, DegenerateRecordingsPlotNothing)
{
    const std::vector<tagACCELINFO> samples { Sample(0.5f, 0, 0) };
    const std::vector<SampleTime> times { { 0, 0 } };
    // A zero length, a zero-width plot and a client smaller than the plot's margins each leave
    // plotted at 0.
    EXPECT_EQ(ComputeCurves(Pane(), 1, 0, 0, samples, times).plotted, 0);
    EXPECT_EQ(ComputeCurves(GraphGeometry::FromClient(190, 180), 1, 0, 9999, samples, times).plotted, 0);
    EXPECT_EQ(ComputeCurves(GraphGeometry::FromClient(20, 5), 1, 0, 9999, samples, times).plotted, 0);
}
