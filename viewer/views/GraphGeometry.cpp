/*
 * Turns a client size into the graph's plot rectangle, then maps sample times, accelerations, the
 * playback position and clicks between values and pixels. It also formats the signed number texts
 * and steps the zoom. FromClient has to come first, because every mapping reads its W, H and y0
 * and returns nullopt when HasPlot is false. Wide products are worked out in __int128 and clamped
 * back, so input that would overflow lands on an edge instead of wrapping.
 */
#include "views/GraphGeometry.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graph
{

namespace
{

// Saturates instead of wrapping: anything below or above the int64 range returns that end of it.
std::int64_t ClampTo64(__int128 v)
{
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return static_cast<std::int64_t>(v);
}

int ClampToInt(__int128 v)
{
    constexpr auto lo = std::numeric_limits<int>::min();
    constexpr auto hi = std::numeric_limits<int>::max();
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return static_cast<int>(v);
}

} // namespace

GraphGeometry GraphGeometry::FromClient(int width, int height)
{
    GraphGeometry g;
    g.width = width;
    g.height = height;
    // 20 pixels leave 10 above and 10 below the plot, and 190 leave 180 on the left and 10 on the
    // right. A client of 800 x 300 gives H 280, W 610 and y0 150.
    g.H = height - 20;
    g.W = width - 190;
    g.y0 = g.H / 2 + 10;
    return g;
}

int GraphGeometry::ScaleTextY(int k, int side) const
{
    // With H 280 and k 2 the offset is 140 * 2 / 5 = 56, so side +1 gives trunc(150 - 56 - 5) =
    // 89.
    const double offset = static_cast<double>(H / 2) * k / kGridRowsPerHalf;
    return static_cast<int>(std::trunc(y0 - side * offset - 5));
}

std::optional<int> SampleX(const GraphGeometry& g, std::int64_t dtMs, std::int64_t durationMs)
{
    // A sample exactly at durationMs is still plotted, at the right edge. With W 610 and a 60000
    // ms recording, dt 30000 gives 180 + 305 = 485.
    if (!g.HasPlot() || durationMs <= 0 || dtMs < 0 || dtMs > durationMs)
        return std::nullopt;
    // dt <= duration, so the quotient is at most W.
    return kPlotLeft + static_cast<int>(static_cast<__int128>(dtMs) * g.W / durationMs);
}

std::optional<int> SampleY(const GraphGeometry& g, float v, unsigned zoom)
{
    if (std::isnan(v))
        return std::nullopt;
    // With H 280, v 0.5 and zoom 2 the offset is 70, so y is 150 - 70 = 80.
    const float offset = static_cast<float>(g.H) * v * static_cast<float>(zoom) / 4.0f;
    double y = static_cast<double>(g.y0) - static_cast<double>(offset);
    // The negated test also pins a NaN y, which arises when an infinite v meets zoom 0.
    if (!(y >= g.y0 - kFarPixels))
        y = g.y0 - kFarPixels;
    else if (y > g.y0 + kFarPixels)
        y = g.y0 + kFarPixels;
    return static_cast<int>(std::trunc(y));
}

std::optional<int> MarkerX(
    const GraphGeometry& g, std::int64_t position, std::int64_t frameTime, std::int64_t duration)
{
    if (!g.HasPlot())
        return std::nullopt;
    // A recording without a length puts the marker at the plot's left edge.
    if (duration <= 0)
        return kPlotLeft;
    // Positions and frame times beyond any real recording are held at 2^40 so the product stays
    // well inside 128 bits; the marker is clamped to an int anyway.
    constexpr std::int64_t kLimit = std::int64_t(1) << 40;
    const std::int64_t p = std::clamp(position, -kLimit, kLimit);
    const std::int64_t t = std::clamp(frameTime, -kLimit, kLimit);
    // With W 610 and a 10 s duration (100000000), position 150 at frameTime 333333 gives 49999950
    // * 610 / 100000000 = 304, so the marker is at 484.
    const __int128 offset = static_cast<__int128>(p) * t * g.W / duration;
    return ClampToInt(kPlotLeft + offset);
}

std::optional<std::int64_t> SeekFrameForX(const GraphGeometry& g, int x, std::int64_t frameCount)
{
    if (!g.HasPlot())
        return std::nullopt;
    // A click at x 485 with W 610 and 300 frames gives 305 * 300 / 610 = frame 150.
    return ClampTo64(static_cast<__int128>(x - kPlotLeft) * frameCount / g.W);
}

QString FormatSignedValue(double v)
{
    QString text = platform::FormatFixedQ(v, 2);
    // A text that does not begin with a minus gets a plus, so both signs always show.
    if (!text.startsWith(QLatin1Char('-')))
        text.prepend(QLatin1Char('+'));
    return text;
}

QString FormatScaleValue(int k, unsigned zoom, bool negative)
{
    // Grid line k stands for k * 0.4 / zoom g. For k 3 at zoom 2 this is 0.6, shown as "+0.60" or
    // "-0.60".
    const float v = static_cast<float>(k) * 0.4f / static_cast<float>(zoom);
    return FormatSignedValue(negative ? -v : v);
}

unsigned ZoomedIn(unsigned zoom)
{
    // Doubling stops at the maximum: 2 gives 4, while 4 and 5 both give 8.
    return zoom >= kMaxZoom / 2 ? kMaxZoom : zoom * 2;
}

unsigned ZoomedOut(unsigned zoom)
{
    // Halving never goes below 1: 8 gives 4, and 1 gives 0, which is raised to 1.
    return zoom / 2 < kMinZoom ? kMinZoom : zoom / 2;
}

} // namespace graph
