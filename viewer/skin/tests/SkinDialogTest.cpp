/*
 * Drives the skinned dialog through real widget events and pixel grabs: where each skin part and
 * caption button is painted, the window mask and the maximised region, hover and press pictures,
 * the sensitive area that lies offset below each button picture, the key filter, translucent
 * caption drags, activation colours and refusal of the window system's close request. Each
 * test-skin part paints in its own colour, PartColor(n) for bitmap n, so a grabbed pixel shows
 * which part was drawn there. Family swaps the global version query to choose the button offset
 * and restores the default on destruction. Tests that replace g_global's layered function put the
 * saved one back at the end, since g_global is shared by every test.
 */
#include "skin/SkinDialog.h"
#include "testing/TestSkin.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using testskin::IconColor;
using testskin::PartColor;

namespace
{

class TestDialog : public CSkinDialog
{
public:
    // Extra styles are added before Create so the skin sees them when the window is built; the
    // line edit sits in the client and counts returnPressed, which tells tests whether Enter
    // reached it.
    explicit TestDialog(DWORD extraStyle = 0)
        : CSkinDialog(108)
    {
        ModifyStyle(0, extraStyle);
        edit = new QLineEdit(Client());
        edit->setGeometry(20, 20, 100, 24);
        QObject::connect(edit, &QLineEdit::returnPressed, [this] { ++returns; });
    }
    QLineEdit* edit;
    int returns = 0;
    // Ids of every timer message that reached OnTimer, in arrival order.
    std::vector<platform::UINT_PTR> timers;
    using CSkinDialog::OnActivate;

protected:
    void OnTimer(platform::UINT_PTR id) override { timers.push_back(id); }
};

// Offset 4 (every family but 7) unless a test asks for 7.
struct Family {
    explicit Family(int code)
    {
        // Only the extended query is answered; code 7 reports version 6.1 and every other code
        // 5.1, which the sensitive-area test pairs with button offsets 7 and 4.
        g_global.SetVersionQuery([code](bool extended, OSVERSIONINFO& info) {
            if (!extended)
                return false;
            info.dwPlatformId = code == 7 ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_NT;
            info.dwMajorVersion = code == 7 ? 6 : 5;
            info.dwMinorVersion = code == 7 ? 1 : 1;
            return true;
        });
    }
    // Puts back a default-constructed query so later tests see the platform's own answer.
    ~Family() { g_global.SetVersionQuery(CGlobal::PlatformVersionQuery()); }
};

class SkinDialogTest : public ::testing::Test
{
protected:
    testskin::Skin skin;
    Family family { 6 };

    // A modeless dialog of 300 x 200 at (100, 100), shown.
    std::unique_ptr<TestDialog> Make(DWORD extraStyle = 0, const QString& title = QString())
    {
        auto dlg = std::make_unique<TestDialog>(extraStyle);
        dlg->setWindowTitle(title);
        EXPECT_TRUE(dlg->Create());
        dlg->resize(300, 200);
        dlg->move(100, 100);
        dlg->show();
        // Waiting for exposure makes grab() and the synthesized mouse events act on a painted,
        // mapped window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }
    // Grabs the whole widget on every call, so the colour reflects any repaint since the last
    // call.
    static QColor Pixel(QWidget& w, int x, int y) { return w.grab().toImage().pixelColor(x, y); }
};

} // namespace

TEST_F(SkinDialogTest, EveryPartLandsWhereItBelongs)
{
    auto dlg = Make(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    const QImage img = dlg->grab().toImage();
    // The points sample each region of the 300 x 200 dialog. The client is (8, 30, 284, 162), so
    // the left border covers x 0..7, the right x 292..299 and the bottom y 192..199; the three
    // caption buttons are 26 x 18 pictures at x 264, 238 and 212 on row 0, and the caption's right
    // part shows at x 290 after close.
    struct Case {
        QPoint p;
        QColor c;
    } cases[] = {
        { { 5, 20 }, PartColor(0) },
        { { 100, 29 }, PartColor(1) },
        { { 205, 2 }, PartColor(1) },
        { { 295, 20 }, PartColor(2) },
        { { 3, 30 }, PartColor(3) },
        { { 7, 191 }, PartColor(3) },
        { { 0, 192 }, PartColor(4) },
        { { 7, 199 }, PartColor(4) },
        { { 8, 195 }, PartColor(5) },
        { { 291, 199 }, PartColor(5) },
        { { 292, 30 }, PartColor(7) },
        { { 299, 191 }, PartColor(7) },
        { { 292, 192 }, PartColor(6) },
        { { 299, 199 }, PartColor(6) },
        { { 15, 5 }, IconColor(0) },
        { { 38, 28 }, IconColor(0) },
        { { 264, 0 }, PartColor(11) },
        { { 289, 17 }, PartColor(11) },
        { { 238, 0 }, PartColor(9) },
        { { 263, 17 }, PartColor(9) },
        { { 212, 0 }, PartColor(8) },
        { { 237, 17 }, PartColor(8) },
        { { 290, 5 }, PartColor(2) },
        { { 150, 100 }, QColor(Qt::white) },
        { { 8, 30 }, QColor(Qt::white) },
        { { 291, 191 }, QColor(Qt::white) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(img.pixelColor(c.p), c.c) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(dlg->ClientRectInWindow(), QRect(8, 30, 284, 162));
}

TEST_F(SkinDialogTest, FixedBorderClientDoesNotOverlapTheSkin)
{
    auto dlg = Make();
    EXPECT_FALSE(dlg->GetStyle() & WS_THICKFRAME);
    EXPECT_FALSE(dlg->GetStyle() & WS_SYSMENU); // lost at creation
    EXPECT_EQ(dlg->ClientRectInWindow(), QRect(8, 30, 284, 162));
    // A WS_THICKFRAME dialog of the same size gets the same client rectangle, so the border widths
    // do not depend on the frame style.
    auto sizable = Make(WS_THICKFRAME);
    EXPECT_EQ(sizable->ClientRectInWindow(), dlg->ClientRectInWindow());
}

TEST_F(SkinDialogTest, TopCornersAreCutBottomCornersSquare)
{
    auto dlg = Make();
    const QRegion mask = dlg->mask();
    // Only the two top corners are cut, by a small diagonal: (0, 0), (1, 0) and (0, 1) are out
    // while (6, 6), (7, 0) and (0, 7) are in; both bottom corners keep their pixels.
    for (QPoint out :
        { QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(299, 0), QPoint(298, 0), QPoint(299, 1) })
        EXPECT_FALSE(mask.contains(out)) << out.x() << "," << out.y();
    for (QPoint in : { QPoint(7, 0), QPoint(0, 7), QPoint(6, 6), QPoint(293, 6), QPoint(292, 0),
             QPoint(0, 199), QPoint(299, 199), QPoint(150, 100), QPoint(299, 7) })
        EXPECT_TRUE(mask.contains(in)) << in.x() << "," << in.y();
}

TEST_F(SkinDialogTest, MaximisedRegionAndButtonsUseTheOffset)
{
    auto dlg = Make(WS_MAXIMIZEBOX);
    // When the last argument is true the region loses a band of offset pixels on every side: with
    // offset 4, x 3 is out and 4 in, and the right edge keeps 296 but not 297.
    const QRegion region = dlg->Skin().WindowRegion(300, 200, true);
    EXPECT_FALSE(region.contains(QPoint(3, 100)));
    EXPECT_TRUE(region.contains(QPoint(4, 100)));
    EXPECT_FALSE(region.contains(QPoint(100, 3)));
    EXPECT_TRUE(region.contains(QPoint(296, 196)));
    EXPECT_FALSE(region.contains(QPoint(297, 100)));
    // Maximised, the pictures drop by the offset, so close sits at y 4; restore takes maximise's
    // slot at 238 and maximise gets an empty rectangle.
    EXPECT_EQ(dlg->Skin().ButtonPaintRect(CSkinChrome::kClose, 300, WS_MAXIMIZEBOX, false, true),
        QRect(264, 4, 26, 18));
    EXPECT_EQ(dlg->Skin().ButtonPaintRect(CSkinChrome::kRestore, 300, WS_MAXIMIZEBOX, false, true),
        QRect(238, 4, 26, 18));
    EXPECT_TRUE(
        dlg->Skin().ButtonPaintRect(CSkinChrome::kMaximise, 300, WS_MAXIMIZEBOX, false, true).isEmpty());
    // Minimised: maximise and restore side by side left of close, no minimise.
    const DWORD both = WS_MAXIMIZEBOX | WS_MINIMIZEBOX;
    EXPECT_EQ(
        dlg->Skin().ButtonPaintRect(CSkinChrome::kMaximise, 300, both, true, false), QRect(238, 0, 26, 18));
    EXPECT_EQ(
        dlg->Skin().ButtonPaintRect(CSkinChrome::kRestore, 300, both, true, false), QRect(212, 0, 26, 18));
    EXPECT_TRUE(dlg->Skin().ButtonPaintRect(CSkinChrome::kMinimise, 300, both, true, false).isEmpty());
}

TEST_F(SkinDialogTest, HoverShowsTheHoverPictureUntilThePointerLeaves)
{
    auto dlg = Make();
    // The close button's sensitive area lies offset (4) pixels below its picture.
    QTest::mouseMove(dlg.get(), QPoint(270, 10));
    // Bitmap 19 is close's hover picture and 11 its normal one; the grabbed pixel shows the hover
    // picture was painted, not only chosen.
    EXPECT_EQ(dlg->Skin().ButtonPicture(CSkinChrome::kClose), g_global.GetBitmap(19));
    EXPECT_EQ(Pixel(*dlg, 270, 10), PartColor(19));
    QTest::mouseMove(dlg.get(), QPoint(150, 15)); // caption, off the button
    EXPECT_EQ(dlg->Skin().ButtonPicture(CSkinChrome::kClose), g_global.GetBitmap(11));
    QTest::mouseMove(dlg.get(), QPoint(270, 10));
    QTest::mouseMove(dlg.get(), QPoint(150, 100)); // into the client: the non-client area is left
    EXPECT_EQ(dlg->Skin().ButtonPicture(CSkinChrome::kClose), g_global.GetBitmap(11));
    EXPECT_EQ(Pixel(*dlg, 270, 10), PartColor(11));
}

TEST_F(SkinDialogTest, CloseActsOnlyWhenPressedAndReleasedOnIt)
{
    auto dlg = Make();
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(270, 10));
    // The press on close records it, captures the mouse and paints bitmap 15.
    EXPECT_EQ(dlg->Skin().m_pressed, CSkinChrome::Pressed::Close);
    EXPECT_TRUE(dlg->HasCapture());
    EXPECT_EQ(Pixel(*dlg, 270, 10), PartColor(15));
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(150, 100)); // elsewhere: cancelled
    EXPECT_EQ(dlg->Skin().m_pressed, CSkinChrome::Pressed::None);
    EXPECT_FALSE(dlg->HasCapture());
    EXPECT_EQ(dlg->Skin().ButtonPicture(CSkinChrome::kClose), g_global.GetBitmap(11));
    // Processing events lets any queued close run, so visibility afterwards shows that the
    // cancelled press did not close.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());

    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(270, 10));
    // A release a few pixels away but still on close counts; the dialog then ends with IDCANCEL.
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(275, 12));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, 5000));
    EXPECT_EQ(dlg->GetResult(), IDCANCEL);
}

TEST_F(SkinDialogTest, SensitiveAreaIsOffsetBelowThePicture)
{
    for (int code : { 6, 7 }) {
        Family f(code);
        // Picture rows are 0..17 and the sensitive rows run from offset to 18 + offset - 1: with
        // offset 4 a press at y 3 misses, y 21 hits and y 22 misses.
        const int offset = code == 7 ? 7 : 4;
        auto dlg = Make();
        EXPECT_EQ(dlg->Skin().m_buttonOffset, offset);
        // Top rows of the picture: not the button (a caption press instead).
        QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(270, offset - 1));
        EXPECT_EQ(dlg->Skin().m_pressed, CSkinChrome::Pressed::None) << code;
        // Each press is released so the next one starts with nothing pressed.
        QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(270, offset - 1));
        // Rows just below the picture: the button.
        QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(270, 18 + offset - 1));
        EXPECT_EQ(dlg->Skin().m_pressed, CSkinChrome::Pressed::Close) << code;
        QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(150, 100));
        QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(270, 18 + offset));
        EXPECT_EQ(dlg->Skin().m_pressed, CSkinChrome::Pressed::None) << code;
        QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(270, 18 + offset));
    }
}

TEST_F(SkinDialogTest, MaximiseAndMinimiseButtons)
{
    auto dlg = Make(WS_MAXIMIZEBOX | WS_MINIMIZEBOX);
    // x 245 lies in the maximise picture (238..263); bitmap 13 is its pressed picture.
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(245, 10));
    EXPECT_EQ(dlg->Skin().m_pressed, CSkinChrome::Pressed::Maximise);
    EXPECT_EQ(dlg->Skin().ButtonPicture(CSkinChrome::kMaximise), g_global.GetBitmap(13));
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(245, 10));
    EXPECT_TRUE(dlg->IsZoomed());
    // Back to the normal 300 x 200 size so the buttons return to their usual positions.
    dlg->showNormal();
    dlg->resize(300, 200);
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(220, 10));
    EXPECT_EQ(dlg->Skin().m_pressed, CSkinChrome::Pressed::Minimise);
    EXPECT_EQ(dlg->Skin().ButtonPicture(CSkinChrome::kMinimise), g_global.GetBitmap(12));
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(245, 10)); // released on maximise
    // Pressing one button and releasing on another does nothing and clears the pressed state.
    EXPECT_FALSE(dlg->IsZoomed());
    EXPECT_FALSE(dlg->IsIconic());
    EXPECT_EQ(dlg->Skin().m_pressed, CSkinChrome::Pressed::None);
}

TEST_F(SkinDialogTest, KeyFilterSwallowsOnlyTheNamedKeys)
{
    auto dlg = Make();
    // The filter swallows Escape down and up, Enter down and as WM_CHAR, and Alt+F4 (WM_SYSKEYDOWN
    // with VK_F4). Plain F4 and Space pass, and WM_TIMER or mouse messages carrying 27 or 13 in
    // wParam pass too, so the message type is checked, not only the key code.
    struct Case {
        UINT message;
        WPARAM wParam;
        BOOL swallowed;
    } cases[] = {
        { WM_KEYDOWN, VK_ESCAPE, TRUE },
        { WM_KEYUP, VK_ESCAPE, TRUE },
        { WM_KEYDOWN, VK_RETURN, TRUE },
        { WM_CHAR, VK_RETURN, TRUE },
        { WM_SYSKEYDOWN, VK_F4, TRUE },
        { WM_KEYDOWN, VK_F4, FALSE },
        { WM_KEYDOWN, VK_SPACE, FALSE },
        { WM_TIMER, 27, FALSE },
        { WM_TIMER, 13, FALSE },
        { WM_NCMOUSEMOVE, HTTOPLEFT, FALSE },
        { WM_LBUTTONUP, 13, FALSE },
        { WM_MOUSEMOVE, 27, FALSE },
    };
    for (const auto& c : cases) {
        platform::Msg msg;
        msg.hwnd = dlg.get();
        msg.message = c.message;
        msg.wParam = c.wParam;
        // A point far outside the dialog, so no caption part is hit.
        msg.pt = QPoint(-1000, -1000);
        EXPECT_EQ(dlg->PreTranslateMessage(msg), c.swallowed) << std::hex << c.message << " " << c.wParam;
    }
}

TEST_F(SkinDialogTest, EscapeEnterAndAltF4DoNothingWhileTimersStillFire)
{
    // Not made with Make: DoModal creates and runs the dialog, and the zero-delay single shot runs
    // inside its loop.
    TestDialog dlg;
    dlg.resize(300, 200);
    int result = -99;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.edit->setFocus();
        QTest::keyClick(dlg.edit, Qt::Key_Escape);
        QTest::keyClick(dlg.edit, Qt::Key_Return);
        QTest::keyClick(dlg.edit, Qt::Key_F4, Qt::AltModifier);
        // Still modal after Escape, Enter and Alt+F4, and the edit saw no Enter; ordinary typing
        // still reaches it.
        EXPECT_TRUE(dlg.IsModalRunning());
        EXPECT_EQ(dlg.returns, 0);
        QTest::keyClicks(dlg.edit, QStringLiteral("ok"));
        EXPECT_EQ(dlg.edit->text(), QStringLiteral("ok"));
        // Timer ids 27 and 13 equal the Escape and Enter key codes, so these WM_TIMER messages
        // must get past the key filter to be recorded.
        dlg.SetTimer(27, 1);
        dlg.SetTimer(13, 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.timers.size() >= 2; }, 5000));
        dlg.KillTimer(27);
        dlg.KillTimer(13);
        dlg.EndDialog(IDOK);
    });
    result = dlg.DoModal();
    EXPECT_EQ(result, IDOK);
    EXPECT_NE(std::find(dlg.timers.begin(), dlg.timers.end(), 27u), dlg.timers.end());
    EXPECT_NE(std::find(dlg.timers.begin(), dlg.timers.end(), 13u), dlg.timers.end());
}

TEST_F(SkinDialogTest, CaptionDragIsTranslucentSizingIsNot)
{
    auto dlg = Make(WS_THICKFRAME);
    // A caption press makes the dialog translucent at alpha 176 (opacity 176 / 255) and sets
    // WS_EX_LAYERED.
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_TRUE(dlg->Skin().m_translucent);
    EXPECT_NEAR(dlg->windowOpacity(), 176 / 255.0, 0.005);
    EXPECT_TRUE(dlg->GetExStyle() & WS_EX_LAYERED);
    QTest::mouseMove(dlg.get(), QPoint(160, 20));
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_FALSE(dlg->Skin().m_translucent);
    EXPECT_DOUBLE_EQ(dlg->windowOpacity(), 1.0);
    // The drag moved the dialog by the press-to-move distance (10, 5) from (100, 100); the release
    // back at (150, 15) does not move it again.
    EXPECT_EQ(dlg->pos(), QPoint(110, 105));

    // A sizing border: no translucency.
    QTest::mouseMove(dlg.get(), QPoint(296, 100));
    // x 296 lies in the right border (292..299) of a WS_THICKFRAME dialog, so the press starts
    // sizing and the window stays opaque; the 20-pixel drag widens it from 300 to 320.
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(296, 100));
    EXPECT_TRUE(dlg->Skin().m_onSizingBorder);
    EXPECT_DOUBLE_EQ(dlg->windowOpacity(), 1.0);
    QTest::mouseMove(dlg.get(), QPoint(316, 100));
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(316, 100));
    EXPECT_EQ(dlg->width(), 320);
    EXPECT_DOUBLE_EQ(dlg->windowOpacity(), 1.0);
}

TEST_F(SkinDialogTest, WithoutTheLayeredFunctionADragChangesNothing)
{
    auto dlg = Make();
    const auto saved = g_global.GetLayeredFunction();
    // With no layered function a caption press leaves the dialog opaque and without WS_EX_LAYERED.
    g_global.SetLayeredFunction(nullptr);
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_FALSE(dlg->Skin().m_translucent);
    EXPECT_FALSE(dlg->GetExStyle() & WS_EX_LAYERED);
    EXPECT_DOUBLE_EQ(dlg->windowOpacity(), 1.0);
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(150, 15));
    g_global.SetLayeredFunction(saved);
}

TEST_F(SkinDialogTest, ActivationSwitchesIconAndTextColour)
{
    auto dlg = Make();
    // Inactive gives caption text RGB(178, 178, 178) and icon picture 1 at (20, 10); active gives
    // black and icon picture 0.
    dlg->OnActivate(WA_INACTIVE);
    EXPECT_EQ(dlg->Skin().m_captionTextColor, RGB(178, 178, 178));
    EXPECT_EQ(Pixel(*dlg, 20, 10), IconColor(1));
    dlg->OnActivate(WA_ACTIVE);
    EXPECT_EQ(dlg->Skin().m_captionTextColor, RGB(0, 0, 0));
    EXPECT_EQ(Pixel(*dlg, 20, 10), IconColor(0));
}

TEST_F(SkinDialogTest, CaptionTextAndItsMinimisedForm)
{
    // In the expected forms the Korean caption keeps its first word followed by " ...", while
    // "Abcd" stays as it is.
    EXPECT_EQ(
        CSkinChrome::MinimisedCaption(QString::fromUtf8("처리중 입니다.")), QString::fromUtf8("처리중 ..."));
    EXPECT_EQ(CSkinChrome::MinimisedCaption(QStringLiteral("Abcd")), QStringLiteral("Abcd"));
    auto dlg = Make(0, QStringLiteral("MMMM"));
    const QImage img = dlg->grab().toImage();
    // Black text starts at x = 50 below y = 10 and nothing of it left of 50.
    bool inkAt50 = false;
    bool inkLeft = false;
    // Scans x 44..59 over the caption text rows 10..25; any pure black pixel counts as ink.
    for (int y = 10; y < 26; ++y) {
        for (int x = 44; x < 60; ++x) {
            if (img.pixelColor(x, y) == QColor(Qt::black))
                (x < 50 ? inkLeft : inkAt50) = true;
        }
    }
    EXPECT_TRUE(inkAt50);
    EXPECT_FALSE(inkLeft);
}

TEST_F(SkinDialogTest, ButtonControlsStandOnWhite)
{
    auto dlg = Make();
    auto* check = new QCheckBox(QStringLiteral("x"), dlg->Client());
    // Controls placed in the client get white as their palette's window colour.
    EXPECT_EQ(check->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(SkinDialogTest, InactiveCaptionTextIsGrey)
{
    auto dlg = Make(0, QStringLiteral("MMMM"));
    // Counts the pixels of one colour in the caption text band x 50..89, y 10..25, grabbing afresh
    // on each call so it sees the repaint after OnActivate.
    auto inkOf = [&](QColor colour) {
        const QImage img = dlg->grab().toImage();
        int n = 0;
        for (int y = 10; y < 26; ++y) {
            for (int x = 50; x < 90; ++x)
                n += img.pixelColor(x, y) == colour ? 1 : 0;
        }
        return n;
    };
    dlg->OnActivate(WA_INACTIVE);
    EXPECT_GT(inkOf(QColor(178, 178, 178)), 0);
    EXPECT_EQ(inkOf(QColor(Qt::black)), 0);
    dlg->OnActivate(WA_ACTIVE);
    EXPECT_GT(inkOf(QColor(Qt::black)), 0);
    EXPECT_EQ(inkOf(QColor(178, 178, 178)), 0);
}

TEST_F(SkinDialogTest, TheWindowSystemsCloseRequestIsRefused)
{
    auto dlg = Make();
    // What a window manager sends for Alt+F4.
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    // Sent through notify() itself: sendEvent() would clear the spontaneous flag.
    qApp->notify(dlg.get(), &request);
    EXPECT_FALSE(request.isAccepted());
    EXPECT_TRUE(dlg->isVisible());
    // The caption's close button (a WM_CLOSE) still closes it as Cancel.
    dlg->PostMessage(WM_CLOSE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, 5000));
    EXPECT_EQ(dlg->GetResult(), IDCANCEL);
}

namespace
{
// One recorded call to the layered function, together with whether the window already had
// WS_EX_LAYERED at that moment.
struct LayeredCall {
    QWidget* window;
    COLORREF key;
    BYTE alpha;
    DWORD flags;
    bool layeredStyle;
};
std::vector<LayeredCall> g_layeredCalls;
// Records the call and then forwards it to the platform function, so the window's opacity still
// changes during the test.
BOOL RecordLayered(QWidget* window, COLORREF key, BYTE alpha, DWORD flags)
{
    auto* w = qobject_cast<platform::Window*>(window);
    g_layeredCalls.push_back({ window, key, alpha, flags, w && (w->GetExStyle() & WS_EX_LAYERED) });
    return platform::SetLayeredWindowAttributes(window, key, alpha, flags);
}
} // namespace

TEST_F(SkinDialogTest, DragAsksForAlpha176OnceWithTheLayeredStyle)
{
    auto dlg = Make();
    const auto saved = g_global.GetLayeredFunction();
    g_global.SetLayeredFunction(&RecordLayered);
    g_layeredCalls.clear();
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(150, 15));
    QTest::mouseMove(dlg.get(), QPoint(160, 20));
    QTest::mouseMove(dlg.get(), QPoint(170, 25));
    // A press and two moves make a single call: colour key 0, alpha 176 and LWA_ALPHA, made after
    // the layered style is already on.
    ASSERT_EQ(g_layeredCalls.size(), 1u);
    EXPECT_EQ(g_layeredCalls[0].window, dlg.get());
    EXPECT_EQ(g_layeredCalls[0].key, 0u);
    EXPECT_EQ(g_layeredCalls[0].alpha, 176);
    EXPECT_EQ(g_layeredCalls[0].flags, LWA_ALPHA);
    EXPECT_TRUE(g_layeredCalls[0].layeredStyle);
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(170, 25));
    // The release clears WS_EX_LAYERED without a further call to the layered function.
    EXPECT_FALSE(dlg->GetExStyle() & WS_EX_LAYERED);
    EXPECT_EQ(g_layeredCalls.size(), 1u);
    g_global.SetLayeredFunction(saved);
}
