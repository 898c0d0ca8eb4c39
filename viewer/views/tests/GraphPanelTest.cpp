// The time row of the graph's panel: the clock of the position whose frame the frame row shows.
#include "testing/TestEnv.h"
#include "views/GraphPainter.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace
{

class GraphPanelTest : public ::testing::Test
{
protected:
    ScopedTz tz { "UTC" };
};

} // namespace

TEST_F(GraphPanelTest, PositionMediaTimeIsThePicturesOwnOnlyInsideThePositionsFrame)
{
    constexpr std::int64_t k25Fps = 400000;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t mediaTime;
        std::int64_t position;
        std::int64_t frameTime;
        std::int64_t expected;
    } cases[] = {
        { 1234567, 3, k25Fps, 1234567 }, // inside frame 3: the picture's own time
        { 1200000, 3, k25Fps, 1200000 }, // frame 3's first instant
        { 1599999, 3, k25Fps, 1599999 }, // its last
        { 1600000, 3, k25Fps, 1200000 }, // already frame 4
        { 1199999, 3, k25Fps, 1200000 }, // still frame 2
        { 80000000, 200, k25Fps, 80000000 }, // the end position after the End key
        { 79600000, 200, k25Fps, 80000000 }, // fast play ended on the last frame
        { 68400000, 200, k25Fps, 80000000 }, // fast play ended on an earlier key frame
        { 78400000, 196, k25Fps, 78400000 }, // pane 0 of a 4-pane grid built at the end
        { 78400000, 200, k25Fps, 80000000 }, // the same pane after the End key in the grid
        { 7, 0, 0, 7 }, // no frame time: taken as it is
        { 7, -1, k25Fps, 7 }, // no position to compare with
        { 7, kMax / 2, k25Fps, 7 }, // a position whose start cannot be computed
        { kMax, kMax / k25Fps - 1, k25Fps, (kMax / k25Fps - 1) * k25Fps },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graph::PositionMediaTime(c.mediaTime, c.position, c.frameTime), c.expected)
            << "media " << c.mediaTime << " position " << c.position << " frame time " << c.frameTime;
    }
}

TEST_F(GraphPanelTest, TimeRowShowsTheClockOfThePosition)
{
    tagDATAFILEINFO record;
    record.loaded = 1;
    graph::PanelInput in;
    in.record = &record;
    in.syncMs = QDateTime(QDate(2012, 1, 23), QTime(13, 14, 15), QTimeZone::utc()).toMSecsSinceEpoch();
    in.showFrame = true;
    in.frameCount = 3000;
    in.frameTime = 333333;
    const struct {
        std::int64_t position;
        std::int64_t mediaTime;
        const char* time;
        const char* frame;
    } cases[] = {
        { 1843, 614560000, "13:15:16.456", "1843/3000" }, // inside frame 1843, a minute on
        { 1843, 614332719, "13:15:16.433", "1843/3000" }, // its start (1843 x 333333)
        { 4, 614560000, "13:14:15.133", "4/3000" }, // elsewhere: frame 4's start
        { 3000, 999990000, "13:15:54.999", "3000/3000" }, // the end position, the player before it
    };
    for (const auto& c : cases) {
        in.position = c.position;
        in.mediaTime = c.mediaTime;
        const graph::PanelTexts t = graph::ComposePanel(in);
        EXPECT_EQ(t.time.toStdString(), c.time) << "position " << c.position;
        EXPECT_EQ(t.frame.toStdString(), c.frame) << "position " << c.position;
    }

    // Without the media time (no picture can be read) or the sync time there is no time row.
    in.position = 4;
    in.mediaTime.reset();
    EXPECT_TRUE(graph::ComposePanel(in).time.isEmpty());
    in.mediaTime = 0;
    in.syncMs.reset();
    EXPECT_TRUE(graph::ComposePanel(in).time.isEmpty());
}
