// After a seek on a still graph the player reports the position that was asked for, exactly, and
// shows the frame that holds it; once it runs, the position comes from the graph again.

#include "playback/GraphPlayer.h"
#include "playback/tests/PlaybackTestFrame.h"

#include <QWidget>
#include <gtest/gtest.h>

using playback_test::ShownFrame;
using playback_test::SmallVideo;
using quorvel_test::TestVideo;

// Runs every check on two containers and two frame rates, one of them fractional, so exact time
// equality cannot rest on a whole-number frame duration.
TEST(SeekPosition, StillGraphReportsTheRequestedTime)
{
    for (const char* container : { "avi", "mp4" }) {
        for (const char* fps : { "25", "29.97" }) {
            SCOPED_TRACE(std::string(container) + " " + fps);
            quorvel_test::VideoSpec spec = SmallVideo(60, container);
            spec.fps = QString::fromLatin1(fps);
            QWidget window;
            CGraphPlayer player(&window);
            ASSERT_EQ(player.OpenMedia(TestVideo(spec)), S_OK);
            ASSERT_TRUE(SUCCEEDED(player.Pause()));
            // ft is one frame's duration in the player's time units; every expected time below is
            // built from it.
            const LONGLONG ft = player.GetFrameTime();
            // Frame 60 is one past the last of the 60 frames. The reported time and frame are
            // still 60 * ft and 60, but the picture shown is frame 59, hence the min below.
            for (LONGLONG n : { 0, 1, 17, 30, 59, 60 }) {
                ASSERT_TRUE(SUCCEEDED(player.SeekToFrame(n)));
                LONGLONG time = -1;
                ASSERT_EQ(player.GetMediaTime(&time), S_OK);
                EXPECT_EQ(time, n * ft) << n;
                LONGLONG frame = -1;
                ASSERT_EQ(player.GetCurrentFrame(&frame), S_OK);
                EXPECT_EQ(frame, n);
                EXPECT_EQ(ShownFrame(&player), std::min<LONGLONG>(n, 59)) << n;
            }
            // Times that fall inside a frame. 20 * ft + 3/4 ft is still frame 20, 41 * ft - 1 is
            // one unit short of frame 41 and so frame 40, and ft / 3 is frame 0. The reported time
            // must equal the request, not the frame's start.
            const struct {
                LONGLONG time;
                int frame;
            } times[] = { { 20 * ft, 20 }, { 20 * ft + ft * 3 / 4, 20 }, { 41 * ft - 1, 40 }, { ft / 3, 0 } };
            for (const auto& t : times) {
                ASSERT_TRUE(SUCCEEDED(player.SeekToTime(t.time)));
                LONGLONG time = -1;
                ASSERT_EQ(player.GetMediaTime(&time), S_OK);
                EXPECT_EQ(time, t.time);
                LONGLONG frame = -1;
                ASSERT_EQ(player.GetCurrentFrame(&frame), S_OK);
                EXPECT_EQ(frame, t.frame);
                EXPECT_EQ(ShownFrame(&player), t.frame) << t.time;
            }
        }
    }
}

TEST(SeekPosition, RunningGraphReportsItsOwnPosition)
{
    QWidget window;
    CGraphPlayer player(&window);
    ASSERT_EQ(player.OpenMedia(TestVideo(SmallVideo(60))), S_OK);
    ASSERT_TRUE(SUCCEEDED(player.SeekToFrame(10)));
    // The graph runs from frame 10, so a time beyond frame 11 can only come from the running
    // graph, not from the stored seek.
    ASSERT_TRUE(SUCCEEDED(player.Run()));
    LONGLONG time = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return SUCCEEDED(player.GetMediaTime(&time)) && time > 11 * player.GetFrameTime(); }, 10000));
    // A new open forgets the old position.
    ASSERT_TRUE(SUCCEEDED(player.SeekToFrame(30)));
    // Opening a file again after a seek to frame 30 must report a time within the first frame once
    // paused.
    ASSERT_EQ(player.OpenMedia(TestVideo(SmallVideo(60))), S_OK);
    ASSERT_TRUE(SUCCEEDED(player.Pause()));
    ASSERT_EQ(player.GetMediaTime(&time), S_OK);
    EXPECT_LT(time, player.GetFrameTime());
}
