#pragma once
// Frames grabbed from a 640 x 480 barcoded test video through the graph player, as the video view
// captures them.

#include "platform/media/tests/TestVideos.h"
#include "playback/GraphPlayer.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace quorvel_test
{

inline QImage GrabFrame(int frame)
{
    VideoSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.frames = 50;
    spec.audio = false;
    const QString path = TestVideo(spec);
    EXPECT_FALSE(path.isEmpty());
    QWidget window;
    CGraphPlayer player(&window);
    EXPECT_EQ(player.OpenMedia(path), S_OK);
    EXPECT_EQ(player.SeekToFrame(frame), S_OK);
    EXPECT_EQ(player.WaitUntilSettled(10000), S_OK);
    QImage image;
    if (player.GetWindowlessControl()) {
        EXPECT_EQ(player.GetWindowlessControl()->GetCurrentImage(&image), S_OK);
    }
    return image;
}

} // namespace quorvel_test
