// The whole viewer at the end of a recording: an event recording of the demo card's kind (8 s at
// 25 frames a second, a GPS fix for each of its 8 seconds) played at 32x to the end, the End key,
// and 4- and 9-pane grids built there. The graph's time row tells the time of the position its
// frame row shows, and the map keeps the track's last fix marked instead of going back to the
// first.

#include "shell/MainFrame.h"
#include "testing/GridPanes.h"
#include "testing/TestEnv.h"
#include "testing/TestSkin.h"

#include "DataGenerator.h"
#include "catalogue/QuorvelDoc.h"
#include "catalogue/TimeBase.h"
#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"
#include "platform/media/tests/TestVideos.h"
#include "playback/MediaPlayView.h"
#include "views/AccelSensorGraphView.h"
#include "views/ContentListView.h"
#include "views/GraphPainter.h"
#include "views/MapView.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace
{

constexpr int kWaitMs = 60000;
constexpr int kFrames = 200;

class EndPositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());

        // One event recording of the demo card, with a barcoded video of its length.
        datagen::RecordingSpec event;
        for (const datagen::RecordingSpec& r : datagen::MakeDemoCardLayout(8)) {
            if (r.folder == "EVENT" && r.extension == "avi") {
                event = r;
                break;
            }
        }
        ASSERT_FALSE(event.stem.empty());
        const QString card = temp.filePath(QStringLiteral("card"));
        datagen::WriteCard(card.toStdString(), { event });
        quorvel_test::VideoSpec spec;
        spec.frames = kFrames;
        spec.width = 160;
        spec.height = 120;
        const QString generated = quorvel_test::TestVideo(spec);
        ASSERT_FALSE(generated.isEmpty());
        const QString media
            = QStringLiteral("%1/%2/%3.avi")
                  .arg(card, QString::fromStdString(event.folder), QString::fromStdString(event.stem));
        ASSERT_TRUE(QFile::remove(media));
        ASSERT_TRUE(QFile::copy(generated, media));

        frame = std::make_unique<CMainFrame>();
        platform::CreateContext context;
        context.m_pCurrentDoc = &doc;
        context.m_pCurrentFrame = frame.get();
        ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, &context));
        frame->InitialUpdateFrame(&doc);
        frame->ShowWindow(SW_SHOW);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        doc.SetFolder(card);
        frame->ReloadFolder();
        ASSERT_EQ(doc.GetPathArray().size(), 1);
        frame->GetContentListView()->OpenContent(0);
        ASSERT_EQ(doc.GetCurrentIndex(), 0);
        ASSERT_EQ(doc.GetFrameCount(), kFrames);
        ASSERT_EQ(doc.GetFrameTime(), 400000);
        ASSERT_TRUE(WaitForRoute());
        ASSERT_EQ(doc.GetInfo(0).fixes.size(), 8u);
    }

    void TearDown() override { frame.reset(); }

    bool WaitForRoute()
    {
        CMapView* map = frame->GetMapView();
        return QTest::qWaitFor(
            [map] {
                return map->CurrentPage() == CMapView::Page::Map && map->IsCurrentPageLoaded()
                    && !map->IsTimerActive(CMapView::ID_TIMER_ROUTE) && map->IsRoutesDrawn() == 1;
            },
            kWaitMs);
    }

    // "hh:mm:ss.mmm" of frame's wall clock.
    QString ClockOf(std::int64_t position) const
    {
        const std::int64_t sync = TimeBase::GetInstantMs(doc.GetInfo(0).syncTime);
        return graph::FormatClock(TimeBase::GetFrameWallClockMs(sync, position, doc.GetFrameTime()));
    }

    // The graph's time and frame rows and the map's marked fix at the position shown now.
    void ExpectRowsAndMarker(std::int64_t position, const char* what)
    {
        ASSERT_EQ(doc.GetCurrentFrame(), position) << what;
        const graph::PanelTexts t = frame->GetAccelSensorGraphView()->CurrentPanelTexts();
        EXPECT_EQ(t.frame.toStdString(), QStringLiteral("%1/%2").arg(position).arg(kFrames).toStdString())
            << what;
        EXPECT_EQ(t.time.toStdString(), ClockOf(position).toStdString()) << what;
        EXPECT_EQ(frame->GetMapView()->GetCurrentFix(), 7) << what << ": the track's last fix";
    }

    ScopedTz tz { "UTC" };
    QTemporaryDir temp;
    testskin::Skin skin;
    platform::MessageBoxInterceptor boxes;
    CQuorvelDoc doc;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_F(EndPositionTest, FastPlayToTheEndThenEndKeyThenGrids)
{
    CMediaPlayView* video = frame->GetMediaPlayView();
    frame->OnSpeed(5); // 32x
    ASSERT_EQ(video->GetPlayRate(), 32.0);
    frame->OnPlay();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return doc.GetCurrentFrame() == kFrames && video->GetPlayState() != PlayViewPlaying; },
        kWaitMs));
    ExpectRowsAndMarker(kFrames, "32x to the end");

    frame->GetAccelSensorGraphView()->OnKeyDown(VK_END, 1, 0);
    ExpectRowsAndMarker(kFrames, "End");

    // Grids built at the end start at frame count - pane count.
    frame->OnMultiView4();
    ASSERT_TRUE(quorvel_test::WaitForPanes(video));
    ASSERT_TRUE(video->IsMultiView());
    ExpectRowsAndMarker(kFrames - 4, "4 panes");
    frame->GetAccelSensorGraphView()->OnKeyDown(VK_END, 1, 0);
    ExpectRowsAndMarker(kFrames, "End in 4 panes");
    frame->OnMultiView9();
    ASSERT_TRUE(quorvel_test::WaitForPanes(video));
    ExpectRowsAndMarker(kFrames - 9, "9 panes");

    // The route drawn again while the position stands at the end.
    frame->OnSingleView();
    frame->GetAccelSensorGraphView()->OnKeyDown(VK_END, 1, 0);
    frame->GetMapView()->Reload();
    ASSERT_TRUE(WaitForRoute());
    ExpectRowsAndMarker(kFrames, "route drawn at the end");
    EXPECT_EQ(boxes.Count(), 0);
}
