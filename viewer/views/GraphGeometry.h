#pragma once
// Where the G-sensor graph puts things: the plot rectangle of a client area, the x of a sample
// time and of the playback position, the y of an acceleration at a zoom, the frame under a
// click, and the graph's number texts. Plain arithmetic, no widget, so that every coordinate
// can be checked on its own.

#include <QString>

#include <cstdint>
#include <optional>

namespace graph
{

// The plot starts 180 pixels from the left (the panel of texts lies left of it) and 10 from the
// top; it leaves 10 pixels on the right and at the bottom.
constexpr int kPlotLeft = 180;
constexpr int kPlotTop = 10;
constexpr int kGridColumns = 25;
constexpr int kGridRowsPerHalf = 5;
constexpr unsigned kMinZoom = 1;
constexpr unsigned kMaxZoom = 8;

// y values further than this from the zero line are pinned there: far beyond any picture, yet
// inside the range an int and the painter handle exactly.
constexpr double kFarPixels = 1 << 20;

struct GraphGeometry {
    int width = 0; // client size
    int height = 0;
    int H = 0; // plot height
    int W = 0; // plot width
    int y0 = 0; // y of the zero line

    static GraphGeometry FromClient(int width, int height);

    // A pane too small for a plot shows the background alone: no curves, no marker, no seek.
    bool HasPlot() const { return W > 0 && H > 0; }
    // The mouse's plot hit test (edges included).
    bool HitTest(int x, int y) const
    {
        return x >= kPlotLeft && x <= kPlotLeft + W && y >= kPlotTop && y <= kPlotTop + H;
    }
    // x of vertical grid line i (1..25) and the distance of horizontal grid line j (1..5) from
    // the zero line.
    int GridX(int i) const { return kPlotLeft + i * W / kGridColumns; }
    int GridDy(int j) const { return (H / 2) * j / kGridRowsPerHalf; }
    // Top of the scale text of grid line k (1..5), above (side +1) or below (side -1) zero.
    int ScaleTextY(int k, int side) const;
};

// x of a sample dt milliseconds after the sync time in a recording of durationMs milliseconds;
// nullopt when the sample lies outside 0..durationMs or the recording has no length.
std::optional<int> SampleX(const GraphGeometry& g, std::int64_t dtMs, std::int64_t durationMs);

// y of value v (g) at a zoom: y0 - H * v * zoom / 4 truncated toward zero. Infinities and huge
// values are pinned kFarPixels from the zero line before the conversion; NaN has no place
// (nullopt) and leaves the curve out for that sample.
std::optional<int> SampleY(const GraphGeometry& g, float v, unsigned zoom);

// x of the position marker for frame `position` of a video of `duration` (100 ns) with frames
// of `frameTime` (100 ns): 180 + position * frameTime * W / duration, or 180 when the duration is
// 0 or below; nullopt without a plot to place it on.
std::optional<int> MarkerX(
    const GraphGeometry& g, std::int64_t position, std::int64_t frameTime, std::int64_t duration);

// The frame a click at x seeks to: (x - 180) * frameCount / W; nullopt without a plot.
std::optional<std::int64_t> SeekFrameForX(const GraphGeometry& g, int x, std::int64_t frameCount);

// "%+1.2f", independent of the locale.
QString FormatSignedValue(double v);
// The scale text of grid line k (1..5) at a zoom, positive or negative: "+0.40", "-2.00".
QString FormatScaleValue(int k, unsigned zoom, bool negative);

// The next zoom step in and out, within 1..8.
unsigned ZoomedIn(unsigned zoom);
unsigned ZoomedOut(unsigned zoom);

} // namespace graph
