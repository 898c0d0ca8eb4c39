/*
 * Tests message, timer, key and command routing. LoggingView and LoggingWindow write what arrives
 * into a shared text log, and Drain delivers posted events. RoutingFixture builds a frame with one
 * active view and an application target, each answering some command ids, so that tests can see
 * which target answered first: the active view, then the frame, then the application. Further
 * tests cover popup menu updates through CmdUI, accelerator tables and the frame's tracking of the
 * focused view.
 */
#include "platform/Accelerators.h"
#include "platform/Command.h"
#include "platform/FrameWnd.h"
#include "platform/Message.h"
#include "platform/PopupMenu.h"
#include "platform/View.h"
#include "platform/VirtualKeys.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace
{

// A private message id above WM_USER, used by every test below.
constexpr UINT WM_PING = WM_USER + 50;

// A view that logs every message, timer and key it receives as text.
class LoggingView : public View
{
public:
    // The view has no document; the log pointer must outlive the view.
    explicit LoggingView(std::vector<std::string>* log, QWidget* parent = nullptr)
        : View(nullptr, parent)
        , m_log(log)
    {
    }
    using View::SetTimer;

    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override
    {
        // The modifier keys themselves arrive too; the tests look at the keys they modify.
        if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
            return;
        m_log->push_back(
            "key " + std::to_string(vk) + " " + std::to_string(repeat) + " " + std::to_string(flags));
    }
    // Only WM_PING is logged; doubling wParam makes a sent message's result visible to the caller.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PING)
            return View::OnMessage(message, wParam, lParam);
        m_log->push_back("msg " + std::to_string(wParam) + " " + std::to_string(lParam));
        return static_cast<LRESULT>(wParam * 2);
    }
    // With killOnTick set, each timer stops after its first tick, so the log gets one line per id.
    void OnTimer(UINT_PTR id) override
    {
        m_log->push_back("timer " + std::to_string(id));
        if (killOnTick)
            KillTimer(id);
    }
    bool killOnTick = false;

private:
    std::vector<std::string>* m_log;
};

class LoggingWindow : public Window
{
public:
    explicit LoggingWindow(std::vector<std::string>* log)
        : m_log(log)
    {
    }
    // Logs message and wParam for every message and answers 7, so SendMessage results can be
    // checked.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override
    {
        m_log->push_back("window " + std::to_string(message) + " " + std::to_string(wParam));
        return 7;
    }

private:
    std::vector<std::string>* m_log;
};

// Posted messages are queued as Qt events; both calls are needed before a test reads the log.
void Drain()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(MessageTest, PostedMessagesArriveInOrderAndSentOnesReturnTheResult)
{
    std::vector<std::string> log;
    LoggingView view(&log);
    view.PostMessage(WM_PING, 1, 10);
    view.PostMessage(WM_PING, 2, 20);
    EXPECT_TRUE(log.empty()) << "a posted message waits for the event loop";
    // A sent message runs at once and returns 42 = 21 * 2, ahead of the two still waiting in the
    // queue.
    EXPECT_EQ(view.SendMessage(WM_PING, 21, 0), 42);
    Drain();
    EXPECT_EQ(log, (std::vector<std::string> { "msg 21 0", "msg 1 10", "msg 2 20" }));

    LoggingWindow window(&log);
    log.clear();
    EXPECT_EQ(window.SendMessage(WM_PING, 3), 7);
    // Without an lParam, only the message and wParam show in the window's log.
    window.PostMessage(WM_PING, 4);
    Drain();
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "window " + std::to_string(WM_PING) + " 3", "window " + std::to_string(WM_PING) + " 4" }));
}

TEST(MessageTest, MessagePostedToADestroyedViewIsDropped)
{
    std::vector<std::string> log;
    auto* view = new LoggingView(&log);
    QPointer<LoggingView> alive(view);
    view->PostMessage(WM_PING, 1, 1);
    // The view is destroyed with its message still queued, so Drain must deliver nothing.
    delete view;
    Drain();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(alive.isNull());
}

TEST(MessageTest, MessagesPostedFromAnotherThreadReachTheView)
{
    std::vector<std::string> log;
    LoggingView view(&log);
    // Posted from another thread, the messages arrive in order once the main thread drains them.
    std::unique_ptr<QThread> worker(QThread::create([&view] {
        for (int i = 0; i < 3; ++i)
            view.PostMessage(WM_PING, static_cast<WPARAM>(i), 0);
    }));
    worker->start();
    // Waits at most five seconds for the worker to finish posting.
    ASSERT_TRUE(worker->wait(5000));
    Drain();
    EXPECT_EQ(log, (std::vector<std::string> { "msg 0 0", "msg 1 0", "msg 2 0" }));
}

TEST(MessageTest, ViewTimersFireByIdAndSettingAnIdAgainReplacesIt)
{
    std::vector<std::string> log;
    LoggingView view(&log);
    view.killOnTick = true;
    view.SetTimer(102, 5000);
    // Setting id 102 again replaces the 5000 ms timer, so 102 fires after 1 ms instead.
    view.SetTimer(102, 1); // replaces the long one
    view.SetTimer(7, 1);
    EXPECT_TRUE(view.IsTimerActive(102));
    // Waits up to five seconds for both ticks; the log is sorted because the two 1 ms timers may
    // fire in either order.
    QTRY_COMPARE_WITH_TIMEOUT(log.size(), size_t(2), 5000);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string> { "timer 102", "timer 7" }));
    EXPECT_FALSE(view.IsTimerActive(102));
    // KillTimer returns false for a timer that is no longer active.
    EXPECT_FALSE(view.KillTimer(102));
}

TEST(MessageTest, KeysReachOnKeyDownAsVirtualKeysOnceWithRepeatAndAltFlags)
{
    std::vector<std::string> log;
    LoggingView view(&log);
    view.setFocusPolicy(Qt::StrongFocus);
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_F6, Qt::AltModifier);
    // An auto-repeat press with count 1 reports a repeat count of 1 but sets KF_REPEAT in the
    // flags.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true, 1);
    QCoreApplication::sendEvent(&view, &repeat);
    // A WM_KEYDOWN sent by hand reaches OnKeyDown the same way, with count 1 and no flags.
    view.SendMessage(WM_KEYDOWN, VK_HOME);
    EXPECT_EQ(log,
        (std::vector<std::string> { "key " + std::to_string(VK_LEFT) + " 1 0",
            "key " + std::to_string(VK_F6) + " 1 " + std::to_string(KF_ALTDOWN),
            "key " + std::to_string(VK_SPACE) + " 1 " + std::to_string(KF_REPEAT),
            "key " + std::to_string(VK_HOME) + " 1 0" }));
}

namespace
{
// A frame with one view; every target logs who answered a command.
struct RoutingFixture {
    std::vector<std::string> log;
    FrameWnd frame;
    LoggingView* view = nullptr;
    CommandTarget app;

    RoutingFixture()
    {
        // The view is a child of the frame's client and is made active explicitly.
        view = new LoggingView(&log, frame.Client());
        frame.SetActiveView(view);
        // Registered globally so the frame's route can end at the application; the destructor
        // clears it so no later test reaches the destroyed target.
        SetApplicationCommandTarget(&app);
        // Id 1 is answered by the view and the frame, id 2 by the frame and the application, and
        // id 3 by the application only.
        view->Commands().On(1, [this] { log.push_back("view 1"); });
        frame.Commands().On(1, [this] { log.push_back("frame 1"); });
        frame.Commands().On(2, [this] { log.push_back("frame 2"); });
        app.Commands().On(2, [this] { log.push_back("app 2"); });
        app.Commands().On(3, [this] { log.push_back("app 3"); });
    }
    ~RoutingFixture() { SetApplicationCommandTarget(nullptr); }
};
} // namespace

TEST(CommandRoutingTest, ActiveViewFirstThenFrameThenApplication)
{
    RoutingFixture f;
    // Each command stops at the first target that handles it, so 1 reaches only the view and 2
    // only the frame.
    EXPECT_TRUE(f.frame.SendCommand(1));
    EXPECT_TRUE(f.frame.SendCommand(2));
    EXPECT_TRUE(f.frame.SendCommand(3));
    // No target handles 4, so SendCommand returns false and logs nothing.
    EXPECT_FALSE(f.frame.SendCommand(4));
    EXPECT_EQ(f.log, (std::vector<std::string> { "view 1", "frame 2", "app 3" }));

    // Without an active view the frame answers first.
    f.log.clear();
    // With no active view, command 1 reaches the frame first.
    f.frame.SetActiveView(nullptr);
    f.frame.SendCommand(1);
    EXPECT_EQ(f.log, (std::vector<std::string> { "frame 1" }));

    // A WM_COMMAND message sent to a view runs the view's own handler.
    f.log.clear();
    // The result TRUE means the view handled the command.
    EXPECT_EQ(f.view->SendMessage(WM_COMMAND, 1), TRUE);
    EXPECT_EQ(f.log, (std::vector<std::string> { "view 1" }));
}

TEST(CommandRoutingTest, UpdateRulesEnableDisableAndCheckPopupItems)
{
    RoutingFixture f;
    bool playing = false;
    f.frame.Commands().On(10, [] {});
    // Update rules run before the menu appears: 10 is enabled only while nothing plays, and 11 is
    // checked while something plays.
    f.frame.Commands().OnUpdate(10, [&](CmdUI& ui) { ui.Enable(!playing); });
    f.frame.Commands().On(11, [] {});
    f.frame.Commands().OnUpdate(11, [&](CmdUI& ui) { ui.SetCheck(playing ? 1 : 0); });

    QMenu menu;
    QAction* handledOnly = AddCommand(&menu, 1, QStringLiteral("one"));
    QAction* rule = AddCommand(&menu, 10, QStringLiteral("ten"));
    QAction* check = AddCommand(&menu, 11, QStringLiteral("eleven"));
    QAction* nobody = AddCommand(&menu, 99, QStringLiteral("none"));
    QMenu* sub = menu.addMenu(QStringLiteral("sub"));
    QAction* inSub = AddCommand(sub, 10, QStringLiteral("ten again"));

    // PushChoice(nullptr) closes the menu without a choice, yet the items are still updated first.
    PopupMenuInterceptor interceptor;
    interceptor.PushChoice(nullptr);
    TrackPopupMenu(&menu, QPoint(0, 0), &f.frame);
    // An item with a handler but no update rule stays enabled.
    EXPECT_TRUE(handledOnly->isEnabled());
    EXPECT_TRUE(rule->isEnabled());
    // Items in a submenu are updated by the same rules.
    EXPECT_TRUE(inSub->isEnabled());
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(nobody->isEnabled()) << "an item nobody answers is disabled";

    playing = true;
    interceptor.PushChoice(nullptr);
    TrackPopupMenu(&menu, QPoint(0, 0), &f.frame);
    // After playing becomes true, the same menu shows 10 disabled in both places and 11 checked.
    EXPECT_FALSE(rule->isEnabled());
    EXPECT_FALSE(inSub->isEnabled());
    EXPECT_TRUE(check->isChecked());
    // FindCommand returns the first item with the id, the top-level one rather than the one in the
    // submenu.
    EXPECT_EQ(FindCommand(&menu, 10), rule);
}

TEST(CommandRoutingTest, ChosenItemIsRoutedAndADisabledOneIsNot)
{
    RoutingFixture f;
    bool enabled = false;
    f.frame.Commands().On(20, [&] { f.log.push_back("frame 20"); });
    f.frame.Commands().OnUpdate(20, [&](CmdUI& ui) { ui.Enable(enabled); });
    QMenu menu;
    QAction* one = AddCommand(&menu, 1, QStringLiteral("one"));
    QAction* twenty = AddCommand(&menu, 20, QStringLiteral("twenty"));

    PopupMenuInterceptor interceptor;
    interceptor.PushChoice(one);
    // Choosing an enabled item returns it and routes its command through the frame, which puts the
    // active view first.
    EXPECT_EQ(TrackPopupMenu(&menu, QPoint(0, 0), &f.frame), one);
    interceptor.PushChoice(twenty);
    // The update rule disables 20, so choosing it returns nullptr and runs nothing.
    EXPECT_EQ(TrackPopupMenu(&menu, QPoint(0, 0), &f.frame), nullptr);
    enabled = true;
    interceptor.PushChoice(twenty);
    TrackPopupMenu(&menu, QPoint(0, 0), &f.frame);
    // The frame's route puts its active view first; a view as owner keeps the command itself.
    interceptor.PushChoice(one);
    // With the view as owner, command 1 is handled by the view directly.
    TrackPopupMenu(&menu, QPoint(0, 0), f.view);
    EXPECT_EQ(f.log, (std::vector<std::string> { "view 1", "frame 20", "view 1" }));
}

TEST(CommandRoutingTest, AcceleratorsSendTheirCommandsBeforeTheFocusedWidget)
{
    RoutingFixture f;
    AcceleratorTable table;
    // Ctrl+P sends 2, Shift+F6 sends 3 and Ctrl+Insert sends 1.
    table.Add('P', FCONTROL, 2);
    table.Add(VK_F6, FSHIFT, 3);
    table.Add(VK_INSERT, FCONTROL, 1);
    f.frame.SetAccelerators(table);
    f.frame.Commands().On(5, [&] { f.log.push_back("frame 5"); });
    f.frame.Commands().OnUpdate(5, [](CmdUI& ui) { ui.Enable(FALSE); });
    // SetAccelerators replaces the whole table, so the copy carries the first three entries plus
    // Ctrl+D for command 5, which its update rule disables.
    AcceleratorTable disabled = table;
    disabled.Add('D', FCONTROL, 5);
    f.frame.SetAccelerators(disabled);
    f.frame.show();
    f.view->setFocusPolicy(Qt::StrongFocus);
    f.view->setFocus();

    QTest::keyClick(f.view, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(f.view, Qt::Key_F6, Qt::ShiftModifier);
    QTest::keyClick(f.view, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(f.view, Qt::Key_D, Qt::ControlModifier); // disabled: swallowed, nothing runs
    QTest::keyClick(f.view, Qt::Key_P); // no accelerator: the view gets the key
    // Ctrl+P reaches the frame for 2, Shift+F6 reaches the application for 3, and Ctrl+Insert
    // reaches the view for 1; Ctrl+D logs nothing; a plain P reaches OnKeyDown with its key code.
    EXPECT_EQ(f.log,
        (std::vector<std::string> { "frame 2", "app 3", "view 1", "key " + std::to_string('P') + " 1 0" }));
}

TEST(CommandRoutingTest, AcceleratorTableMatchesModifiersExactly)
{
    AcceleratorTable table;
    table.Add('C', FCONTROL, 57634);
    table.Add(VK_INSERT, FCONTROL, 57634);
    table.Add(VK_DELETE, FSHIFT, 57635);
    struct Case {
        UINT message;
        UINT vk;
        Qt::KeyboardModifiers modifiers;
        UINT expected;
    };
    // A match needs the exact modifiers on a key-down: an extra Shift, a missing Ctrl, a key-up,
    // or Alt with the Delete entry all translate to 0.
    const Case cases[] = {
        { WM_KEYDOWN, 'C', Qt::ControlModifier, 57634 },
        { WM_KEYDOWN, 'C', Qt::ControlModifier | Qt::ShiftModifier, 0 },
        { WM_KEYDOWN, 'C', Qt::NoModifier, 0 },
        { WM_KEYUP, 'C', Qt::ControlModifier, 0 },
        { WM_KEYDOWN, VK_INSERT, Qt::ControlModifier, 57634 },
        { WM_KEYDOWN, VK_DELETE, Qt::ShiftModifier, 57635 },
        { WM_SYSKEYDOWN, VK_DELETE, Qt::ShiftModifier | Qt::AltModifier, 0 },
    };
    for (const Case& c : cases) {
        Msg msg;
        msg.message = c.message;
        msg.wParam = c.vk;
        msg.modifiers = c.modifiers;
        // Translate returns the command id, or 0 when no entry matches.
        EXPECT_EQ(table.Translate(msg), c.expected) << c.vk << " " << c.modifiers.toInt();
    }
}

TEST(CommandRoutingTest, TheViewThatTakesTheFocusBecomesTheActiveOne)
{
    std::vector<std::string> log;
    FrameWnd frame;
    auto* first = new LoggingView(&log, frame.Client());
    auto* second = new LoggingView(&log, frame.Client());
    // A focusable control inside the second view.
    auto* inner = new QWidget(second); // a control inside a view
    inner->setFocusPolicy(Qt::ClickFocus);
    frame.show();
    frame.activateWindow();
    first->setFocus();
    // Focus on the first view makes it the frame's active view.
    QTRY_COMPARE_WITH_TIMEOUT(frame.GetActiveView(), static_cast<QWidget*>(first), 5000);
    inner->setFocus();
    // Focus on a control inside the second view makes the view that contains it active.
    QTRY_COMPARE_WITH_TIMEOUT(frame.GetActiveView(), static_cast<QWidget*>(second), 5000);
}
