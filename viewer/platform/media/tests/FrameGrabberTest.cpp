// A frame grab whose worker is asked to stop: it ends with no picture instead of running out its
// time limit; without a stop it gives the frame asked for.

#include "platform/media/FrameGrabber.h"
#include "platform/media/tests/TestVideos.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace platform::media;

TEST(FrameGrabber, AGrabAskedToStopEndsWithoutItsPicture)
{
    quorvel_test::VideoSpec spec;
    spec.frames = 30;
    const QString path = quorvel_test::TestVideo(spec);
    ASSERT_FALSE(path.isEmpty());
    std::atomic<bool> stop { false };
    FrameGrabOptions options;
    options.size = QSize();
    options.timeoutMs = 60000;
    options.stop = &stop;
    FrameGrabStatus status = FrameGrabStatus::NoPicture;
    const QImage frame = GrabFrameAt(path, 12 * 400000 + 200000, options, &status);
    EXPECT_EQ(status, FrameGrabStatus::Ok);
    EXPECT_EQ(quorvel_test::ReadFrameIndex(frame), 12);

    stop = true;
    EXPECT_TRUE(GrabFrameAt(path, 12 * 400000 + 200000, options, &status).isNull());
    EXPECT_EQ(status, FrameGrabStatus::NoPicture);
}
