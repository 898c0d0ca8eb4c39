/*
 * Builds the main frame against a test skin and one shared document. It checks the fixed window
 * size, the six views laid out by three locked splitters, view lookup by splitter and row, and the
 * document binding. It also checks the hidden progress popup and what happens when a view cannot
 * be created. MakeFrame creates a frame, optionally with altered view factories, and stores
 * LoadFrame's result in created. ShownFrame then runs the initial update and waits until the
 * window is exposed, so most tests begin from a visible 1024 x 768 frame.
 */
#include "shell/MainFrame.h"
#include "testing/TestSkin.h"

#include "catalogue/QuorvelDoc.h"
#include "playback/MediaPlayView.h"
#include "playback/PlayControlView.h"
#include "views/AccelSensorGraphView.h"
#include "views/ContentListView.h"
#include "views/MapView.h"
#include "views/PrintView.h"

#include <QTest>

#include <gtest/gtest.h>

namespace
{

// Makes OnSize public here so a test can send a size notification, such as a minimise, without a
// real window-manager event.
class TestFrame : public CMainFrame
{
public:
    using CMainFrame::OnSize;
};

class MainFrameTest : public ::testing::Test
{
protected:
    testskin::Skin skin;
    // One document per test. Every frame made in a test attaches its views to it, so the failure
    // test can check at the end that no views remain.
    CQuorvelDoc doc;

    // Factories are changed on a copy of DefaultViews only when change is given; otherwise the
    // frame keeps the factories it starts with. LoadFrame's result goes to created instead of
    // being returned, so callers read created after the call.
    std::unique_ptr<TestFrame> MakeFrame(std::function<void(CMainFrame::ViewFactories&)> change = {})
    {
        auto frame = std::make_unique<TestFrame>();
        if (change) {
            auto f = CMainFrame::DefaultViews();
            change(f);
            frame->SetViewFactories(f);
        }
        platform::CreateContext context;
        context.m_pCurrentDoc = &doc;
        context.m_pCurrentFrame = frame.get();
        created = frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, &context);
        return frame;
    }

    // InitialUpdateFrame runs before ShowWindow, and the wait for exposure means later size and
    // geometry checks see a laid-out, mapped window.
    std::unique_ptr<TestFrame> ShownFrame()
    {
        auto frame = MakeFrame();
        EXPECT_TRUE(created);
        frame->InitialUpdateFrame(&doc);
        frame->ShowWindow(SW_SHOW);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return frame;
    }

    // Overwritten by every MakeFrame, so inside a loop it reflects only the latest frame.
    BOOL created = FALSE;
};

// A view's rectangle in the frame's client coordinates.
QRect InClient(CMainFrame& frame, QWidget* view)
{
    // Maps the view's top-left corner into the client widget, so the rectangles do not depend on
    // the skin's caption and edges.
    return QRect(view->mapTo(frame.Client(), QPoint(0, 0)), view->size());
}

} // namespace

TEST_F(MainFrameTest, OpensAt1024x768WhichIsAlsoItsMinimum)
{
    auto frame = ShownFrame();
    EXPECT_EQ(frame->size(), QSize(1024, 768));
    EXPECT_EQ(frame->minimumSize(), QSize(1024, 768));
    frame->resize(800, 600);
    EXPECT_EQ(frame->size(), QSize(1024, 768)) << "cannot be made smaller";
    // The overlapped style, less the system menu that every skinned window drops.
    EXPECT_EQ(frame->GetStyle() & ~WS_VISIBLE, DWORD(WS_OVERLAPPEDWINDOW & ~WS_SYSMENU));
}

struct LayoutCase {
    QSize window;
    QRect list, map, print, video, controlBar, graph;
};

TEST_F(MainFrameTest, ViewsTakeTheirRectanglesAtEverySize)
{
    auto frame = ShownFrame();
    // Client area = window less the skin's edges (8 left, right and bottom) and caption (30).
    ASSERT_EQ(frame->GetClientRect().size(), QSize(1008, 730));
    // Trace of the first case: the left column is 369 wide at x 4, and the right column starts at
    // 379, taking 1008 - 379 - 4 = 625. Down the right side, 4 + 501 + 2 = 507 for the control
    // bar, 507 + 50 + 2 = 559 for the graph, and 559 + 167 = 726 leaves the 4-pixel border. At
    // 1280 x 1000 the right column widens to 881, and the list and video each gain the extra 232
    // rows. The last case shrinks back to show the layout follows in both directions.
    const LayoutCase cases[] = {
        { QSize(1024, 768), QRect(4, 4, 369, 358), QRect(4, 364, 369, 362), QRect(4, 726, 369, 0),
            QRect(379, 4, 625, 501), QRect(379, 507, 625, 50), QRect(379, 559, 625, 167) },
        { QSize(1280, 1000), QRect(4, 4, 369, 590), QRect(4, 596, 369, 362), QRect(4, 958, 369, 0),
            QRect(379, 4, 881, 733), QRect(379, 739, 881, 50), QRect(379, 791, 881, 167) },
        { QSize(1024, 768), QRect(4, 4, 369, 358), QRect(4, 364, 369, 362), QRect(4, 726, 369, 0),
            QRect(379, 4, 625, 501), QRect(379, 507, 625, 50), QRect(379, 559, 625, 167) },
    };
    for (const auto& c : cases) {
        frame->resize(c.window);
        // Lets the resize's layout pass run before any geometry is read.
        QCoreApplication::processEvents();
        ASSERT_EQ(frame->size(), c.window);
        EXPECT_EQ(InClient(*frame, frame->GetContentListView()), c.list) << c.window.width();
        EXPECT_EQ(InClient(*frame, frame->GetMapView()), c.map) << c.window.width();
        EXPECT_EQ(InClient(*frame, frame->GetPrintView()), c.print) << c.window.width();
        EXPECT_EQ(InClient(*frame, frame->GetMediaPlayView()), c.video) << c.window.width();
        EXPECT_EQ(InClient(*frame, frame->GetPlayControlView()), c.controlBar) << c.window.width();
        EXPECT_EQ(InClient(*frame, frame->GetAccelSensorGraphView()), c.graph) << c.window.width();
        EXPECT_EQ(frame->GetPrintView()->height(), 0) << "the print view is never seen";
    }
}

TEST_F(MainFrameTest, SplittersAreLockedWithGapAndBorderTwo)
{
    auto frame = ShownFrame();
    for (CMultiViewSplitter* s :
        { &frame->OuterSplitter(), &frame->LeftSplitter(), &frame->RightSplitter() }) {
        EXPECT_EQ(s->IsLocked(), 1);
        EXPECT_EQ(s->GapX(), 2);
        EXPECT_EQ(s->BorderX(), 2);
    }
    EXPECT_EQ(frame->OuterSplitter().GetRowCount(), 1);
    EXPECT_EQ(frame->OuterSplitter().GetColumnCount(), 2);
    EXPECT_EQ(frame->LeftSplitter().GetRowCount(), 3);
    EXPECT_EQ(frame->RightSplitter().GetRowCount(), 3);
    // Only the left splitter's first row and the right splitter's last row have their minimum
    // pinned to 10. The left splitter's third row, the print view, ideally takes no height.
    EXPECT_EQ(frame->LeftSplitter().RowInfo(0).minSize, 10);
    EXPECT_EQ(frame->RightSplitter().RowInfo(2).minSize, 10);
    EXPECT_EQ(frame->LeftSplitter().RowInfo(2).idealSize, 0);
}

TEST_F(MainFrameTest, ViewLookupByLeftAndRightSplitterAndId)
{
    auto frame = ShownFrame();
    // The first index picks the left (0) or right (1) splitter, and the second picks a row counted
    // from 1 at the top.
    EXPECT_EQ(frame->GetView(0, 1), frame->GetContentListView());
    EXPECT_EQ(frame->GetView(0, 2), frame->GetMapView());
    EXPECT_EQ(frame->GetView(0, 3), frame->GetPrintView());
    EXPECT_EQ(frame->GetView(1, 1), frame->GetMediaPlayView());
    EXPECT_EQ(frame->GetView(1, 2), frame->GetPlayControlView());
    EXPECT_EQ(frame->GetView(1, 3), frame->GetAccelSensorGraphView());
    for (QWidget* v : { frame->GetView(0, 1), frame->GetView(0, 2), frame->GetView(0, 3),
             frame->GetView(1, 1), frame->GetView(1, 2), frame->GetView(1, 3) })
        EXPECT_NE(v, nullptr);

    // An out-of-range value in either index, including row 0 and a third splitter, gives nullptr
    // instead of any view.
    const std::pair<int, int> invalid[]
        = { { 2, 1 }, { -1, 1 }, { 0, 0 }, { 0, 4 }, { 0, -1 }, { 1, 0 }, { 1, 4 }, { 1, -1 } };
    for (auto [splitter, id] : invalid)
        EXPECT_EQ(frame->GetView(splitter, id), nullptr) << splitter << "," << id;
}

TEST_F(MainFrameTest, ListIsActiveAndViewsShareTheDocument)
{
    auto frame = ShownFrame();
    EXPECT_EQ(frame->GetActiveView(), frame->GetContentListView());
    EXPECT_EQ(frame->GetDocument(), &doc) << "cached from the active view by the first resize";
    EXPECT_EQ(frame->GetContentListView()->GetDocument(), &doc);
    EXPECT_EQ(frame->GetAccelSensorGraphView()->GetDocument(), &doc);
    EXPECT_EQ(doc.GetViews().size(), 6);
    EXPECT_EQ(doc.GetViews().front(), frame->GetContentListView()) << "views attach in creation order";
    EXPECT_EQ(frame->IsContinuousPlay(), 0);
}

TEST_F(MainFrameTest, PopupIsCreatedHiddenWithTheFrame)
{
    auto frame = ShownFrame();
    CProgressViewer* popup = frame->GetProgressViewer();
    EXPECT_TRUE(popup->IsCreated());
    EXPECT_FALSE(popup->isVisible());
    // With no parent widget, the popup is a top-level window of its own, created alongside the
    // frame but not shown.
    EXPECT_EQ(popup->parentWidget(), nullptr);
    EXPECT_EQ(popup->pos(), QPoint(0, 0));
}

TEST_F(MainFrameTest, PrintingFreezesTheLayoutAndMinimisingChangesNothing)
{
    auto frame = ShownFrame();
    auto& right = frame->RightSplitter();
    // 731 - 230 = 501 is the video row's ideal height at the opening size, the same height as its
    // rectangle in the layout test.
    EXPECT_EQ(right.RowInfo(0).idealSize, 731 - 230);

    // While printing is set, the resize to 1200 x 900 must leave both ideal sizes at their 1024 x
    // 768 values.
    frame->GetPrintView()->SetPrinting(1);
    frame->resize(1200, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(right.RowInfo(0).idealSize, 731 - 230) << "no re-layout while a print job runs";
    // 1009 - 373 = 636 is the right column's ideal width at the opening size.
    EXPECT_EQ(frame->OuterSplitter().ColumnInfo(1).idealSize, 1009 - 373);

    frame->GetPrintView()->SetPrinting(0);
    frame->resize(1201, 901);
    QCoreApplication::processEvents();
    // After printing ends, the client height is 901 - 38 = 863, so the video gets 863 + 1 - 230 =
    // 634. The client width is 1201 - 16 = 1185, so the right column gets 1185 + 1 - 373 = 813.
    EXPECT_EQ(right.RowInfo(0).idealSize, 901 - 38 + 1 - 230);
    EXPECT_EQ(frame->OuterSplitter().ColumnInfo(1).idealSize, 1201 - 16 + 1 - 373);

    // Minimised: an empty client area leaves every size as it was.
    right.SetRowInfo(0, 77, 10);
    // A zero client size from minimising leaves the forced 77 in place. The restore that follows,
    // with the real client size, brings back 634.
    frame->OnSize(SIZE_MINIMIZED, 0, 0);
    EXPECT_EQ(right.RowInfo(0).idealSize, 77);
    frame->OnSize(SIZE_RESTORED, frame->GetClientRect().width(), frame->GetClientRect().height());
    EXPECT_EQ(right.RowInfo(0).idealSize, 901 - 38 + 1 - 230) << "restoring re-applies the sizes";
}

TEST_F(MainFrameTest, AViewThatCannotBeCreatedFailsTheFrame)
{
    // Each breaker spoils one factory of an otherwise default set: a null graph, a null list, or a
    // map that is a plain QWidget instead of the map view class.
    const std::function<void(CMainFrame::ViewFactories&)> breakers[] = {
        [](CMainFrame::ViewFactories& f) {
            f.graph = [](QWidget*, platform::CreateContext*) { return nullptr; };
        },
        [](CMainFrame::ViewFactories& f) {
            f.list = [](QWidget*, platform::CreateContext*) { return nullptr; };
        },
        // A view of the wrong class is as unusable as none.
        [](CMainFrame::ViewFactories& f) {
            f.map = [](QWidget* p, platform::CreateContext*) -> QWidget* { return new QWidget(p); };
        },
    };
    // created is overwritten on each pass. After a failed load, every lookup must come back null,
    // whether by splitter and row or by the named getters.
    for (const auto& breakIt : breakers) {
        auto frame = MakeFrame(breakIt);
        EXPECT_FALSE(created);
        EXPECT_FALSE(frame->IsLayoutReady());
        for (int id = 1; id <= 3; ++id) {
            EXPECT_EQ(frame->GetView(0, id), nullptr);
            EXPECT_EQ(frame->GetView(1, id), nullptr);
        }
        EXPECT_EQ(frame->GetContentListView(), nullptr);
        EXPECT_EQ(frame->GetAccelSensorGraphView(), nullptr);
    }
    EXPECT_TRUE(doc.GetViews().isEmpty()) << "the views made before the failure are gone";
}
