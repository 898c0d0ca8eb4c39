/*
 * Exercises the progress popup and the About dialog on their own, under the test skin. The popup
 * is built with CreatePopup, then shown, fed progress values and closed through its caption or
 * keys. The About dialog runs modally through DoModal, so its checks run from timers that fire
 * inside the dialog's own loop.
 */
#include "shell/AboutDlg.h"
#include "skin/ProgressViewer.h"
#include "testing/TestSkin.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

class PopupTest : public ::testing::Test
{
protected:
    testskin::Skin skin;
};

// A click on the skinned caption's close button (right - 10 - 26, 26 x 18).
void ClickClose(QWidget* window)
{
    // The close button spans width - 36 to width - 10, so x = width - 30 lands 6 pixels inside it.
    const QPoint p(window->width() - 30, 12);
    QTest::mousePress(window, Qt::LeftButton, {}, p);
    QTest::mouseRelease(window, Qt::LeftButton, {}, p);
}

} // namespace

TEST_F(PopupTest, PopupIsCreatedHiddenUnownedAtTheScreenCornerWithTemplateSize)
{
    CProgressViewer popup;
    ASSERT_TRUE(popup.CreatePopup());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.parentWidget(), nullptr);
    EXPECT_FALSE(popup.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(popup.windowTitle(), QString::fromUtf8("처리중 입니다."));
    // The client size is the dialog template's 252 x 22 units mapped to pixels, not a fixed pixel
    // size.
    EXPECT_EQ(popup.GetClientRect().size(), platform::Dialog::MapDialogRect(QRect(0, 0, 252, 22)).size());

    popup.SetProgress(10);
    popup.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_EQ(popup.pos(), QPoint(0, 0)) << "shown at the top-left corner, not centred";
    ASSERT_NE(popup.ProgressBar(), nullptr);
    EXPECT_EQ(popup.ProgressBar()->geometry(), popup.GetClientRect());
    EXPECT_EQ(popup.ProgressBar()->minimum(), 0);
    EXPECT_EQ(popup.ProgressBar()->maximum(), 100);
    popup.ShowWindow(SW_HIDE);
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(PopupTest, ZeroIsShownAsOne)
{
    CProgressViewer popup;
    ASSERT_TRUE(popup.CreatePopup());
    platform::ProgressSink* sink = &popup; // the catalogue reports through this interface
    // The final 0, sent after 100, shows that zero maps to one on every call, not just the first.
    // Every other value passes through unchanged.
    for (auto [in, shown] : { std::pair { 0, 1 }, { 5, 5 }, { 72, 72 }, { 100, 100 }, { 0, 1 } }) {
        sink->SetProgress(in);
        EXPECT_EQ(popup.ProgressBar()->value(), shown) << in;
    }
}

TEST_F(PopupTest, BarRepaintsWhileTheEventLoopIsBusy)
{
    CProgressViewer popup;
    ASSERT_TRUE(popup.CreatePopup());
    popup.SetProgress(0);
    popup.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    // No event processing between the calls, as in a long operation: each call must paint the
    // bar itself.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    // Pending paints are flushed before the filter is installed, so any paint counted afterwards
    // comes from SetProgress itself.
    QCoreApplication::processEvents();
    popup.ProgressBar()->installEventFilter(&counter);
    popup.SetProgress(40);
    const int afterFirst = counter.paints;
    EXPECT_GE(afterFirst, 1);
    popup.SetProgress(100);
    EXPECT_GT(counter.paints, afterFirst);
}

TEST_F(PopupTest, ClosingThroughTheCaptionDropsTheBar)
{
    CProgressViewer popup;
    ASSERT_TRUE(popup.CreatePopup());
    popup.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    ClickClose(&popup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup.isVisible(); }, 5000));
    // Closing through the caption clears the bar pointer, yet the popup can still be shown again
    // afterwards.
    EXPECT_EQ(popup.ProgressBar(), nullptr);
    popup.SetProgress(50); // no bar any more: nothing happens
    popup.ShowWindow(SW_SHOW);
    EXPECT_TRUE(popup.isVisible());
}

TEST_F(PopupTest, EscapeAndEnterDoNotClosePopup)
{
    CProgressViewer popup;
    ASSERT_TRUE(popup.CreatePopup());
    popup.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QTest::keyClick(popup.ProgressBar(), Qt::Key_Escape);
    QTest::keyClick(popup.ProgressBar(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(popup.isVisible());
    EXPECT_NE(popup.ProgressBar(), nullptr);
}

TEST_F(PopupTest, AboutShowsItsVersionTextAndIgnoresEscapeAndEnter)
{
    CAboutDlg about;
    EXPECT_TRUE(about.versionText.isEmpty());
    about.versionText = QStringLiteral("Quorvel S/W Version : 1.100");
    bool checked = false;
    // With zero delay, the lambda first runs once DoModal's loop is spinning, which is why
    // IsModalRunning can be checked inside it.
    QTimer::singleShot(0, &about, [&] {
        EXPECT_EQ(about.VersionLabel()->text(), QStringLiteral("Quorvel S/W Version : 1.100"));
        EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Quorvel 정보"));
        EXPECT_EQ(about.OkButton()->text(), QString::fromUtf8("확인"));
        about.OkButton()->setFocus();
        QTest::keyClick(about.OkButton(), Qt::Key_Escape);
        QTest::keyClick(about.OkButton(), Qt::Key_Return);
        QTest::keyClick(about.VersionLabel(), Qt::Key_Enter);
        EXPECT_TRUE(about.IsModalRunning());
        checked = true;
        // Only this mouse click on OK ends the dialog, giving IDOK.
        QTest::mouseClick(about.OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_TRUE(checked);
}

TEST_F(PopupTest, AboutClosesWithTheCaptionCloseButton)
{
    CAboutDlg about;
    QTimer::singleShot(0, &about, [&] { ClickClose(&about); });
    // Bound the wait: a close button that does nothing must fail the test, not hang it.
    QTimer::singleShot(5000, &about, [&] {
        if (about.IsModalRunning())
            about.EndDialog(-2);
    });
    EXPECT_EQ(about.DoModal(), IDCANCEL);
}
