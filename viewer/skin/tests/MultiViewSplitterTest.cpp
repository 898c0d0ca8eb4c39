/*
 * Checks the splitter that holds several views per pane: the pure row and column layout rule, the
 * main window's nested layout in exact pixels, pane control ids and which view carries them, view
 * ids and failed creations, switching views within one pane, gap and border sizes, and locked bars
 * against mouse drags. MainLayout builds the arrangement the layout tests share: an outer 1 x 2
 * splitter whose cells hold a left and a right 3 x 1 splitter, each with three views. Row and
 * column sizes are set before the views are added, and RecalcLayout runs on the outer splitter
 * before the inner ones.
 */
#include "skin/MultiViewSplitter.h"

#include "platform/ControlId.h"

#include <QTest>

#include <gtest/gtest.h>

using platform::SplitterWnd;

namespace
{
// Returns a factory that builds an empty child widget named after the argument, so tests can tell
// views apart by objectName().
platform::ViewFactory Plain(const QString& name)
{
    return [name](QWidget* parent, platform::CreateContext*) {
        auto* w = new QWidget(parent);
        w->setObjectName(name);
        return w;
    };
}
// A factory whose creation fails by returning nullptr; AddView answers such a factory with -1.
platform::ViewFactory Failing()
{
    return [](QWidget*, platform::CreateContext*) -> QWidget* { return nullptr; };
}

// The main window's layout for a client area of the given size: returns the outer, left and
// right splitters (owned by host).
struct MainLayout {
    QWidget host;
    CMultiViewSplitter* outer = new CMultiViewSplitter;
    CMultiViewSplitter* left = new CMultiViewSplitter;
    CMultiViewSplitter* right = new CMultiViewSplitter;

    explicit MainLayout(QSize client)
    {
        host.resize(client);
        // w and h are one pixel larger than the client, and the ideals below are taken from them:
        // for a 730-high client h is 731, so the list row asks for 731 - 373 = 358, the height the
        // layout test expects for it.
        const int w = client.width() + 1;
        const int h = client.height() + 1;
        outer->CreateStatic(&host, 1, 2);
        outer->SetRowInfo(0, h, 10);
        outer->SetColumnInfo(0, 373, 10);
        outer->SetColumnInfo(1, w - 373, 10);
        // left and right are created with the outer splitter's cell ids, 0xE900 and 0xE901 in the
        // id test, which is how GetPane(0, 1) finds right.
        left->CreateStatic(outer, 3, 1, WS_CHILD | WS_VISIBLE, outer->IdFromRowCol(0, 0));
        left->SetColumnInfo(0, 373, 10);
        left->SetRowInfo(0, h - 373, 10);
        left->SetRowInfo(1, 373, 10);
        right->CreateStatic(outer, 3, 1, WS_CHILD | WS_VISIBLE, outer->IdFromRowCol(0, 1));
        right->SetColumnInfo(0, w - 373, 10);
        right->SetRowInfo(0, h - 230, 10);
        right->SetRowInfo(1, 50, 10);
        right->SetRowInfo(2, 180, 10);
        // The expected ids 1, 2, 3 on both sides show that each splitter numbers its own views
        // from 1.
        EXPECT_EQ(left->AddView(0, 0, Plain("list"), QSize(373, h - 373), nullptr), 1);
        EXPECT_EQ(left->AddView(1, 0, Plain("map"), QSize(373, 373), nullptr), 2);
        EXPECT_EQ(left->AddView(2, 0, Plain("print"), QSize(0, 0), nullptr), 3);
        EXPECT_EQ(right->AddView(0, 0, Plain("video"), QSize(w - 373, h - 230), nullptr), 1);
        EXPECT_EQ(right->AddView(1, 0, Plain("bar"), QSize(w - 373, 50), nullptr), 2);
        EXPECT_EQ(right->AddView(2, 0, Plain("graph"), QSize(w - 373, 180), nullptr), 3);
        // Every splitter is locked and given gap 2 and border 2 before any layout, so the first
        // RecalcLayout already uses them.
        for (auto* s : { outer, left, right }) {
            s->SetLocked(1);
            s->SetGapAndBorder(2, 2);
        }
        // The outer splitter is placed and laid out first; its layout gives left and right the
        // cell rectangles that their own RecalcLayout calls then divide among the views.
        outer->setGeometry(QRect(QPoint(0, 0), client));
        outer->RecalcLayout();
        right->RecalcLayout();
        left->RecalcLayout();
    }
};
} // namespace

TEST(MultiViewSplitterTest, LayoutRule)
{
    using Info = SplitterWnd::RowColInfo;
    // Each case feeds (ideal, min) pairs, an extent and a gap to LayoutRowCol with border 2, and
    // lists the expected size and position of each row. Together the cases show: rows start at the
    // border and follow each other with the gap between; a row whose ideal is below its minimum
    // gets 0; no row reaches past extent + 2; the last row takes what is left; a row with no room
    // sits at the end position. Case one: 2, then 2 + 100 + 2 = 104, then 104 + 50 + 2 = 156, and
    // the last row gets 202 - 156 = 46.
    struct Case {
        std::vector<std::pair<int, int>> idealMin;
        int extent;
        int gap;
        std::vector<int> sizes;
        std::vector<int> positions;
    } cases[] = {
        { { { 100, 10 }, { 50, 10 }, { 0, 0 } }, 200, 2, { 100, 50, 46 }, { 2, 104, 156 } },
        { { { 100, 10 }, { 500, 10 }, { 0, 0 } }, 200, 2, { 100, 98, 0 },
            { 2, 104, 202 } }, // second does not fit
        { { { 5, 10 }, { 50, 10 } }, 100, 2, { 0, 98 }, { 2, 4 } }, // below its minimum: 0
        { { { 300, 10 }, { 50, 10 } }, 100, 2, { 100, 0 }, { 2, 102 } }, // no room left for the gap
        { { { 100, 10 }, { 50, 10 } }, -5, 2, { 0, 0 }, { 2, 2 } }, // negative extent counts as 0
        { { { 10, 0 } }, 40, 7, { 40 }, { 2 } }, // a single row takes everything
    };
    for (const auto& c : cases) {
        std::vector<Info> infos;
        for (auto [ideal, min] : c.idealMin)
            infos.push_back(Info { ideal, min, 0, 0 });
        SplitterWnd::LayoutRowCol(infos, c.extent, c.gap, 2);
        for (size_t i = 0; i < infos.size(); ++i) {
            EXPECT_EQ(infos[i].curSize, c.sizes[i]) << "extent " << c.extent << " row " << i;
            EXPECT_EQ(infos[i].pos, c.positions[i]) << "extent " << c.extent << " row " << i;
        }
    }
}

TEST(MultiViewSplitterTest, MainWindowLayoutNumbers)
{
    // Rectangles are relative to each view's own splitter. For 1008 x 730 the left views are 373 -
    // 4 = 369 wide; list takes 358, map starts at 2 + 358 + 2 = 362 and is cut from 373 to 362 so
    // it ends at 724, leaving print 0 high at 724. On the right, graph starts at 2 + 501 + 2 + 50
    // + 2 = 557 and gets 724 - 557 = 167 instead of its ideal 180.
    struct Case {
        QSize client;
        QRect list, map, print, video, bar, graph;
    } cases[] = {
        // 1024 x 768 window: client 1008 x 730.
        { { 1008, 730 }, { 2, 2, 369, 358 }, { 2, 362, 369, 362 }, { 2, 724, 369, 0 }, { 2, 2, 625, 501 },
            { 2, 505, 625, 50 }, { 2, 557, 625, 167 } },
        // 1280 x 1024 window: client 1264 x 986.
        { { 1264, 986 }, { 2, 2, 369, 614 }, { 2, 618, 369, 362 }, { 2, 980, 369, 0 }, { 2, 2, 881, 757 },
            { 2, 761, 881, 50 }, { 2, 813, 881, 167 } },
    };
    for (const auto& c : cases) {
        MainLayout layout(c.client);
        EXPECT_EQ(layout.outer->geometry(), QRect(QPoint(0, 0), c.client));
        EXPECT_EQ(layout.left->geometry(), QRect(2, 2, 373, c.client.height() - 4));
        // right starts after the border, left's width and the gap, 2 + 373 + 2 = 377, and is 4 +
        // 373 + 2 narrower than the client.
        EXPECT_EQ(
            layout.right->geometry(), QRect(377, 2, c.client.width() - 4 - 373 - 2, c.client.height() - 4));
        EXPECT_EQ(layout.left->GetView(1)->geometry(), c.list);
        EXPECT_EQ(layout.left->GetView(2)->geometry(), c.map);
        EXPECT_EQ(layout.left->GetView(3)->geometry(), c.print);
        EXPECT_EQ(layout.right->GetView(1)->geometry(), c.video);
        EXPECT_EQ(layout.right->GetView(2)->geometry(), c.bar);
        EXPECT_EQ(layout.right->GetView(3)->geometry(), c.graph);
        // Confirms that id 2 is the view its factory named, not only that some widget has the
        // right rectangle.
        EXPECT_EQ(layout.left->GetView(2)->objectName(), QStringLiteral("map"));
    }
}

TEST(MultiViewSplitterTest, PaneIdsAndTheViewsThatCarryThem)
{
    MainLayout layout({ 1008, 730 });
    // The expected ids follow 0xE900 + 16 * row + col: (2, 0) gives 0xE920 and (1, 3) gives
    // 0xE913.
    EXPECT_EQ(layout.outer->IdFromRowCol(0, 0), 0xE900);
    EXPECT_EQ(layout.outer->IdFromRowCol(0, 1), 0xE901);
    EXPECT_EQ(layout.left->IdFromRowCol(2, 0), 0xE920);
    EXPECT_EQ(layout.left->IdFromRowCol(1, 3), 0xE913);
    // The outer splitter, made with CreateStatic's default id, carries AFX_IDW_PANE_FIRST; each
    // inner splitter carries the id of the outer cell it sits in, and the visible view of a pane
    // carries that pane's id.
    EXPECT_EQ(platform::GetDlgCtrlID(layout.outer), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(platform::GetDlgCtrlID(layout.left), 0xE900);
    EXPECT_EQ(platform::GetDlgCtrlID(layout.right), 0xE901);
    EXPECT_EQ(platform::GetDlgCtrlID(layout.left->GetView(3)), 0xE920);
    EXPECT_EQ(layout.outer->GetPane(0, 1), layout.right);
    // PaneKey puts its first argument in the low 16 bits and its second in the high 16 bits.
    EXPECT_EQ(CMultiViewSplitter::PaneKey(2, 1), 0x00010002u);
}

TEST(MultiViewSplitterTest, IdsCountFromOneAndFailuresUseNone)
{
    QWidget host;
    CMultiViewSplitter s;
    ASSERT_TRUE(s.CreateStatic(&host, 2, 2));
    // Ids follow the order of AddView calls, not the cell: the view in (1, 1) gets 1. The failed
    // creation returns -1 and uses up no id, so the next view still gets 2, and (0, 0) accepts a
    // view after its failed attempt.
    EXPECT_EQ(s.AddView(1, 1, Plain("a"), { 50, 50 }, nullptr), 1);
    EXPECT_EQ(s.AddView(0, 0, Failing(), { 50, 50 }, nullptr), -1);
    EXPECT_EQ(s.AddView(0, 1, Plain("b"), { 50, 50 }, nullptr), 2);
    EXPECT_EQ(s.AddView(0, 0, Plain("c"), { 50, 50 }, nullptr), 3);
    // Ids outside 1..3, including 0 and negatives, give nullptr.
    EXPECT_EQ(s.GetView(0), nullptr);
    EXPECT_EQ(s.GetView(-1), nullptr);
    EXPECT_EQ(s.GetView(4), nullptr);
    EXPECT_EQ(s.GetView(2)->objectName(), QStringLiteral("b"));
    int id = 0;
    // Pane (1, 0) never got a view: GetCurrentView returns nullptr and leaves the id output
    // untouched, and HideCurrentView returns -1.
    EXPECT_EQ(s.GetCurrentView(1, 0, &id), nullptr);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(s.HideCurrentView(1, 0), -1);
}

TEST(MultiViewSplitterTest, SecondViewInAPaneHidesTheFirst)
{
    QWidget host;
    // The host is shown so that isVisible() reflects each view's own shown or hidden state.
    host.show();
    CMultiViewSplitter s;
    ASSERT_TRUE(s.CreateStatic(&host, 1, 2));
    ASSERT_EQ(s.AddView(0, 1, Plain("first"), { 50, 50 }, nullptr), 1);
    QWidget* first = s.GetView(1);
    ASSERT_EQ(s.AddView(0, 1, Plain("second"), { 60, 60 }, nullptr), 2);
    QWidget* second = s.GetView(2);
    // A second view in a pane hides the first and takes the pane id (0xE901 for row 0, column 1);
    // the hidden view is left with id 0.
    EXPECT_EQ(platform::GetDlgCtrlID(first), 0);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(platform::GetDlgCtrlID(second), 0xE901);
    EXPECT_TRUE(second->isVisible());
    int id = 0;
    EXPECT_EQ(s.GetCurrentView(0, 1, &id), second);
    EXPECT_EQ(id, 2);
    // A failing third view brings the second back.
    EXPECT_EQ(s.AddView(0, 1, Failing(), { 60, 60 }, nullptr), -1);
    EXPECT_EQ(platform::GetDlgCtrlID(second), 0xE901);
    EXPECT_TRUE(second->isVisible());
    // Switching back by hand.
    EXPECT_EQ(s.HideCurrentView(0, 1), 2);
    s.ShowView(0, 1, 1);
    EXPECT_EQ(s.GetCurrentView(0, 1), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
}

TEST(MultiViewSplitterTest, GapAndBorder)
{
    QWidget host;
    CMultiViewSplitter s;
    ASSERT_TRUE(s.CreateStatic(&host, 2, 2));
    // Each view asks for 100 x 80, which sizes the first row and column; the last row and column
    // take the rest of 300 x 200.
    s.AddView(0, 0, Plain("a"), { 100, 80 }, nullptr);
    s.AddView(0, 1, Plain("b"), { 100, 80 }, nullptr);
    s.AddView(1, 0, Plain("c"), { 100, 80 }, nullptr);
    s.AddView(1, 1, Plain("d"), { 100, 80 }, nullptr);
    s.resize(300, 200);
    s.RecalcLayout(); // gap and border 1 from the constructor
    EXPECT_EQ(s.GetPane(0, 0)->geometry(), QRect(1, 1, 100, 80));
    // With gap and border 1, pane (1, 1) starts at 1 + 100 + 1 = 102 and 1 + 80 + 1 = 82 and
    // reaches 300 - 1 and 200 - 1, giving 197 x 117.
    EXPECT_EQ(s.GetPane(1, 1)->geometry(), QRect(102, 82, 197, 117));
    s.SetGapAndBorder(2, 2);
    EXPECT_EQ(s.GetPane(1, 1)->geometry(), QRect(102, 82, 197, 117)); // until the next layout
    s.RecalcLayout();
    EXPECT_EQ(s.GetPane(0, 0)->geometry(), QRect(2, 2, 100, 80));
    // With 2, column 1 starts at 2 + 100 + 2 = 104 and ends at 300 - 2, width 194; row 1 starts at
    // 84 and is 198 - 84 = 114 high.
    EXPECT_EQ(s.GetPane(0, 1)->geometry(), QRect(104, 2, 194, 80));
    EXPECT_EQ(s.GetPane(1, 0)->geometry(), QRect(2, 84, 100, 114));
    EXPECT_EQ(s.GetPane(1, 1)->geometry(), QRect(104, 84, 194, 114));
}

TEST(MultiViewSplitterTest, LockedBarsIgnoreTheMouse)
{
    QWidget host;
    CMultiViewSplitter s;
    ASSERT_TRUE(s.CreateStatic(&host, 1, 2));
    s.AddView(0, 0, Plain("a"), { 100, 100 }, nullptr);
    s.AddView(0, 1, Plain("b"), { 100, 100 }, nullptr);
    // Gap 6 and border 2 put column 0 at x 2..101, the bar at 102..107 and column 1 from 108.
    s.SetGapAndBorder(6, 2);
    s.resize(300, 100);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    s.RecalcLayout();
    const QPoint bar(104, 50); // the gap between column 0 (2..101) and column 1 (108..)
    s.SetLocked(1);
    QTest::mouseMove(&s, bar);
    EXPECT_NE(s.cursor().shape(), Qt::SplitHCursor);
    QTest::mousePress(&s, Qt::LeftButton, {}, bar);
    QTest::mouseMove(&s, QPoint(154, 50));
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(154, 50));
    EXPECT_EQ(s.GetPane(0, 0)->width(), 100);

    s.SetLocked(0);
    // Moving off the bar and back gives a fresh move onto it after unlocking, so the cursor is
    // chosen anew.
    QTest::mouseMove(&s, QPoint(50, 50));
    QTest::mouseMove(&s, bar);
    EXPECT_EQ(s.cursor().shape(), Qt::SplitHCursor);
    QTest::mousePress(&s, Qt::LeftButton, {}, bar);
    QTest::mouseMove(&s, QPoint(154, 50));
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(154, 50));
    // The 50-pixel drag widens column 0 from 100 to 152; column 1 follows at 2 + 152 + 6 = 160.
    EXPECT_EQ(s.GetPane(0, 0)->width(), 152);
    EXPECT_EQ(s.GetPane(0, 1)->x(), 160);

    s.SetLocked(1); // takes effect with the next mouse message
    // x 156 lies inside the moved bar (154..159), so the unchanged cursor shows that the lock is
    // in force.
    QTest::mouseMove(&s, QPoint(156, 50));
    EXPECT_NE(s.cursor().shape(), Qt::SplitHCursor);
}
