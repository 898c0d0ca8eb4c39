// The grid of panes on barcoded videos: building it from the single layout and from another grid,
// the position each pane follows and its bounds, grid play to both ends with one advance of the
// recording, the cells, selection, capture and the pane's menu, and the light decoding of panes.

#include "playback/MultiPlayView.h"
#include "FakeMainFrame.h"
#include "platform/CommandIds.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/media/ClassRegistry.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/VideoRenderer.h"
#include "platform/media/WorkerThreads.h"
#include "platform/media/tests/TestVideos.h"
#include "playback/BitmapButton.h"
#include "playback/CapturedFrame.h"
#include "playback/ImageViewer.h"
#include "playback/MediaPlayView.h"
#include "playback/PlayControlView.h"
#include "testing/FileGate.h"
#include "testing/GridPanes.h"
#include "testing/TestEnv.h"
#include "testing/TestFiles.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

using platform::media::WorkerThreads;
using quorvel_test::ReadFrameIndex;
using quorvel_test::TestVideo;
using quorvel_test::VideoSpec;

namespace
{

VideoSpec Recording(int frames)
{
    VideoSpec spec;
    spec.frames = frames;
    spec.width = 320;
    spec.height = 240;
    return spec;
}

using WaitLimit = ScopedMediaWaitLimit;

// Records the rows the video view asks the list to open.
class FakeList : public IContentListView
{
public:
    std::vector<int> opened;
    void OpenContent(int index) override { opened.push_back(index); }
    void ClearList() override { }
};

// The processing popup, with the values its bar was given.
class RecordingPopup : public CProgressViewer
{
public:
    std::vector<int> values;
    void SetProgress(int position) override
    {
        values.push_back(position);
        CProgressViewer::SetProgress(position);
    }
};

class Frame : public FakeMainFrame
{
public:
    CProgressViewer* GetProgressViewer() override { return &recording; }
    RecordingPopup recording;
};

// The frame a player shows once its last seek has settled, read by barcode.
int Shown(CGraphPlayer* player)
{
    EXPECT_EQ(player->WaitUntilSettled(10000), S_OK);
    QImage image;
    if (!player->GetWindowlessControl() || player->GetWindowlessControl()->GetCurrentImage(&image) != S_OK)
        return -2;
    return ReadFrameIndex(image);
}

class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.recording.CreatePopup();
        frame.resize(700, 560);
        view = new CMediaPlayView(&frame.document, &frame);
        view->setGeometry(0, 0, 640, 480);
        frame.mediaPlayView = view;
        frame.contentList = &list;
        frame.show();
    }

    // Panes given up while they opened are still on their workers' hands: their opens come back
    // before the next test, never after the test program's event loop is gone.
    void TearDown() override { EXPECT_TRUE(quorvel_test::WaitForWorkers()); }

    // Opens a recording of `frames` frames in the single layout at `position`.
    void Open(int frames, LONGLONG position = 0)
    {
        const QString path = TestVideo(Recording(frames));
        ASSERT_FALSE(path.isEmpty());
        frame.document.SetCurrentPath(path);
        frame.document.SetCurrentIndex(0);
        ASSERT_EQ(view->OpenCurrent(), S_OK);
        ASSERT_EQ(frame.document.GetFrameCount(), frames);
        if (position != 0)
            MoveFromOutside(position);
    }

    // Opens a copy of a recording of `frames` frames, which the test may then damage, in the
    // single layout at `position`; the copy's path.
    QString OpenCopy(const QTemporaryDir& folder, int frames, LONGLONG position)
    {
        const QString copy = folder.filePath(QStringLiteral("clip.avi"));
        EXPECT_TRUE(QFile::copy(TestVideo(Recording(frames)), copy));
        frame.document.SetCurrentPath(copy);
        frame.document.SetCurrentIndex(0);
        EXPECT_EQ(view->OpenCurrent(), S_OK);
        MoveFromOutside(position);
        return copy;
    }

    // Another view moves the shared position.
    void MoveFromOutside(LONGLONG position)
    {
        frame.document.SetCurrentFrame(position);
        frame.document.UpdateAllViews(nullptr);
    }

    std::vector<int> PaneFrames()
    {
        std::vector<int> shown;
        for (int i = 0; i < view->GetPaneCount(); ++i)
            shown.push_back(Shown(view->GetPane(i)->GetPlayer()));
        return shown;
    }

    // Ways of leaving what the view shows: another grid (of 9), the single layout, the media
    // closed, the recording opened again (the list's open), the view itself gone (the window
    // closing, the program's end).
    enum class Leave { OtherGrid, Single, Close, Reopen, Destroy };
    void LeaveBy(Leave leave)
    {
        switch (leave) {
        case Leave::OtherGrid:
            view->SetLayout(TRUE, 9, FALSE);
            break;
        case Leave::Single:
            view->SetLayout(FALSE, 1, FALSE);
            break;
        case Leave::Close:
            view->CloseMedia(FALSE);
            break;
        case Leave::Reopen:
            EXPECT_EQ(view->OpenCurrent(), S_OK);
            break;
        case Leave::Destroy:
            frame.mediaPlayView = nullptr;
            delete view;
            view = nullptr;
            break;
        }
    }
    // A video view again, where the last one was destroyed.
    void EnsureView()
    {
        if (view)
            return;
        view = new CMediaPlayView(&frame.document, &frame);
        view->setGeometry(0, 0, 640, 480);
        frame.mediaPlayView = view;
        view->show();
    }

    static std::vector<int> Run(int first, int count)
    {
        std::vector<int> v;
        for (int i = 0; i < count; ++i)
            v.push_back(first + i);
        return v;
    }

    Frame frame;
    FakeList list;
    CMediaPlayView* view = nullptr;
};

} // namespace

TEST_F(GridTest, FourPanesShowConsecutiveFramesRowByRow)
{
    Open(1000, 100);
    ASSERT_EQ(Shown(view->GetPlayer()), 100);
    frame.recording.values.clear();
    view->SetLayout(TRUE, 4, TRUE);
    // The command returns while its panes open: each stays hidden until it has its frame, the
    // popup stays up, and the position and the bar are already those of the grid.
    ASSERT_EQ(view->OpeningPaneCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(view->GetPane(i)->IsOpening());
        EXPECT_FALSE(view->GetPane(i)->isVisible());
    }
    EXPECT_TRUE(frame.recording.isVisible());
    EXPECT_EQ(frame.document.GetCurrentFrame(), 100);
    EXPECT_TRUE(view->isVisible());
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));

    ASSERT_TRUE(view->IsMultiView());
    ASSERT_EQ(view->GetPaneCount(), 4);
    EXPECT_EQ(PaneFrames(), Run(100, 4));
    EXPECT_EQ(frame.document.GetCurrentFrame(), 100);
    // Top left, top right, bottom left, bottom right.
    EXPECT_EQ(view->GetPane(0)->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(view->GetPane(1)->geometry(), QRect(320, 0, 321, 240));
    EXPECT_EQ(view->GetPane(2)->geometry(), QRect(0, 240, 320, 241));
    EXPECT_EQ(view->GetPane(3)->geometry(), QRect(320, 240, 321, 241));
    for (int i = 0; i < 4; ++i) {
        CMultiPlayView* pane = view->GetPane(i);
        EXPECT_EQ(pane->GetPaneIndex(), i);
        EXPECT_EQ(pane->parentWidget(), view);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_FALSE(pane->IsPaneSelected());
        EXPECT_FALSE(pane->IsMultiView());
        EXPECT_EQ(pane->GetPaneCount(), 4);
        EXPECT_TRUE(pane->GetPlayer()->GetBorderInset());
    }
    EXPECT_THROW(view->GetPane(4), platform::Exception);
    // The popup's bar: start, after the (no) old panes, all panes on their way, one value per pane
    // that opened, done.
    EXPECT_EQ(frame.recording.values, (std::vector<int> { 0, 20, 20, 35, 50, 65, 80, 100 }));
    EXPECT_FALSE(frame.recording.isVisible());
    EXPECT_TRUE(view->isVisible());
}

TEST_F(GridTest, TwentyFivePanesNearTheEndStartEarlier)
{
    Open(1000, 990);
    view->SetLayout(TRUE, 25, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    ASSERT_EQ(view->GetPaneCount(), 25);
    EXPECT_EQ(PaneFrames(), Run(975, 25));
    EXPECT_EQ(frame.document.GetCurrentFrame(), 975);
}

TEST_F(GridTest, PanesFollowThePositionWithinTheirBounds)
{
    Open(1000);
    view->SetLayout(TRUE, 9, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    struct Case {
        LONGLONG position;
        std::vector<int> expected;
    } cases[] = {
        { 1000, Run(991, 9) }, // the end: the last pane shows the last frame
        { 500, Run(500, 9) },
        { 995, Run(991, 9) },
        { 0, Run(0, 9) },
        { 991, Run(991, 9) },
    };
    for (const auto& c : cases) {
        MoveFromOutside(c.position);
        EXPECT_EQ(PaneFrames(), c.expected) << c.position;
    }
}

TEST_F(GridTest, LayoutChangesKeepThePosition)
{
    Open(1000, 500);
    view->SetLayout(TRUE, 4, FALSE); // single to grid: the player's frame
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    EXPECT_EQ(Shown(view->GetPane(0)->GetPlayer()), 500);

    MoveFromOutside(600);
    view->SetLayout(TRUE, 9, FALSE); // grid to grid: pane 0's frame
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    EXPECT_EQ(PaneFrames(), Run(600, 9));
    EXPECT_EQ(frame.document.GetCurrentFrame(), 600);

    MoveFromOutside(500);
    view->SetLayout(FALSE, 1, FALSE); // grid to single: pane 0's frame
    EXPECT_FALSE(view->IsMultiView());
    ASSERT_TRUE(quorvel_test::WaitForSingleView(view));
    EXPECT_EQ(Shown(view->GetPlayer()), 500);
    EXPECT_EQ(frame.document.GetCurrentFrame(), 500);
    EXPECT_EQ(view->GetPlayState(), PlayViewPaused);
    QTest::qWait(0); // the old panes go once control is back in the event loop
    EXPECT_TRUE(view->findChildren<CMultiPlayView*>().isEmpty());
    EXPECT_EQ(frame.document.GetViews().size(), 1); // only the video view follows the document

    view->SetLayout(FALSE, 1, FALSE); // single to single: frame 0
    EXPECT_EQ(Shown(view->GetPlayer()), 0);
    EXPECT_EQ(frame.document.GetCurrentFrame(), 0);
}

TEST_F(GridTest, CellsOfTheGrid)
{
    struct Case {
        QSize client;
        int n;
        std::vector<QRect> cells; // left, top, width, height
    } cases[] = {
        { { 640, 480 }, 2,
            { { 0, 0, 320, 240 }, { 320, 0, 321, 240 }, { 0, 240, 320, 241 }, { 320, 240, 321, 241 } } },
        { { 200, 150 }, 3,
            { { 0, 0, 67, 50 }, { 67, 0, 67, 50 }, { 134, 0, 67, 50 }, { 0, 50, 67, 50 }, { 67, 50, 67, 50 },
                { 134, 50, 67, 50 }, { 0, 100, 67, 51 }, { 67, 100, 67, 51 }, { 134, 100, 67, 51 } } },
    };
    for (const auto& c : cases)
        for (int i = 0; i < c.n * c.n; ++i)
            EXPECT_EQ(CMultiPlayView::CellRect(c.client, c.n, i), c.cells[static_cast<size_t>(i)]) << i;

    // The panes take those cells when the grid is built and again after every resize.
    Open(100);
    view->resize(200, 150);
    view->SetLayout(TRUE, 9, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    for (const QSize size : { QSize(200, 150), QSize(301, 222), QSize(200, 150) }) {
        view->resize(size);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(view->GetPane(i)->geometry(), CMultiPlayView::CellRect(size, 3, i)) << i;
    }
    EXPECT_EQ(view->GetPane(8)->geometry(), QRect(134, 100, 67, 51));
}

TEST_F(GridTest, GridPlayReachesEachEndAndAdvancesOnce)
{
    // Forward at 4x from 990 of 1000: 994, then the end bound, where the grid parks.
    Open(1000, 990);
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    ASSERT_EQ(PaneFrames(), Run(990, 4));
    view->SetPlayRate(4.0);
    EXPECT_EQ(view->StartPlayback(), S_OK);
    EXPECT_EQ(PaneFrames(), Run(994, 4));
    EXPECT_EQ(view->GetPlayState(), PlayViewPlaying);
    EXPECT_TRUE(view->IsTimerRunning());
    EXPECT_EQ(view->StartPlayback(), CMultiPlayView::kEndBound);
    EXPECT_EQ(PaneFrames(), Run(996, 4));
    EXPECT_EQ(frame.document.GetCurrentFrame(), 1000); // pane 0's bound stands for the end
    EXPECT_EQ(view->GetPlayState(), PlayViewPaused);
    EXPECT_FALSE(view->IsTimerRunning());

    // Backward at -2x from 3: 1, then the start bound.
    MoveFromOutside(3);
    view->SetPlayRate(-2.0);
    EXPECT_EQ(view->StartPlayback(), S_OK);
    EXPECT_EQ(PaneFrames(), Run(1, 4));
    EXPECT_EQ(view->StartPlayback(), CMultiPlayView::kStartBound); // -1 is below every pane's first frame
    EXPECT_EQ(PaneFrames(), Run(0, 4));
    EXPECT_EQ(frame.document.GetCurrentFrame(), 0);
    EXPECT_EQ(view->GetPlayState(), PlayViewPaused);
}

TEST_F(GridTest, WithContinuousPlayTheGridMovesOnOnceAtEachEnd)
{
    QTemporaryDir folder; // two recordings in the list, so that there is a next and a previous
    for (const char* name : { "a.avi", "b.avi" }) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    frame.document.SetFolder(folder.path());
    frame.document.ReloadRecordings();
    ASSERT_EQ(frame.document.GetPathArray().size(), 2);
    frame.continuousPlay = 1;

    // Every pane reaches its end in the same step: the list is asked for the next recording once.
    Open(1000, 994);
    view->SetLayout(TRUE, 9, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    view->SetPlayRate(4.0);
    view->StartPlayback();
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    EXPECT_EQ(list.opened, std::vector<int> { 1 });
    // The fake list opened nothing: the grid was built again where it stood, paused.
    ASSERT_TRUE(view->IsMultiView());
    EXPECT_EQ(PaneFrames(), Run(991, 9));
    EXPECT_EQ(view->GetPlayState(), PlayViewPaused);

    // Backward from the second recording's start: the previous one, once.
    list.opened.clear();
    frame.document.SetCurrentIndex(1);
    MoveFromOutside(1);
    view->SetPlayRate(-2.0);
    view->StartPlayback();
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    EXPECT_EQ(list.opened, std::vector<int> { 0 });
    // The grid then stands at the end of the recording the list left open.
    EXPECT_EQ(frame.document.GetCurrentFrame(), 1000);
    EXPECT_EQ(PaneFrames(), Run(991, 9));
}

TEST_F(GridTest, StepsFollowTheRateTruncatedAndStopGoesBack)
{
    Open(1000, 200);
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    view->SetPlayRate(0.5); // whole frames only: no move
    view->StartPlayback();
    EXPECT_EQ(PaneFrames(), Run(200, 4));
    view->SetPlayRate(-2.0);
    view->StartPlayback();
    EXPECT_EQ(PaneFrames(), Run(198, 4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->GetPane(i)->GetPlayState(), PlayViewPlaying);

    EXPECT_EQ(view->PausePlayback(), S_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->GetPane(i)->GetPlayState(), PlayViewPaused);

    EXPECT_EQ(view->GoToEnd(), S_OK);
    EXPECT_EQ(PaneFrames(), Run(996, 4));
    EXPECT_EQ(frame.document.GetCurrentFrame(), 1000);
    EXPECT_EQ(view->GoToStart(), S_OK);
    EXPECT_EQ(PaneFrames(), Run(0, 4));

    MoveFromOutside(300);
    EXPECT_EQ(view->StopPlayback(), S_OK);
    EXPECT_EQ(PaneFrames(), Run(0, 4));
    EXPECT_EQ(frame.document.GetCurrentFrame(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->GetPane(i)->GetPlayState(), PlayViewStopped);
}

TEST_F(GridTest, RecordingShorterThanTheGridNeverGoesNegative)
{
    Open(10, 4);
    view->SetLayout(TRUE, 25, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    std::vector<int> expected;
    for (int i = 0; i < 25; ++i)
        expected.push_back(std::min(i, 9));
    EXPECT_EQ(PaneFrames(), expected);
    EXPECT_EQ(frame.document.GetCurrentFrame(), 0);
    for (int i = 0; i < 25; ++i) {
        const auto b = GridPlan::PaneBounds(10, 25, i);
        EXPECT_GE(b.lower, 0);
        EXPECT_GE(b.upper, b.lower);
        EXPECT_LE(b.upper, 9);
    }
    EXPECT_EQ(GridPlan::GridStart(4, 10, 25), 0);
    EXPECT_EQ(GridPlan::GridStart(990, 1000, 25), 975);
    EXPECT_EQ(GridPlan::GridStart(100, 1000, 4), 100);

    // Every position another view sets keeps the panes on frames of the recording.
    for (LONGLONG position : { 10, 0, 5 }) {
        MoveFromOutside(position);
        EXPECT_EQ(PaneFrames(), expected) << position;
    }
    // A step ends the grid at once without a position outside the recording.
    view->StartPlayback();
    EXPECT_EQ(PaneFrames(), expected);
    EXPECT_GE(frame.document.GetCurrentFrame(), 0);
    EXPECT_LE(frame.document.GetCurrentFrame(), 10);
}

TEST_F(GridTest, PanesThatCannotOpenLeaveTheDocumentAlone)
{
    Open(1000, 100);
    const LONGLONG frameTime = frame.document.GetFrameTime();
    frame.document.SetCurrentPath(QStringLiteral("/nonexistent/clip.avi"));
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    EXPECT_EQ(frame.document.GetFrameCount(), 1000);
    EXPECT_EQ(frame.document.GetFrameTime(), frameTime);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view->GetPane(i)->GetPlayer()->GetState(), PlayerClosed);
        EXPECT_EQ(view->GetPane(i)->GetPlayState(), PlayViewClosed);
    }
    // Following the position and stepping only fail quietly on closed panes.
    MoveFromOutside(200);
    EXPECT_EQ(view->StartPlayback(), VFW_E_WRONG_STATE);
    EXPECT_FALSE(view->IsTimerRunning()); // a failed step stops grid play
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->GetPane(i)->GetPlayState(), PlayViewClosed);
}

TEST_F(GridTest, ClicksToggleTheSelectionFrame)
{
    Open(1000, 100);
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    CMultiPlayView* pane = view->GetPane(1);
    Shown(pane->GetPlayer());
    const QPoint middle = pane->rect().center();
    auto frameColour = [&](int x, int y) { return pane->grab().toImage().pixelColor(x, y).rgb(); };

    EXPECT_EQ(frameColour(0, 0), qRgb(255, 255, 255));
    QTest::mouseClick(pane, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(pane->IsPaneSelected());
    EXPECT_FALSE(view->GetPane(0)->IsPaneSelected());
    const QImage selected = pane->grab().toImage();
    for (const QPoint p : { QPoint(0, 0), QPoint(1, 1), QPoint(pane->width() - 1, pane->height() - 1),
             QPoint(0, pane->height() / 2) })
        EXPECT_EQ(selected.pixelColor(p).rgb(), qRgb(255, 20, 50)) << p.x() << "," << p.y();
    // The picture sits inside the frame.
    EXPECT_EQ(ReadFrameIndex(selected.copy(2, 2, pane->width() - 4, pane->height() - 4)), 101);

    QTest::mouseClick(pane, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(pane->IsPaneSelected());
    EXPECT_EQ(frameColour(1, 1), qRgb(255, 255, 255));
}

TEST_F(GridTest, DoubleClickCapturesThePaneAndKeepsItsSelection)
{
    std::vector<std::pair<QWidget*, int>> captured;
    SetCapturedFrameHandler([&](QWidget* owner, const QImage& image, std::int64_t f) {
        captured.emplace_back(owner, static_cast<int>(f));
        EXPECT_EQ(ReadFrameIndex(image), f);
    });
    Open(1000, 300);
    view->SetLayout(TRUE, 9, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    CMultiPlayView* pane = view->GetPane(5);
    Shown(pane->GetPlayer());
    const QPoint middle = pane->rect().center();

    QTest::mouseClick(pane, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(pane->IsPaneSelected());
    // A double click arrives as a press, a release and the double click itself.
    QTest::mousePress(pane, Qt::LeftButton, {}, middle);
    QTest::mouseRelease(pane, Qt::LeftButton, {}, middle);
    QTest::mouseDClick(pane, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(pane->IsPaneSelected());
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].first, pane);
    EXPECT_EQ(captured[0].second, 305);
    EXPECT_EQ(pane->GetPlayState(), PlayViewPaused); // the grid was paused first

    // The video view's menu on a pane is that pane's, and captures that pane.
    platform::PopupMenuInterceptor menus;
    captured.clear();
    CMultiPlayView* other = view->GetPane(7);
    Shown(other->GetPlayer());
    QTest::mouseClick(other, Qt::RightButton, {}, other->rect().center());
    ASSERT_EQ(menus.Count(), 1);
    EXPECT_EQ(menus.Last().owner, other);
    EXPECT_EQ(menus.Last().title, QStringLiteral("MEDIA MENU"));
    EXPECT_FALSE(other->IsPaneSelected()); // the right button selects nothing
    EXPECT_TRUE(other->OnCmdMsg(ID_VIEW_ORIGINAL_IMAGE, nullptr));
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].first, other);
    EXPECT_EQ(captured[0].second, 307);
    SetCapturedFrameHandler(nullptr);
}

TEST_F(GridTest, PanesDecodeSilently)
{
    Open(200, 50);
    ASSERT_TRUE(view->GetPlayer()->HasAudio());
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(view->GetPane(i)->GetPlayer()->HasAudio()) << i;
    view->SetLayout(FALSE, 1, FALSE);
    EXPECT_TRUE(view->GetPlayer()->HasAudio());
}

TEST_F(GridTest, DoubleClickOpensTheViewerOnThePanesFrame)
{
    Open(1000, 40);
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    CMultiPlayView* pane = view->GetPane(2);
    ASSERT_EQ(Shown(pane->GetPlayer()), 42);
    // The viewer runs modally: it is looked at and closed from inside its own loop.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* viewer = qobject_cast<CImageViewer*>(w);
            if (!viewer || !viewer->IsModalRunning())
                continue;
            seen = true;
            EXPECT_EQ(viewer->GetFrameNumber(), 42);
            ASSERT_NE(viewer->GetImage(), nullptr);
            EXPECT_EQ(viewer->GetImage()->size(), QSize(320, 240));
            EXPECT_EQ(ReadFrameIndex(*viewer->GetImage()), 42);
            EXPECT_EQ(viewer->GetClientRect().size(), QSize(332, 252));
            viewer->OnCloseViewer();
        }
    });
    QTest::mouseDClick(pane, Qt::LeftButton, {}, pane->rect().center());
    EXPECT_TRUE(seen);
}

TEST_F(GridTest, TransportButtonsAreOffWhileTheGridShows)
{
    auto* bar = new CPlayControlView(&frame.document, &frame);
    bar->setGeometry(0, 480, 640, 50);
    bar->OnInitialUpdate();
    frame.playControlView = bar;
    Open(100, 10);
    for (const int count : { 4, 25 }) {
        view->SetLayout(TRUE, count, FALSE);
        ASSERT_TRUE(quorvel_test::WaitForPanes(view));
        for (UINT id : { IDC_PLAY, IDC_PAUSE, IDC_REVERSE_PLAY })
            EXPECT_FALSE(bar->GetButton(id)->isEnabled()) << id << " with " << count;
        EXPECT_TRUE(bar->GetButton(IDC_GO_END)->isEnabled());
    }
    view->SetLayout(FALSE, 1, FALSE);
    for (UINT id : { IDC_PLAY, IDC_PAUSE, IDC_REVERSE_PLAY })
        EXPECT_TRUE(bar->GetButton(id)->isEnabled()) << id;
}

// Each pane keeps its frames at the size of its picture, not the video's, and a resize of the
// grid brings the next frames to the new size.
TEST_F(GridTest, PanesKeepFramesOfTheirCellSize)
{
    VideoSpec spec = Recording(100);
    spec.width = 1280;
    spec.height = 720;
    frame.document.SetCurrentPath(TestVideo(spec));
    frame.document.SetCurrentIndex(0);
    ASSERT_EQ(view->OpenCurrent(), S_OK);
    view->SetLayout(TRUE, 25, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    ASSERT_EQ(view->GetPaneCount(), 25);
    for (const int i : { 0, 12, 24 }) {
        CMultiPlayView* pane = view->GetPane(i);
        ASSERT_EQ(Shown(pane->GetPlayer()), i);
        QSize kept;
        ASSERT_EQ(pane->GetPlayer()->GetWindowlessControl()->GetNativeVideoSize(&kept), S_OK);
        const QSize picture = pane->rect().adjusted(2, 2, -2, -2).size();
        EXPECT_EQ(kept, QSize(picture.width() & ~1, picture.height() & ~1)) << i;
    }
    view->setGeometry(0, 0, 320, 240);
    MoveFromOutside(50);
    CMultiPlayView* pane = view->GetPane(0);
    ASSERT_EQ(Shown(pane->GetPlayer()), 50);
    QSize kept;
    ASSERT_EQ(pane->GetPlayer()->GetWindowlessControl()->GetNativeVideoSize(&kept), S_OK);
    const QSize picture = pane->rect().adjusted(2, 2, -2, -2).size();
    EXPECT_EQ(kept, QSize(picture.width() & ~1, picture.height() & ~1));
}

// While the grid shows, the single view's player holds no graph; back in the single layout it
// shows pane 0's frame, paused.
TEST_F(GridTest, SingleViewsPlayerRestsBehindTheGrid)
{
    Open(200, 60);
    CGraphPlayer* single = view->GetPlayer();
    ASSERT_EQ(Shown(single), 60);
    view->SetLayout(TRUE, 9, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    EXPECT_TRUE(single->IsSuspended());
    EXPECT_FALSE(single->HasWindowlessControl());
    EXPECT_EQ(single->GetFrameCount(), 200);
    EXPECT_EQ(PaneFrames(), Run(60, 9));
    view->SetLayout(TRUE, 4, FALSE); // grid to grid: still resting
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    EXPECT_TRUE(single->IsSuspended());
    MoveFromOutside(120);
    view->SetLayout(FALSE, 1, FALSE);
    // Back in the single layout, its player opens again off this thread.
    ASSERT_TRUE(quorvel_test::WaitForSingleView(view));
    single = view->GetPlayer();
    EXPECT_FALSE(single->IsSuspended());
    EXPECT_EQ(single->GetState(), PlayerPaused);
    EXPECT_EQ(view->GetPlayState(), PlayViewPaused);
    EXPECT_EQ(Shown(single), 120);
}

// Leaving a grid for the single view opens nothing on this thread: its player opens again on a
// worker (held here at the file gate) while the grid's last picture stays on show, and comes back
// at the position of the moment, paused; the view then shows its own picture. A recording cut
// short meanwhile does not come back: nothing is open then, and the user is not told again.
TEST_F(GridTest, TheSingleViewComesBackFromAGridOffThisThread)
{
    for (const bool cut : { false, true }) {
        SCOPED_TRACE(cut ? "cut short under the grid" : "the same recording");
        QTemporaryDir folder;
        const QString copy = OpenCopy(folder, 1000, 60);
        view->SetLayout(TRUE, 9, FALSE);
        ASSERT_TRUE(quorvel_test::WaitForPanes(view));
        MoveFromOutside(120);
        ASSERT_EQ(PaneFrames(), Run(120, 9));
        const QImage gridPicture = view->grab().toImage();
        if (cut) {
            ASSERT_TRUE(QFile::resize(copy, 2048));
        }

        platform::MessageBoxInterceptor boxes;
        quorvel_test::FileGate gate;
        gate.HoldBuilds();
        gate.Reach(true);
        view->SetLayout(FALSE, 1, FALSE);
        // Back before the single view's pipeline is even built.
        ASSERT_TRUE(gate.WaitForBuilds(1));
        EXPECT_EQ(gate.BuildsOf(copy), 1);
        EXPECT_TRUE(view->SingleViewOpening());
        EXPECT_FALSE(view->IsMultiView());
        EXPECT_EQ(view->GetPlayState(), PlayViewPaused);
        EXPECT_EQ(frame.document.GetCurrentFrame(), 120);
        std::int64_t frameNow = -1;
        EXPECT_EQ(view->GetCurrentFrame(IMediaPlayView::kSingleView, &frameNow), S_OK);
        EXPECT_EQ(frameNow, 120);
        QTest::qWait(0); // the panes go
        EXPECT_TRUE(view->findChildren<CMultiPlayView*>().isEmpty());
        EXPECT_EQ(view->grab().toImage().convertToFormat(gridPicture.format()), gridPicture);

        MoveFromOutside(150); // another view moves the position meanwhile
        gate.LetBuildsThrough(1);
        ASSERT_TRUE(quorvel_test::WaitForSingleView(view));
        EXPECT_EQ(gate.TimedOut(), 0);
        EXPECT_EQ(gate.BuildsOf(copy), 1);
        EXPECT_EQ(boxes.Count(), 0);
        if (cut) {
            EXPECT_EQ(view->GetPlayState(), PlayViewClosed);
            EXPECT_EQ(view->GetPlayer()->GetState(), PlayerClosed);
        } else {
            EXPECT_EQ(view->GetPlayState(), PlayViewPaused);
            EXPECT_EQ(view->GetPlayer()->GetState(), PlayerPaused);
            EXPECT_EQ(Shown(view->GetPlayer()), 150);
            EXPECT_EQ(frame.document.GetCurrentFrame(), 150);
        }
        // Its own picture (or the placeholder) now, not the grid's.
        EXPECT_NE(view->grab().toImage().convertToFormat(gridPicture.format()), gridPicture);
    }
}

// A layout command given while the single view still opens again after a grid: the open under
// way is given up and the new layout starts where it should, the single layout again at frame 0
// (opened again off this thread), a grid at the single view's position.
TEST_F(GridTest, ALayoutCommandWhileTheSingleViewOpensAgain)
{
    for (const int panes : { 1, 4 }) {
        SCOPED_TRACE(panes);
        Open(1000, 100);
        view->SetLayout(TRUE, 9, FALSE);
        ASSERT_TRUE(quorvel_test::WaitForPanes(view));
        MoveFromOutside(120);
        {
            quorvel_test::FileGate gate;
            gate.HoldBuilds();
            gate.Reach(true);
            view->SetLayout(FALSE, 1, FALSE);
            ASSERT_TRUE(gate.WaitForBuilds(1));
            gate.Reach(false);
            view->SetLayout(panes > 1 ? TRUE : FALSE, panes, FALSE);
            gate.LetBuildsThrough(1);
        }
        if (panes == 1) {
            ASSERT_TRUE(quorvel_test::WaitForSingleView(view));
            EXPECT_EQ(Shown(view->GetPlayer()), 0);
            EXPECT_EQ(frame.document.GetCurrentFrame(), 0);
            EXPECT_EQ(view->GetPlayState(), PlayViewPaused);
        } else {
            ASSERT_TRUE(quorvel_test::WaitForPanes(view));
            EXPECT_EQ(PaneFrames(), Run(120, 4));
            EXPECT_TRUE(view->GetPlayer()->IsSuspended());
        }
        ASSERT_TRUE(quorvel_test::WaitForWorkers());
        view->SetLayout(FALSE, 1, FALSE);
        ASSERT_TRUE(quorvel_test::WaitForSingleView(view));
    }
}

// Another recording opened while a grid shows (the list's open), or the media closed, goes
// straight there: the recording the grid showed is not opened again on the way. A single view
// still opening after a grid is given up for the new recording, whose player it never replaces.
TEST_F(GridTest, AnotherRecordingFromAGridOpensOnlyTheNewOne)
{
    enum class Then { OpenOther, Close, OpenOtherWhileTheSingleViewOpens };
    for (const Then then : { Then::OpenOther, Then::Close, Then::OpenOtherWhileTheSingleViewOpens }) {
        SCOPED_TRACE(static_cast<int>(then));
        const QString first = TestVideo(Recording(1000));
        const QString other = TestVideo(Recording(300));
        Open(1000, 100);
        view->SetLayout(TRUE, 4, FALSE);
        ASSERT_TRUE(quorvel_test::WaitForPanes(view));
        quorvel_test::FileGate gate;
        switch (then) {
        case Then::OpenOther:
            frame.document.SetCurrentPath(other);
            ASSERT_EQ(view->OpenCurrent(), S_OK);
            EXPECT_EQ(gate.BuildsOf(first), 0);
            EXPECT_EQ(gate.BuildsOf(other), 1);
            break;
        case Then::Close:
            view->CloseMedia(FALSE);
            EXPECT_EQ(gate.BuildsOf(first), 0);
            EXPECT_EQ(view->GetPlayState(), PlayViewClosed);
            EXPECT_EQ(view->GetPlayer()->GetState(), PlayerClosed);
            break;
        case Then::OpenOtherWhileTheSingleViewOpens:
            gate.HoldBuilds();
            gate.Reach(true);
            view->SetLayout(FALSE, 1, FALSE);
            ASSERT_TRUE(gate.WaitForBuilds(1));
            gate.Reach(false);
            frame.document.SetCurrentPath(other);
            ASSERT_EQ(view->OpenCurrent(), S_OK);
            EXPECT_FALSE(view->SingleViewOpening());
            gate.LetBuildsThrough(1);
            ASSERT_TRUE(quorvel_test::WaitForWorkers());
            EXPECT_EQ(gate.BuildsOf(first), 1);
            break;
        }
        EXPECT_FALSE(view->IsMultiView());
        if (then != Then::Close) {
            EXPECT_EQ(view->GetPlayer()->GetFrameCount(), 300);
            EXPECT_EQ(Shown(view->GetPlayer()), 0);
            EXPECT_EQ(frame.document.GetFrameCount(), 300);
            EXPECT_EQ(view->GetPlayState(), PlayViewPaused);
        }
    }
}

// The single view's graph goes to the teardown owner whenever the view lets it go (a recording
// opened, closing, the view itself going at the program's end): nothing waits for a pipeline whose
// streaming thread is caught in its file.
TEST_F(GridTest, TheSingleViewsGraphGoesWithoutAWait)
{
    for (const Leave leave : { Leave::Reopen, Leave::Close, Leave::Destroy }) {
        SCOPED_TRACE(static_cast<int>(leave));
        ASSERT_TRUE(WorkerThreads::Instance().JoinAll(std::chrono::seconds(30)));
        EnsureView();
        // Shorter than the wait a release of the single view's graph used to allow itself: a read
        // that ends by this bound was waited for.
        quorvel_test::FileGate gate(std::chrono::milliseconds(2900));
        gate.Reach(true);
        VideoSpec spec = Recording(1000);
        spec.audio = false; // the seek below then returns before the streaming thread reads on
        frame.document.SetCurrentPath(TestVideo(spec));
        frame.document.SetCurrentIndex(0);
        ASSERT_EQ(view->OpenCurrent(), S_OK);
        gate.Reach(false);
        ASSERT_EQ(Shown(view->GetPlayer()), 0);
        gate.Close(static_cast<guint64>(QFileInfo(frame.document.GetCurrentPath()).size() / 2));
        MoveFromOutside(800);
        ASSERT_TRUE(gate.WaitForReads(1));
        LeaveBy(leave);
        // Back while the old pipeline is still caught.
        EXPECT_EQ(gate.ReadsWaiting(), 1);
        EXPECT_EQ(gate.TimedOut(), 0);
        EXPECT_GE(WorkerThreads::Instance().Running(), 1);
        gate.Open();
        EXPECT_TRUE(WorkerThreads::Instance().JoinAll(std::chrono::seconds(30)));
        if (leave == Leave::Reopen) {
            EXPECT_EQ(Shown(view->GetPlayer()), 0);
        }
    }
}

// What happens to a grid whose panes are still opening: the position moved by another view and a
// resize are caught up with once they arrive; a grid replaced, left or closed meanwhile leaves no
// pane behind, and the panes of the new layout are right.
TEST_F(GridTest, PanesOpeningCatchUpWithThePositionAndTheSize)
{
    Open(1000, 100);
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_EQ(view->OpeningPaneCount(), 4);
    MoveFromOutside(300);
    view->setGeometry(0, 0, 400, 300);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    EXPECT_EQ(PaneFrames(), Run(300, 4));
    EXPECT_EQ(frame.document.GetCurrentFrame(), 300);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view->GetPane(i)->geometry(), CMultiPlayView::CellRect(QSize(400, 300), 2, i)) << i;
        EXPECT_TRUE(view->GetPane(i)->isVisible()) << i;
    }
}

TEST_F(GridTest, GridChangedOrClosedWhilePanesOpen)
{
    enum class Then { OtherGrid, Single, Close, Reopen };
    for (const Then then : { Then::OtherGrid, Then::Single, Then::Close, Then::Reopen }) {
        SCOPED_TRACE(static_cast<int>(then));
        Open(1000, 100);
        view->SetLayout(TRUE, 25, TRUE);
        ASSERT_EQ(view->OpeningPaneCount(), 25);
        int panesLeft = 0;
        switch (then) {
        case Then::OtherGrid:
            view->SetLayout(TRUE, 9, TRUE);
            panesLeft = 9;
            break;
        case Then::Single: // without a popup of its own: the grid's goes as well
            view->SetLayout(FALSE, 1, FALSE);
            EXPECT_FALSE(frame.recording.isVisible());
            break;
        case Then::Close:
            view->CloseMedia(TRUE);
            break;
        case Then::Reopen: // the list opens a recording: back to the single layout first
            ASSERT_EQ(view->OpenCurrent(), S_OK);
            break;
        }
        ASSERT_TRUE(quorvel_test::WaitForPanes(view));
        // The panes given up go once their workers are done with them.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return view->findChildren<CMultiPlayView*>().size() == static_cast<qsizetype>(panesLeft); },
            30000));
        EXPECT_FALSE(frame.recording.isVisible());
        switch (then) {
        case Then::OtherGrid:
            EXPECT_EQ(PaneFrames(), Run(100, 9));
            EXPECT_EQ(frame.document.GetCurrentFrame(), 100);
            view->SetLayout(FALSE, 1, FALSE);
            break;
        case Then::Single:
            ASSERT_TRUE(quorvel_test::WaitForSingleView(view));
            EXPECT_EQ(Shown(view->GetPlayer()), 100);
            EXPECT_EQ(frame.document.GetCurrentFrame(), 100);
            break;
        case Then::Close:
            EXPECT_EQ(view->GetPlayState(), PlayViewClosed);
            break;
        case Then::Reopen:
            EXPECT_EQ(Shown(view->GetPlayer()), 0);
            EXPECT_EQ(view->GetPlayState(), PlayViewPaused);
            break;
        }
        EXPECT_EQ(frame.document.GetFrameCount(), 1000);
    }
}

// A video view destroyed while its panes open (the window closing) goes at once, without waiting
// for their workers, whose files here cannot be read meanwhile; what the workers hand back later
// finds no pane, and their players are let go without harm.
TEST_F(GridTest, ViewDestroyedWhilePanesOpen)
{
    Open(1000, 100);
    WaitLimit limit(60000); // the workers' own waits do not end meanwhile
    quorvel_test::FileGate gate;
    gate.Close();
    gate.Reach(true);
    view->SetLayout(TRUE, 25, FALSE);
    ASSERT_EQ(view->OpeningPaneCount(), 25);
    ASSERT_TRUE(gate.WaitForReads(25));
    frame.mediaPlayView = nullptr;
    delete view;
    view = nullptr;
    // Back while every file was still held: nothing waited for the workers.
    EXPECT_EQ(gate.TimedOut(), 0);
    EXPECT_GT(WorkerThreads::Instance().Running(), 0);
    gate.Open();
    // What the workers hand back meanwhile finds nobody; the players they opened go on this
    // thread, their pipelines to the teardown owner.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            QCoreApplication::sendPostedEvents();
            return WorkerThreads::Instance().Running() == 0;
        },
        60000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(WorkerThreads::Instance().JoinAll(std::chrono::seconds(30)));
}

// Leaving a grid in any way hands its panes' pipelines to the teardown owner at once: panes whose
// streaming threads hang in their file hold no layout change, and the new layout is there while
// the old one still winds down.
TEST_F(GridTest, LeavingTheGridDoesNotWaitForPipelinesThatHang)
{
    for (const Leave leave :
        { Leave::OtherGrid, Leave::Single, Leave::Close, Leave::Reopen, Leave::Destroy }) {
        SCOPED_TRACE(static_cast<int>(leave));
        ASSERT_TRUE(WorkerThreads::Instance().JoinAll(std::chrono::seconds(30)));
        EnsureView();
        // Without sound: the seek that moves the panes then reaches each demuxer once, and returns
        // before the streaming thread goes on to read.
        VideoSpec spec = Recording(1000);
        spec.audio = false;
        frame.document.SetCurrentPath(TestVideo(spec));
        frame.document.SetCurrentIndex(0);
        ASSERT_EQ(view->OpenCurrent(), S_OK);
        MoveFromOutside(100);
        const qint64 fileSize = QFileInfo(frame.document.GetCurrentPath()).size();
        // Far longer than leaving a grid takes, far shorter than waiting for four pipelines that
        // hang: a hang that ends by this bound was waited for.
        quorvel_test::FileGate gate(std::chrono::seconds(8));
        gate.Reach(true);
        view->SetLayout(TRUE, 4, FALSE);
        ASSERT_TRUE(quorvel_test::WaitForPanes(view));
        gate.Reach(false);
        ASSERT_EQ(PaneFrames(), Run(100, 4));
        // Every pane's streaming thread gets caught reading the second half of its file.
        gate.Close(static_cast<guint64>(fileSize / 2));
        MoveFromOutside(800);
        ASSERT_TRUE(gate.WaitForReads(4));
        LeaveBy(leave);
        // Back while the old pipelines still hang: none was waited for. (Looked at here: checking
        // the new layout's pictures below may take longer than the gate's bound under the
        // sanitizers.)
        EXPECT_EQ(gate.ReadsWaiting(), 4);
        EXPECT_EQ(gate.TimedOut(), 0);
        EXPECT_GE(WorkerThreads::Instance().Running(), 4);
        switch (leave) {
        case Leave::OtherGrid:
            ASSERT_TRUE(quorvel_test::WaitForPanes(view));
            EXPECT_EQ(PaneFrames(), Run(800, 9));
            break;
        case Leave::Single:
            ASSERT_TRUE(quorvel_test::WaitForSingleView(view));
            EXPECT_EQ(Shown(view->GetPlayer()), 800);
            break;
        case Leave::Close:
            EXPECT_EQ(view->GetPlayState(), PlayViewClosed);
            break;
        case Leave::Reopen:
            EXPECT_EQ(Shown(view->GetPlayer()), 0);
            break;
        case Leave::Destroy:
            break;
        }
        gate.Open();
        EXPECT_TRUE(WorkerThreads::Instance().JoinAll(std::chrono::seconds(30)));
        if (view) {
            view->SetLayout(FALSE, 1, FALSE);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return view->findChildren<CMultiPlayView*>().isEmpty(); }, 10000));
        }
    }
}

// Panes whose recording was deleted while they opened, or cut short before, do not open: the user
// is told once, with the box the list shows for a recording that does not play, after the panes
// that did open are there; a step of the grid then goes on at once and stops at the failed panes.
TEST_F(GridTest, PanesThatCannotOpenAreToldOnceAfterTheOthers)
{
    struct Case {
        const char* what;
        int openFirst; // panes that open before the recording goes
    } cases[] = { { "deleted while the panes open", 2 }, { "cut short before the grid", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString copy = OpenCopy(folder, 1000, 100);

        platform::MessageBoxInterceptor boxes;
        int openingWhenTold = -1;
        int openWhenTold = -1;
        boxes.SetOnShow([&](const platform::MessageBoxRecord&) {
            openingWhenTold = view->OpeningPaneCount();
            openWhenTold = 0;
            for (int i = 0; i < view->GetPaneCount(); ++i)
                openWhenTold += view->GetPane(i)->GetPlayer()->GetState() != PlayerClosed ? 1 : 0;
        });
        quorvel_test::FileGate gate;
        if (c.openFirst > 0) {
            gate.HoldBuilds();
            gate.Reach(true);
        } else {
            ASSERT_TRUE(QFile::resize(copy, 2048));
        }
        view->SetLayout(TRUE, 4, FALSE);
        if (c.openFirst > 0) {
            ASSERT_TRUE(gate.WaitForBuilds(4));
            gate.LetBuildsThrough(c.openFirst);
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->OpeningPaneCount() == 4 - c.openFirst; }, 30000));
            ASSERT_TRUE(QFile::remove(copy));
            gate.LetBuildsThrough(4 - c.openFirst);
        }
        ASSERT_TRUE(quorvel_test::WaitForPanes(view));
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.Count() > 0; }, 10000));
        QTest::qWait(0);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().text, QStringLiteral(u"재생할 수 없는 형식의 미디어 입니다."));
        EXPECT_EQ(boxes.Last().caption, platform::AppMessageCaption());
        EXPECT_EQ(boxes.Last().icon, platform::MessageIcon::Information);
        EXPECT_EQ(openingWhenTold, 0);
        EXPECT_EQ(openWhenTold, c.openFirst);
        EXPECT_EQ(gate.TimedOut(), 0);

        // The step goes at once (it waits for no pane) and the failed panes stop grid play.
        EXPECT_NE(view->StartPlayback(), CMediaPlayView::kStepPending);
        EXPECT_FALSE(view->IsTimerRunning());
        EXPECT_EQ(boxes.Count(), 1);
        view->SetLayout(FALSE, 1, FALSE);
    }
}

namespace
{

// A video renderer that tells on which thread it goes.
struct RendererEnds {
    std::atomic<int> made { 0 };
    std::atomic<int> endedOnInterfaceThread { 0 };
    std::atomic<int> endedElsewhere { 0 };
};

class TellingRenderer : public platform::media::VideoRenderer
{
public:
    explicit TellingRenderer(std::shared_ptr<RendererEnds> ends)
        : m_ends(std::move(ends))
    {
        ++m_ends->made;
    }
    ~TellingRenderer() override
    {
        ++(QThread::currentThread() == qApp->thread() ? m_ends->endedOnInterfaceThread
                                                      : m_ends->endedElsewhere);
    }

private:
    std::shared_ptr<RendererEnds> m_ends;
};

} // namespace

// A pane whose open fails once its graph is built (a recording whose index lists frames it does
// not hold: its streams are known and its renderer made, and then it ends before its first
// picture) hands its player back from the worker: the renderer, whose notifications run on the
// user-interface thread, goes on that thread too.
TEST_F(GridTest, PanesThatFailOnceTheirGraphIsBuiltLetItGoOnTheInterfaceThread)
{
    VideoSpec spec = Recording(10);
    spec.audio = false;
    spec.container = QStringLiteral("mp4");
    spec.truncate = 1; // the index in front of the frames, nothing cut
    const QByteArray good = testfiles::ReadAllOrEmpty(TestVideo(spec));
    const qsizetype frames = good.indexOf("mdat");
    ASSERT_GT(frames, good.indexOf("moov"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("header-only.mp4"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(good.left(frames + 4)), frames + 4);
    }
    auto ends = std::make_shared<RendererEnds>();
    auto& registry = platform::media::ClassRegistry::Instance();
    registry.Register(platform::media::CLSID_VideoMixingRenderer,
        [ends] { return std::make_shared<TellingRenderer>(ends); });
    struct Restore {
        ~Restore()
        {
            platform::media::ClassRegistry::Instance().Register(platform::media::CLSID_VideoMixingRenderer,
                [] { return std::make_shared<platform::media::VideoRenderer>(); });
        }
    } restore;

    platform::MessageBoxInterceptor boxes;
    frame.document.SetCurrentPath(path);
    frame.document.SetCurrentIndex(0);
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    ASSERT_TRUE(WorkerThreads::Instance().JoinAll(std::chrono::seconds(30)));
    QTest::qWait(0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->GetPane(i)->GetPlayer()->GetState(), PlayerClosed) << i;
    EXPECT_EQ(ends->made, 4);
    EXPECT_EQ(ends->endedOnInterfaceThread, 4);
    EXPECT_EQ(ends->endedElsewhere, 0);
    EXPECT_EQ(boxes.Count(), 1);
}

// A pane's worker reads no setting (at the program's end the settings may be gone while it still
// runs): it works with what the user-interface thread read when the grid was built, whatever the
// setting says by the time the worker gets to it.
TEST_F(GridTest, PaneWorkersUseTheSettingsReadBeforeTheyStarted)
{
    Open(1000, 100);
    WaitLimit generous(60000);
    quorvel_test::FileGate gate;
    gate.HoldBuilds();
    gate.Reach(true);
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(gate.WaitForBuilds(4));
    {
        WaitLimit tiny(1);
        gate.LetBuildsThrough(4);
        ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    }
    gate.Reach(false);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(view->GetPane(i)->GetPlayer()->GetState(), PlayerClosed) << i;
    EXPECT_EQ(PaneFrames(), Run(100, 4));
    EXPECT_EQ(gate.TimedOut(), 0);
}

// On a machine so slow that opening a pane takes longer than the wait limit, the panes still open
// while their files are read: a pipeline that moves is not given up. The limit leaves room for
// what a busy machine under the sanitizers does between two reads (decoder start-up, the first
// pictures), while the reads alone make each open outlast it.
TEST_F(GridTest, PanesOpeningSlowlyAreNotGivenUp)
{
    Open(1000, 100);
    platform::MessageBoxInterceptor boxes;
    constexpr int kLimitMs = 1000;
    WaitLimit limit(kLimitMs);
    quorvel_test::FileGate gate;
    gate.SetDelay(std::chrono::milliseconds(200));
    gate.Reach(true);
    QElapsedTimer opening;
    opening.start();
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view, 120000));
    EXPECT_GT(opening.elapsed(), kLimitMs) << "the panes opened within the limit: nothing was shown";
    gate.Reach(false);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(view->GetPane(i)->GetPlayer()->GetState(), PlayerClosed) << i;
    EXPECT_EQ(PaneFrames(), Run(100, 4));
    QTest::qWait(0);
    EXPECT_EQ(boxes.Count(), 0);
}

namespace
{

// Counts the full-size decodes of the panes' frames and lets them run only once `together` of
// them are under way at the same time (bounded), to show that they run side by side.
struct CountingGrabber {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int together = 1;
    int mostAtOnce = 0;
    int running = 0;
    bool onMainThread = false;

    QImage Grab(const QString& path, long long time)
    {
        {
            std::unique_lock lock(mutex);
            ++started;
            ++running;
            mostAtOnce = std::max(mostAtOnce, running);
            onMainThread = onMainThread || QThread::currentThread() == qApp->thread();
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return running >= together; });
        }
        platform::media::FrameGrabOptions options;
        options.size = QSize();
        QImage image = platform::media::GrabFrameAt(path, time, options);
        std::lock_guard lock(mutex);
        --running;
        return image;
    }
};

} // namespace

TEST_F(GridTest, ReportPicturesAreDecodedInParallelOncePerPaneAndPosition)
{
    CountingGrabber grabber;
    grabber.together = 3;
    CMultiPlayView::SetOriginalGrabber(
        [&grabber](const QString& path, long long time) { return grabber.Grab(path, time); });
    struct Restore {
        ~Restore() { CMultiPlayView::SetOriginalGrabber(nullptr); }
    } restore;

    Open(1000, 100);
    view->SetLayout(TRUE, 9, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    const std::vector<int> wanted { 0, 4, 8 };
    auto prepare = [&] {
        bool ready = false;
        view->PrepareImages(wanted, [&ready] { ready = true; });
        return QTest::qWaitFor([&] { return ready; }, 30000);
    };
    ASSERT_TRUE(prepare());
    EXPECT_EQ(grabber.started, 3);
    EXPECT_EQ(grabber.mostAtOnce, 3);
    EXPECT_FALSE(grabber.onMainThread);
    // The pictures are the panes' frames at the video's own size; reading them decodes nothing.
    for (int round = 0; round < 3; ++round) {
        for (int pane : wanted) {
            QImage image;
            ASSERT_EQ(view->GetCurrentImage(pane, &image), S_OK);
            EXPECT_EQ(image.size(), QSize(320, 240));
            EXPECT_EQ(ReadFrameIndex(image), 100 + pane);
        }
    }
    // Prepared again at the same position: nothing to decode, ready at once.
    bool readyAtOnce = false;
    view->PrepareImages(wanted, [&readyAtOnce] { readyAtOnce = true; });
    EXPECT_TRUE(readyAtOnce);
    EXPECT_EQ(grabber.started, 3);

    // A new position wants new pictures: the old ones are not given for it.
    MoveFromOutside(500);
    ASSERT_EQ(Shown(view->GetPane(4)->GetPlayer()), 504);
    ASSERT_TRUE(prepare());
    EXPECT_EQ(grabber.started, 6);
    QImage image;
    ASSERT_EQ(view->GetCurrentImage(4, &image), S_OK);
    EXPECT_EQ(ReadFrameIndex(image), 504);
    EXPECT_EQ(grabber.started, 6);
}

// The report waiting for a pane's picture is not left waiting when the grid goes meanwhile; the
// decode's late answer finds nobody.
TEST_F(GridTest, WaitForAPictureEndsWhenItsPaneGoes)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    bool returned = false;
    CMultiPlayView::SetOriginalGrabber([&](const QString&, long long) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        returned = true;
        return QImage(320, 240, QImage::Format_RGB32);
    });
    struct Restore {
        ~Restore() { CMultiPlayView::SetOriginalGrabber(nullptr); }
    } restore;

    Open(1000, 100);
    view->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(view));
    bool ready = false;
    view->PrepareImages({ 1 }, [&ready] { ready = true; });
    EXPECT_FALSE(ready);
    view->SetLayout(FALSE, 1, FALSE);
    EXPECT_TRUE(ready);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(mutex);
            return returned;
        },
        30000));
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(quorvel_test::WaitForSingleView(view));
    EXPECT_EQ(Shown(view->GetPlayer()), 100);
}
