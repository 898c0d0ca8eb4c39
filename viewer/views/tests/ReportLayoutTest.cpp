#include "views/ReportLayout.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

struct PageCase {
    int width;
    int height;
    int margin;
    QRect summary, map, graph, band, info;
    int mapHeight;
};

class ReportLayoutPages : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(ReportLayoutPages, BlocksFollowTheIntegerRules)
{
    const PageCase& c = GetParam();
    const ReportLayout::PageLayout page = ReportLayout::ForPage(c.width, c.height);
    EXPECT_FALSE(page.IsEmpty());
    EXPECT_EQ(page.margin, c.margin);
    EXPECT_EQ(page.summary, c.summary);
    EXPECT_EQ(page.map, c.map);
    EXPECT_EQ(page.graph, c.graph);
    EXPECT_EQ(page.frameBand, c.band);
    EXPECT_EQ(page.info, c.info);
    EXPECT_EQ(page.mapHeight, c.mapHeight);
}

INSTANTIATE_TEST_SUITE_P(Pages, ReportLayoutPages,
    ::testing::Values(
        // A4 at 600 dots per inch.
        PageCase { 4960, 7016, 248, QRect(248, 350, 4464, 2104), QRect(248, 2665, 4464, 2666),
            QRect(248, 5541, 4464, 1262), QRect(248, 350, 4464, 3508), QRect(248, 4068, 4464, 2595), 382 },
        // The same paper turned: every block moves and scales by the same rules.
        PageCase { 7016, 4960, 350, QRect(350, 248, 6316, 1488), QRect(350, 1884, 6316, 1884),
            QRect(350, 3917, 6316, 892), QRect(350, 248, 6316, 2480), QRect(350, 2876, 6316, 1835), 190 },
        // What Qt's PDF output gives for A4 at 600 dots per inch (whole points).
        PageCase { 4958, 7017, 247, QRect(247, 350, 4464, 2105), QRect(247, 2665, 4464, 2666),
            QRect(247, 5541, 4464, 1263), QRect(247, 350, 4464, 3508), QRect(247, 4069, 4464, 2596), 382 },
        // Products beyond 32 bits do not overflow.
        PageCase { 2000000000, 2000000000, 100000000, QRect(100000000, 100000000, 1800000000, 600000000),
            QRect(100000000, 760000000, 1800000000, 760000000),
            QRect(100000000, 1580000000, 1800000000, 360000000),
            QRect(100000000, 100000000, 1800000000, 1000000000),
            QRect(100000000, 1160000000, 1800000000, 740000000), 270 }));

TEST(ReportLayout, MapSquareIsCentredInTheBlock)
{
    EXPECT_EQ(ReportLayout::MapSquare(382), QRect(129, 0, 382, 382));
    EXPECT_EQ(ReportLayout::MapSquare(190), QRect(225, 0, 190, 190));
    EXPECT_TRUE(ReportLayout::MapSquare(0).isNull());
}

struct ImageCase {
    int pageWidth;
    int pageHeight;
    QSize image;
    QRect expected;
};

class ReportLayoutImages : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P(ReportLayoutImages, PictureKeepsItsAspectWithinTheBand)
{
    const ImageCase& c = GetParam();
    EXPECT_EQ(
        ReportLayout::FrameImageRect(ReportLayout::ForPage(c.pageWidth, c.pageHeight), c.image), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Images, ReportLayoutImages,
    ::testing::Values(
        // Wider than the band: clamped to the band's 90 %.
        ImageCase { 4960, 7016, QSize(720, 480), QRect(248, 350, 4464, 3508) },
        // Narrower: centred at its own width.
        ImageCase { 4960, 7016, QSize(480, 720), QRect(1311, 350, 2338, 3508) },
        ImageCase { 7016, 4960, QSize(720, 480), QRect(1648, 248, 3720, 2480) },
        // x far below zero (truncated towards zero) still ends at the margin.
        ImageCase { 101, 1000, QSize(1000, 10), QRect(5, 50, 91, 500) },
        // Pictures without area and pages without area give no rectangle.
        ImageCase { 4960, 7016, QSize(0, 480), QRect() }, ImageCase { 4960, 7016, QSize(720, 0), QRect() },
        ImageCase { 4960, 7016, QSize(-4, -3), QRect() }, ImageCase { 0, 7016, QSize(720, 480), QRect() },
        ImageCase { 4960, 1, QSize(720, 480), QRect() }));

TEST(ReportLayout, BandOutlineRunsAroundTheFullWidth)
{
    const ReportLayout::BandOutline outline
        = ReportLayout::FrameBandOutline(ReportLayout::ForPage(4960, 7016));
    const QPoint expected[]
        = { QPoint(248, 350), QPoint(248, 3857), QPoint(4712, 3857), QPoint(4712, 350), QPoint(248, 350) };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(outline.points[i], expected[i]) << i;
}

TEST(ReportLayout, DegeneratePagesLeaveBlocksEmpty)
{
    for (const QSize size : { QSize(0, 7016), QSize(4960, 0), QSize(-10, 7016), QSize(0, 0) }) {
        const ReportLayout::PageLayout page = ReportLayout::ForPage(size);
        EXPECT_TRUE(page.IsEmpty());
        EXPECT_TRUE(page.summary.isNull());
        EXPECT_TRUE(page.map.isNull());
        EXPECT_TRUE(page.graph.isNull());
        EXPECT_TRUE(page.info.isNull());
        EXPECT_EQ(page.mapHeight, 0);
    }

    // One pixel wide: the map block would be 640 x 1706240 in memory; it is left out, the other
    // blocks keep their places.
    const ReportLayout::PageLayout thin = ReportLayout::ForPage(1, 7016);
    EXPECT_EQ(thin.mapHeight, 0);
    EXPECT_TRUE(thin.map.isNull());
    EXPECT_EQ(thin.summary, QRect(0, 350, 1, 2104));

    // One pixel high: every percentage rounds to nothing.
    const ReportLayout::PageLayout flat = ReportLayout::ForPage(4960, 1);
    EXPECT_FALSE(flat.IsEmpty());
    EXPECT_TRUE(flat.summary.isNull());
    EXPECT_TRUE(flat.map.isNull());
    EXPECT_TRUE(flat.graph.isNull());
    EXPECT_TRUE(flat.frameBand.isNull());
    EXPECT_TRUE(flat.info.isNull());

    // The largest page an int can describe computes without overflow.
    const ReportLayout::PageLayout huge = ReportLayout::ForPage(INT_MAX, INT_MAX);
    EXPECT_GT(huge.graph.bottom(), huge.map.bottom());
    EXPECT_LT(huge.graph.bottom(), INT_MAX);
}

} // namespace
