// Pausing native play: the position the other views are told (the graph's marker and frame
// counter read it) is the frame the paused picture shows, read back by its barcode, at several
// rates in both directions on an all-intra MJPEG AVI and a long-GOP H.264 MP4.

#include "PlaybackTestFrame.h"

#include "playback/BitmapButton.h"
#include "playback/CapturedFrame.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace playback_test;
using quorvel_test::TestVideo;

namespace
{

// Ten seconds at 25 frames a second: no try comes near either end, even on a slow machine.
constexpr int kFrames = 250;
// Frames played before each pause: enough for the timer to have published a running position.
constexpr LONGLONG kPlayedFrames = 10;

enum class Pause { Button, KeyTable, Capture };
const char* const kPauseNames[] = { "pause button", "pause from the key table", "capture" };

// The captured-frame viewer comes back however a case ends.
struct CaptureHandlerReset {
    ~CaptureHandlerReset() { SetCapturedFrameHandler(nullptr); }
};

struct PauseCase {
    const char* container;
    double rate;
};

} // namespace

TEST(PausePosition, ThePublishedPositionIsTheFrameThePausedPictureShows)
{
    const PauseCase cases[] = { { "avi", 1.0 }, { "avi", 2.0 }, { "avi", -1.0 }, { "mp4", 1.0 },
        { "mp4", 2.0 }, { "mp4", -1.0 } };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " at " + std::to_string(c.rate));
        const QString source = TestVideo(SmallVideo(kFrames, c.container));
        ASSERT_FALSE(source.isEmpty());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString name = QStringLiteral("a.") + QString::fromLatin1(c.container);
        ASSERT_TRUE(QFile::copy(source, dir.filePath(name)));
        PlaybackTestFrame frame;
        frame.LoadFolder(dir.path());
        frame.OpenRow(0);
        CMediaPlayView* video = frame.video;
        CGraphPlayer* player = video->GetPlayer();
        CQuorvelDoc& doc = frame.doc;
        ASSERT_EQ(doc.GetFrameCount(), kFrames);
        // These graphs play every rate here themselves: the pause meets a running graph.
        ASSERT_TRUE(player->GetSeekingCaps() & platform::media::AM_SEEKING_CanPlayBackwards);

        const LONGLONG start = c.rate > 0 ? 5 : kFrames - 5;
        ASSERT_EQ(video->SeekChecked(start), S_OK);
        doc.SetCurrentFrame(start);
        video->SetPlayRate(c.rate);
        PositionObserver observer(&doc);

        // The pause comes from the bar's button, as the graph's Space key asks for it, and from
        // a capture of the frame on show (which pauses first).
        for (const Pause pause : { Pause::Button, Pause::KeyTable, Pause::Capture }) {
            SCOPED_TRACE(kPauseNames[static_cast<int>(pause)]);
            const LONGLONG from = doc.GetCurrentFrame();
            ASSERT_TRUE(SUCCEEDED(video->StartPlayback()));
            ASSERT_EQ(player->GetState(), PlayerRunning);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return std::llabs(doc.GetCurrentFrame() - from) >= kPlayedFrames; }, 20000));

            int captures = 0;
            std::int64_t capturedFrame = -1;
            int capturedBarcode = -1;
            SetCapturedFrameHandler([&](QWidget*, const QImage& image, std::int64_t number) {
                ++captures;
                capturedFrame = number;
                capturedBarcode = quorvel_test::ReadFrameIndex(image);
            });
            const CaptureHandlerReset reset;
            switch (pause) {
            case Pause::Button:
                QTest::mouseClick(frame.bar->GetButton(IDC_PAUSE), Qt::LeftButton);
                break;
            case Pause::KeyTable:
                ASSERT_TRUE(SUCCEEDED(video->PausePlayback()));
                break;
            case Pause::Capture:
                video->OnViewOriginalImage();
                break;
            }
            ASSERT_EQ(video->GetPlayState(), PlayViewPaused);
            // The paused graph settles on its frame; what it posted meanwhile is delivered.
            ASSERT_EQ(player->WaitUntilSettled(10000), S_OK);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();

            const int shown = ShownFrame(video);
            ASSERT_GE(shown, 0);
            EXPECT_EQ(doc.GetCurrentFrame(), shown);
            ASSERT_FALSE(observer.frames.empty());
            EXPECT_EQ(observer.frames.back(), shown);
            EXPECT_EQ(observer.senders.back(), video);
            // A capture or the report takes the same frame number.
            std::int64_t current = -1;
            ASSERT_EQ(video->GetCurrentFrame(IMediaPlayView::kSingleView, &current), S_OK);
            EXPECT_EQ(current, shown);
            if (pause == Pause::Capture) {
                ASSERT_EQ(captures, 1);
                EXPECT_EQ(capturedFrame, shown);
                EXPECT_EQ(capturedBarcode, shown);
            }

            // One frame on in the direction of play, as the frame commands move it from the
            // position, shows the picture after the paused one.
            const int direction = c.rate > 0 ? 1 : -1;
            PositionObserver other(&doc);
            doc.SetCurrentFrame(doc.GetCurrentFrame() + direction);
            doc.UpdateAllViews(&other);
            EXPECT_EQ(ShownFrame(video->GetPlayer()), shown + direction);
        }
        video->PausePlayback();
    }
}
