/*
 * Checks Window, a Qt widget that acts like a Win32 window, covering styles, non-client margins
 * from OnNcCalcSize, hit-test codes, timers by id, caption dragging and sizing, layered alpha,
 * regions and posted messages. Keys, timers and mouse clicks are offered to PreTranslateMessage as
 * Msg values, which RecordingWindow logs; it can also swallow one key.
 */
#include "platform/Window.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace
{
class RecordingWindow : public Window
{
public:
    RecordingWindow()
        : Window(nullptr, WS_OVERLAPPEDWINDOW)
    {
        resize(300, 200);
    }

    std::vector<Msg> messages;
    std::vector<UINT_PTR> timers;
    std::vector<std::string> sizeMove;
    // A nonzero virtual key whose WM_KEYDOWN is swallowed by returning nonzero; all other messages
    // go on.
    UINT swallowKey = 0;
    MinMaxInfo minMax;

    BOOL PreTranslateMessage(Msg& msg) override
    {
        messages.push_back(msg);
        return swallowKey != 0 && msg.message == WM_KEYDOWN && msg.wParam == swallowKey;
    }
    int Count(UINT message) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.message == message;
        return n;
    }

protected:
    // Left 8, top 30, right 8, bottom 8: the 30 px top band holds the caption.
    QMargins OnNcCalcSize(const QSize&) override { return QMargins(8, 30, 8, 8); }
    void OnTimer(UINT_PTR id) override { timers.push_back(id); }
    void OnEnterSizeMove() override { sizeMove.push_back("enter"); }
    void OnExitSizeMove() override { sizeMove.push_back("exit"); }
    void OnGetMinMaxInfo(MinMaxInfo& info) override { info = minMax; }
};
} // namespace

TEST(WindowTest, ClientAreaLiesInsideTheNonClientMargins)
{
    RecordingWindow w;
    w.EnsureCreated();
    // 300x200 less the margins gives 300-8-8 = 284 wide and 200-30-8 = 162 high, starting at
    // (8,30). SetClientSize adds them back, giving 100+16 by 50+38.
    EXPECT_EQ(w.ClientRectInWindow(), QRect(8, 30, 284, 162));
    EXPECT_EQ(w.GetClientRect(), QRect(0, 0, 284, 162));
    w.SetClientSize(QSize(100, 50));
    EXPECT_EQ(w.size(), QSize(116, 88));
}

TEST(WindowTest, HitTestCodes)
{
    RecordingWindow w;
    w.EnsureCreated();
    struct Case {
        QPoint p;
        int hit;
    } cases[] = {
        { { 150, 100 }, HTCLIENT },
        { { 150, 15 }, HTCAPTION },
        { { 150, 1 }, HTTOP },
        { { 2, 100 }, HTLEFT },
        { { 297, 100 }, HTRIGHT },
        { { 150, 197 }, HTBOTTOM },
        { { 1, 1 }, HTTOPLEFT },
        { { 298, 2 }, HTTOPRIGHT },
        { { 3, 196 }, HTBOTTOMLEFT },
        { { 296, 196 }, HTBOTTOMRIGHT },
        { { 400, 10 }, HTNOWHERE },
    };
    // Points are in window coordinates. A few pixels at each edge size the window, the rest of the
    // top band is caption, and (400,10) lies past the 300 px width.
    for (const auto& c : cases)
        EXPECT_EQ(w.OnNcHitTest(c.p), c.hit) << c.p.x() << "," << c.p.y();
    // Without WS_THICKFRAME the edges no longer size the window: the top edge counts as caption
    // and the left edge as plain border.
    w.ModifyStyle(WS_THICKFRAME, 0); // a fixed border does not size
    EXPECT_EQ(w.OnNcHitTest({ 150, 1 }), HTCAPTION);
    EXPECT_EQ(w.OnNcHitTest({ 2, 100 }), HTBORDER);
}

TEST(WindowTest, KeysAreOfferedOnceAndSwallowedKeysReachNoWidgetNorShortcut)
{
    RecordingWindow w;
    auto* edit = new QLineEdit(w.Client());
    int shortcutHits = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &w);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcutHits; });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    edit->setFocus();

    // With Escape swallowed, the shortcut never fires and WM_KEYDOWN is offered once, while its
    // WM_KEYUP still arrives last.
    w.swallowKey = VK_ESCAPE;
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(shortcutHits, 0);
    EXPECT_EQ(w.Count(WM_KEYDOWN), 1);
    EXPECT_EQ(w.messages.back().message, WM_KEYUP);

    w.messages.clear();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(w.Count(WM_KEYDOWN), 2);
    // wParam holds the virtual-key code, which for a letter is the upper-case character even
    // though "ab" was typed.
    EXPECT_EQ(w.messages[0].wParam, WPARAM('A'));

    // A key that the label ignores travels up to the window: still one message.
    auto* label = new QLabel(w.Client());
    w.messages.clear();
    // The label does not take Space, so the key moves up to its parents, yet PreTranslateMessage
    // sees it only once.
    QTest::keyClick(label, Qt::Key_Space);
    EXPECT_EQ(w.Count(WM_KEYDOWN), 1);

    w.messages.clear();
    QTest::keyClick(edit, Qt::Key_F4, Qt::AltModifier);
    bool altF4 = false;
    for (const auto& m : w.messages)
        altF4 = altF4 || (m.message == WM_SYSKEYDOWN && m.wParam == VK_F4);
    EXPECT_TRUE(altF4);
}

TEST(WindowTest, TimersPassThroughPreTranslateAndReplaceById)
{
    RecordingWindow w;
    // The second call replaces the minute timer. Each firing passes PreTranslateMessage as
    // WM_TIMER, with the id in wParam, before OnTimer sees it.
    w.SetTimer(27, 60000);
    w.SetTimer(27, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.timers.empty(); }, 5000));
    EXPECT_EQ(w.timers.front(), 27u);
    ASSERT_GE(w.Count(WM_TIMER), 1);
    EXPECT_EQ(w.messages.front().wParam, 27u);
    EXPECT_TRUE(w.KillTimer(27));
}

TEST(WindowTest, CaptionDragMovesBetweenEnterAndExit)
{
    RecordingWindow w;
    w.move(100, 100);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint start = w.pos();
    // (150,15) lies in the caption, so the press arrives as a non-client button down with
    // HTCAPTION and starts the move at once.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_EQ(w.Count(WM_NCLBUTTONDOWN), 1);
    EXPECT_EQ(w.messages.back().wParam, WPARAM(HTCAPTION));
    ASSERT_EQ(w.sizeMove, std::vector<std::string> { "enter" });
    QTest::mouseMove(&w, QPoint(170, 25));
    // Local coordinates follow the moved window: this is the same screen point as the move.
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_EQ(w.sizeMove, (std::vector<std::string> { "enter", "exit" }));
    EXPECT_EQ(w.pos(), start + QPoint(20, 10));
    // Exactly one button-up message is seen, of either kind.
    EXPECT_EQ(w.Count(WM_NCLBUTTONUP) + w.Count(WM_LBUTTONUP), 1);
}

TEST(WindowTest, MinimumTrackingSizeHoldsWhileSizing)
{
    RecordingWindow w;
    // OnGetMinMaxInfo hands this size over as the widget's minimum, so neither dragging the corner
    // to (20,20) nor resize(100,100) goes below 250x150.
    w.minMax.minTrackSize = QSize(250, 150);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.minimumSize(), QSize(250, 150));
    // Drag the bottom-right corner far inwards.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(296, 196));
    QTest::mouseMove(&w, QPoint(20, 20));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(w.size(), QSize(250, 150));
    w.resize(100, 100);
    EXPECT_EQ(w.size(), QSize(250, 150));
}

TEST(WindowTest, LayeredAlphaNeedsTheLayeredStyle)
{
    RecordingWindow w;
    // Alpha is refused without WS_EX_LAYERED. With it, 176 becomes an opacity of 176/255, about
    // 0.69, and dropping the style brings back 1.0.
    EXPECT_FALSE(SetLayeredWindowAttributes(&w, 0, 176, LWA_ALPHA));
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
    w.ModifyStyleEx(0, WS_EX_LAYERED);
    EXPECT_TRUE(SetLayeredWindowAttributes(&w, 0, 176, LWA_ALPHA));
    EXPECT_NEAR(w.windowOpacity(), 176 / 255.0, 0.005);
    w.ModifyStyleEx(WS_EX_LAYERED, 0);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
}

TEST(WindowTest, PostedCloseClosesAndRegionBecomesTheMask)
{
    RecordingWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QRegion region(0, 0, 300, 200);
    region -= QRegion(0, 0, 5, 5);
    w.SetWindowRgn(region, true);
    EXPECT_EQ(w.mask(), region);
    // The close is queued, so the window stays visible until the event loop runs.
    w.PostMessage(WM_CLOSE);
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));
}
