#pragma once
// Where the printed report's blocks go on a page. Every block is drawn in memory at a fixed size
// (640 wide) and stretched onto the page, so the layout depends only on the page's size in device
// pixels: N wide, M high, margin m = N x 5 / 100. Each term M x k / 100 and N x k / 100 is
// truncated on its own, in the order written, so that every printer and the preview agree to the
// pixel. Products are taken in 64 bits: a huge page must not overflow.
//
// Page 1: summary 5 % .. 35 % of the height, map 38 % .. 76 %, graph 79 % .. 97 %, each 90 % of
// the width and centred. Frame pages: the picture band 5 % .. 55 %, the information box
// 58 % .. 95 %.
//
// A page too small to hold a block leaves that block empty (its rectangle is null); nothing here
// divides by zero.

#include <QRect>
#include <QSize>

namespace ReportLayout
{

// The memory blocks.
constexpr int kBlockWidth = 640;
constexpr int kSummaryHeight = 280;
constexpr int kInfoHeight = 480;
// The part of a 640 x 280 or 640 x 480 block that goes onto the page (the last column and row
// stay behind).
constexpr QRect kSummarySource { 0, 0, 639, 279 };
constexpr QRect kInfoSource { 0, 0, 639, 479 };
// Larger map blocks are not drawn (a page hundreds of times higher than wide).
constexpr int kMaxMapHeight = 8192;

struct PageLayout {
    int width = 0; // N
    int height = 0; // M
    int margin = 0; // m
    QRect summary;
    QRect map;
    QRect graph;
    // The picture band of a frame page: its framed area across 90 % of the width.
    QRect frameBand;
    QRect info;
    // Hm: the map block's height in memory (640 wide); 0 when the page gives no usable height.
    int mapHeight = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// The layout of a page of width x height device pixels.
PageLayout ForPage(int width, int height);
inline PageLayout ForPage(const QSize& size)
{
    return ForPage(size.width(), size.height());
}

// The square of the map page inside the map block: ((640 - Hm) / 2, 0, Hm, Hm).
QRect MapSquare(int mapHeight);

// Where a frame picture of imageSize goes: as high as the band, as wide as its aspect asks,
// centred, and at most the band's width. Null when the picture or the page has no area.
QRect FrameImageRect(const PageLayout& page, const QSize& imageSize);

// The four corners of the frame drawn around the picture band, in drawing order, ending where it
// started: (m, top) .. (m, bottom) .. (N - m, bottom) .. (N - m, top) .. (m, top), bottom being
// the band's last row.
struct BandOutline {
    QPoint points[5];
};
BandOutline FrameBandOutline(const PageLayout& page);

} // namespace ReportLayout
