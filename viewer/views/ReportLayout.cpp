/*
 * Computes the report's page rectangles from a page's device size. ForPage derives each block from
 * the width, the height and the margin through Percent, and MapSquare, FrameImageRect and
 * FrameBandOutline place the map square, the frame picture and the band frame. A block that cannot
 * fit comes back as a null rectangle.
 */
#include "views/ReportLayout.h"

#include <cstdint>
#include <limits>

namespace ReportLayout
{

namespace
{

// a x k / 100, truncated, without overflow for any int page size.
int Percent(int a, int k)
{
    // The product is taken in 64 bits, so INT_MAX x 100 cannot overflow, and the division
    // truncates: Percent(199, 5) is 995 / 100 = 9.
    return static_cast<int>(static_cast<std::int64_t>(a) * k / 100);
}

QRect Block(int x, int y, int width, int height)
{
    // A side of zero or less gives a null QRect rather than a degenerate one.
    if (width <= 0 || height <= 0)
        return {};
    return QRect(x, y, width, height);
}

} // namespace

PageLayout ForPage(int width, int height)
{
    PageLayout page;
    if (width <= 0 || height <= 0)
        return page;
    page.width = width;
    page.height = height;
    // Example, 1000 x 1400: m = 50, blocks 900 wide from top 70; the summary is 420 high, the map
    // is at y 532 and 532 high, the graph is at y 1106 and 252 high.
    const int m = Percent(width, 5);
    page.margin = m;
    const int blockWidth = width - 2 * m;
    const int top = Percent(height, 5);

    page.summary = Block(m, top, blockWidth, Percent(height, 30));
    const int mapRectHeight = Percent(height, 38);
    page.map = Block(m, top + Percent(height, 33), blockWidth, mapRectHeight);
    page.graph = Block(m, top + Percent(height, 33) + Percent(height, 41), blockWidth, Percent(height, 18));
    page.frameBand = Block(m, top, blockWidth, Percent(height, 50));
    page.info = Block(m, top + Percent(height, 53), blockWidth, Percent(height, 37));

    if (blockWidth > 0) {
        // Hm keeps the map rectangle's aspect at 640 wide: 532 x 640 / 900 = 378. A result of 0 or
        // above kMaxMapHeight leaves mapHeight at 0, and the map rectangle is then cleared.
        const std::int64_t hm = static_cast<std::int64_t>(mapRectHeight) * kBlockWidth / blockWidth;
        if (hm > 0 && hm <= kMaxMapHeight)
            page.mapHeight = static_cast<int>(hm);
    }
    if (page.mapHeight == 0)
        page.map = QRect();
    return page;
}

QRect MapSquare(int mapHeight)
{
    if (mapHeight <= 0)
        return {};
    return QRect((kBlockWidth - mapHeight) / 2, 0, mapHeight, mapHeight);
}

QRect FrameImageRect(const PageLayout& page, const QSize& imageSize)
{
    if (page.IsEmpty() || imageSize.width() <= 0 || imageSize.height() <= 0)
        return {};
    const int bandHeight = Percent(page.height, 50);
    if (bandHeight <= 0)
        return {};
    // Wi = (M x 50 x image width) / (image height x 100), in 64 bits.
    std::int64_t wi = static_cast<std::int64_t>(page.height) * 50 * imageSize.width()
        / (static_cast<std::int64_t>(imageSize.height()) * 100);
    std::int64_t x = (static_cast<std::int64_t>(page.width) - wi) / 2;
    // A picture wider than the band is clamped to the band's width and loses its aspect. On a 1000
    // x 1400 page, 1920 x 1080 asks for 1244, so it gets x 50 and width 900; 480 x 640 gets width
    // 525 at x 237.
    if (x < page.margin) {
        x = page.margin;
        wi = page.width - 2 * page.margin;
    }
    if (wi <= 0)
        return {};
    return QRect(static_cast<int>(x), Percent(page.height, 5), static_cast<int>(wi), bandHeight);
}

BandOutline FrameBandOutline(const PageLayout& page)
{
    const int m = page.margin;
    const int top = Percent(page.height, 5);
    // The minus one makes bottom the band's last row rather than the row below it.
    const int bottom = top + Percent(page.height, 50) - 1;
    const int right = page.width - m;
    return BandOutline { { QPoint(m, top), QPoint(m, bottom), QPoint(right, bottom), QPoint(right, top),
        QPoint(m, top) } };
}

} // namespace ReportLayout
