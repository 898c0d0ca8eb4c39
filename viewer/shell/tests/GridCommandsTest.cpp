// The frame's grid commands: refused without a current recording, otherwise the video view shows
// the grid of the command's size with the processing popup.

#include "shell/MainFrame.h"
#include "testing/GridPanes.h"
#include "testing/TestSkin.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/MessageBox.h"
#include "playback/MediaPlayView.h"
#include "playback/MultiPlayView.h"
#include "skin/ProgressViewer.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(GridCommands, NeedARecordingAndBuildTheGridOfTheirSize)
{
    testskin::Skin skin;
    CQuorvelDoc doc;
    CMainFrame frame;
    platform::CreateContext context;
    context.m_pCurrentDoc = &doc;
    context.m_pCurrentFrame = &frame;
    ASSERT_TRUE(frame.LoadFrame(128, WS_OVERLAPPEDWINDOW, &context));
    frame.InitialUpdateFrame(&doc);
    frame.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CMediaPlayView* video = frame.GetMediaPlayView();
    ASSERT_NE(video, nullptr);

    {
        platform::MessageBoxInterceptor boxes;
        frame.OnMultiView4();
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().text, QString::fromUtf8("재생중인 컨텐츠가 없습니다."));
        EXPECT_EQ(boxes.Last().owner, &frame);
        EXPECT_FALSE(video->IsMultiView());
    }

    // A current recording (here one that cannot be played: the panes stay closed, and each grid
    // says so once, after its panes have all answered).
    doc.SetCurrentIndex(0);
    doc.SetCurrentPath(QStringLiteral("/nonexistent/clip.avi"));
    platform::MessageBoxInterceptor boxes;
    const struct {
        void (CMainFrame::*command)();
        int panes;
    } cases[] = {
        { &CMainFrame::OnMultiView4, 4 },
        { &CMainFrame::OnMultiView9, 9 },
        { &CMainFrame::OnMultiView16, 16 },
        { &CMainFrame::OnMultiView25, 25 },
    };
    int told = 0;
    for (const auto& c : cases) {
        (frame.*c.command)();
        ASSERT_TRUE(quorvel_test::WaitForPanes(video)) << c.panes;
        EXPECT_TRUE(video->IsMultiView()) << c.panes;
        EXPECT_EQ(video->GetPaneCount(), c.panes);
        EXPECT_NO_THROW(video->GetPane(c.panes - 1));
        EXPECT_FALSE(frame.GetProgressViewer()->isVisible());
        ++told;
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Count() >= told; }, 10000)) << c.panes;
        EXPECT_EQ(boxes.Last().text, QString::fromUtf8("재생할 수 없는 형식의 미디어 입니다.")) << c.panes;
    }
    // Once per grid, not once per pane.
    QTest::qWait(200);
    EXPECT_EQ(boxes.Count(), told);
}
