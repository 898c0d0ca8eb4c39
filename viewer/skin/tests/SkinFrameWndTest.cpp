/*
 * Drives the skinned frame window through real events and pixel grabs: caption part and button
 * placement on a 1024 x 768 frame, the menu titles that open popup menus, hover and press
 * pictures, key filtering, opaque caption drags, the maximised offset and region, the minimum
 * tracking size and refusal of the window system's close request. TestFrame forces size and style
 * in PreCreateWindow, puts a key-recording view into the client at creation and can demand a
 * minimum size. The fixture's Make loads the frame with a menu id, 0 meaning no menu, places it at
 * (40, 30) and waits until it is exposed. PopupMenuInterceptor records each popup request with its
 * title, position and owner for the menu tests.
 */
#include "skin/SkinFrameWnd.h"
#include "testing/TestSkin.h"

#include "platform/ControlId.h"
#include "platform/PopupMenu.h"

#include <QKeyEvent>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

using testskin::IconColor;
using testskin::PartColor;

namespace
{

// Records the key of every press it receives, showing which keys got past the frame's filter.
class KeyView : public QWidget
{
public:
    using QWidget::QWidget;
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

class TestFrame : public CSkinFrameWnd
{
public:
    using CSkinFrameWnd::OnActivate;
    KeyView* view = nullptr;
    bool limitSize = false;
    QRect clientAtCreate;

    // The base class runs first, then size and style are forced, so every frame is 1024 x 768 with
    // WS_OVERLAPPEDWINDOW whatever the base chose.
    BOOL PreCreateWindow(platform::CreateStruct& cs) override
    {
        if (!CSkinFrameWnd::PreCreateWindow(cs))
            return FALSE;
        cs.cx = 1024;
        cs.cy = 768;
        cs.style = WS_OVERLAPPEDWINDOW;
        return TRUE;
    }
    // Records the client rectangle as it is at this point, so a test can check the skin's borders
    // were already taken off before the client was built. The view gets AFX_IDW_PANE_FIRST as the
    // frame's first pane and strong focus so it can take key presses.
    BOOL OnCreateClient(platform::CreateContext*) override
    {
        clientAtCreate = GetClientRect();
        view = new KeyView(Client());
        view->setFocusPolicy(Qt::StrongFocus);
        platform::SetDlgCtrlID(view, AFX_IDW_PANE_FIRST);
        return TRUE;
    }

protected:
    // With limitSize the frame cannot be tracked below 1024 x 768; otherwise the info is left as
    // given.
    void OnGetMinMaxInfo(platform::MinMaxInfo& info) override
    {
        if (limitSize)
            info.minTrackSize = QSize(1024, 768);
    }
};

class SkinFrameWndTest : public ::testing::Test
{
protected:
    testskin::Skin skin;

    std::unique_ptr<TestFrame> Make(UINT menu = CSkinFrameWnd::kSkinMenuId, bool limit = false)
    {
        auto frame = std::make_unique<TestFrame>();
        frame->limitSize = limit;
        EXPECT_TRUE(frame->LoadFrame(menu));
        frame->move(40, 30);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return frame;
    }
    static QColor Pixel(QWidget& w, int x, int y) { return w.grab().toImage().pixelColor(x, y); }
};

} // namespace

TEST_F(SkinFrameWndTest, CaptionLayoutOfA1024PixelWindow)
{
    auto frame = Make();
    ASSERT_EQ(frame->size(), QSize(1024, 768));
    EXPECT_FALSE(frame->GetStyle() & WS_SYSMENU);
    const QImage img = frame->grab().toImage();
    // Close covers x 988..1013, maximise 962..987 and minimise 936..961 on rows 0..17, with the
    // caption's right part after x 1013. Titles 0..4 are 48 x 24 pictures from x 200 in steps of
    // 48, bitmaps 20, 23, 26, 29 and 32, ending at 439; their key-coloured pixels show the caption
    // behind. The logo covers 51..157 by 4..26.
    struct Case {
        QPoint p;
        QColor c;
    } cases[] = {
        { { 988, 0 }, PartColor(11) },
        { { 1013, 17 }, PartColor(11) },
        { { 962, 0 }, PartColor(9) },
        { { 987, 17 }, PartColor(9) },
        { { 936, 0 }, PartColor(8) },
        { { 961, 17 }, PartColor(8) },
        { { 935, 0 }, PartColor(1) },
        { { 1015, 5 }, PartColor(2) },
        { { 201, 6 }, PartColor(20) },
        { { 247, 28 }, PartColor(20) },
        { { 249, 6 }, PartColor(23) },
        { { 297, 6 }, PartColor(26) },
        { { 345, 6 }, PartColor(29) },
        { { 393, 6 }, PartColor(32) },
        { { 439, 28 }, PartColor(32) },
        { { 440, 6 }, PartColor(1) },
        { { 200, 5 }, PartColor(1) },
        { { 248, 5 }, PartColor(1) }, // key-colour pixels are left out
        { { 51, 4 }, testskin::kLogoColor },
        { { 157, 26 }, testskin::kLogoColor },
        { { 50, 3 }, PartColor(1) },
        { { 15, 5 }, IconColor(0) },
        { { 500, 400 }, QColor(Qt::white) },
        { { 4, 400 }, PartColor(3) },
        { { 1019, 400 }, PartColor(7) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(img.pixelColor(c.p), c.c) << c.p.x() << "," << c.p.y();
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(frame->TitlePaintRect(t), QRect(200 + 48 * t, 5, 48, 24));
    // The client area (and its first pane) lies inside the skin, already when it is built.
    EXPECT_EQ(frame->ClientRectInWindow(), QRect(8, 30, 1008, 730));
    // 1008 x 730 is the 1024 x 768 frame less 8 + 8 of side borders and 30 + 8 of caption and
    // bottom border.
    EXPECT_EQ(frame->clientAtCreate, QRect(0, 0, 1008, 730));
    EXPECT_EQ(frame->view->geometry(), QRect(0, 0, 1008, 730));
}

TEST_F(SkinFrameWndTest, TitlesOpenTheirPopupsAtTheTitlesBottomLeftCorner)
{
    auto frame = Make();
    platform::PopupMenuInterceptor menus;
    const QPoint origin = frame->GetWindowRect().topLeft();

    // Pressing a title shows its pressed picture, bitmap 21 for title 0, one after its normal
    // bitmap 20.
    QTest::mousePress(frame.get(), Qt::LeftButton, {}, QPoint(210, 10));
    EXPECT_EQ(frame->Skin().m_pressed, CSkinChrome::Pressed::Title);
    EXPECT_EQ(frame->TitlePicture(0), g_global.GetBitmap(21));
    EXPECT_EQ(Pixel(*frame, 210, 10), PartColor(21));
    // A release within the pressed title opens its popup once at the title's bottom-left corner in
    // screen coordinates, window origin plus (200, 5 + 24), owned by the frame; the picture then
    // returns to normal.
    QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, QPoint(220, 20));
    ASSERT_EQ(menus.Count(), 1);
    EXPECT_EQ(menus.Last().title, QString::fromUtf8("파일(&F)"));
    EXPECT_EQ(menus.Last().pos, origin + QPoint(200, 29));
    EXPECT_EQ(menus.Last().owner.data(), frame.get());
    EXPECT_EQ(frame->TitlePicture(0), g_global.GetBitmap(20));
    EXPECT_EQ(frame->Skin().m_pressed, CSkinChrome::Pressed::None);

    // Pressed on one title and released on another: the other opens.
    QTest::mousePress(frame.get(), Qt::LeftButton, {}, QPoint(210, 10));
    // x 350 falls in title 3 (344..391), so that title's popup opens at x 200 + 3 * 48 = 344.
    QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, QPoint(350, 10));
    ASSERT_EQ(menus.Count(), 2);
    EXPECT_EQ(menus.Last().title, QString::fromUtf8("지도(&M)"));
    EXPECT_EQ(menus.Last().pos, origin + QPoint(344, 29));

    // Released outside every title: nothing.
    QTest::mousePress(frame.get(), Qt::LeftButton, {}, QPoint(300, 10));
    QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, QPoint(600, 15));
    EXPECT_EQ(menus.Count(), 2);
    // The pressed title 2 is back at its normal bitmap 26 after a release that opened nothing.
    EXPECT_EQ(frame->TitlePicture(2), g_global.GetBitmap(26));

    // A title released without a press on a title opens nothing either.
    QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, QPoint(210, 10));
    EXPECT_EQ(menus.Count(), 2);
}

TEST_F(SkinFrameWndTest, HoverOverTitlesAndButtons)
{
    auto frame = Make();
    // Hovering over title 1 shows bitmap 25, two after its normal 23, and leaves title 0 at its
    // normal picture.
    QTest::mouseMove(frame.get(), QPoint(260, 10));
    EXPECT_EQ(frame->TitlePicture(1), g_global.GetBitmap(25));
    EXPECT_EQ(frame->TitlePicture(0), g_global.GetBitmap(20));
    QTest::mouseMove(frame.get(), QPoint(970, 10)); // maximise, its sensitive area offset below
    // Leaving the title resets it, and the maximise button shows its hover bitmap 17.
    EXPECT_EQ(frame->TitlePicture(1), g_global.GetBitmap(23));
    EXPECT_EQ(frame->Skin().ButtonPicture(CSkinChrome::kMaximise), g_global.GetBitmap(17));
    EXPECT_EQ(Pixel(*frame, 970, 10), PartColor(17));
    QTest::mouseMove(frame.get(), QPoint(500, 400)); // into the client
    EXPECT_EQ(frame->Skin().ButtonPicture(CSkinChrome::kMaximise), g_global.GetBitmap(9));
}

TEST_F(SkinFrameWndTest, CloseButtonClosesTitlePressDoesNot)
{
    auto frame = Make();
    platform::PopupMenuInterceptor menus;
    QTest::mousePress(frame.get(), Qt::LeftButton, {}, QPoint(210, 10));
    // A press that began on a title and ends on close neither closes the frame nor opens a menu.
    QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, QPoint(1000, 12));
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(menus.Count(), 0);

    QTest::mousePress(frame.get(), Qt::LeftButton, {}, QPoint(1000, 12));
    EXPECT_EQ(frame->Skin().m_pressed, CSkinChrome::Pressed::Close);
    // Close's pressed picture is bitmap 15; a release still within close then closes the frame.
    EXPECT_EQ(frame->Skin().ButtonPicture(CSkinChrome::kClose), g_global.GetBitmap(15));
    QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, QPoint(1001, 13));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 5000));
}

TEST_F(SkinFrameWndTest, EscapeAndAltF4AreSwallowedEnterPasses)
{
    auto frame = Make();
    frame->view->setFocus();
    // Escape and Alt+F4 are swallowed and the frame stays open, while Return and Space reach the
    // view; unlike the dialog's filter, Enter passes here.
    QTest::keyClick(frame->view, Qt::Key_Escape);
    QTest::keyClick(frame->view, Qt::Key_F4, Qt::AltModifier);
    QTest::keyClick(frame->view, Qt::Key_Return);
    QTest::keyClick(frame->view, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    std::vector<int> got;
    for (int k : frame->view->keys) {
        if (k != Qt::Key_Alt) // the modifier's own press reaches the view
            got.push_back(k);
    }
    EXPECT_EQ(got, (std::vector<int> { Qt::Key_Return, Qt::Key_Space }));
}

TEST_F(SkinFrameWndTest, DragByCaptionStaysOpaque)
{
    auto frame = Make();
    // A caption press and a drag of (50, 10) move the frame from (40, 30) to (90, 40) while it
    // stays opaque and without WS_EX_LAYERED.
    QTest::mousePress(frame.get(), Qt::LeftButton, {}, QPoint(600, 15));
    EXPECT_DOUBLE_EQ(frame->windowOpacity(), 1.0);
    EXPECT_FALSE(frame->GetExStyle() & WS_EX_LAYERED);
    QTest::mouseMove(frame.get(), QPoint(650, 25));
    EXPECT_DOUBLE_EQ(frame->windowOpacity(), 1.0);
    QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, QPoint(600, 15));
    EXPECT_EQ(frame->pos(), QPoint(90, 40));
}

TEST_F(SkinFrameWndTest, MaximisedButtonsAndRegionUseTheOffset)
{
    auto frame = Make();
    frame->ShowWindow(SW_MAXIMIZE);
    ASSERT_TRUE(frame->IsZoomed());
    const int w = frame->width();
    const int offset = frame->Skin().m_buttonOffset;
    EXPECT_EQ(offset, 7); // this platform reports the newest family
    const QImage img = frame->grab().toImage();
    // Close's picture starts on row offset with the caption above it, and restore's picture,
    // bitmap 10, stands where maximise was; the region leaves out the outer offset pixels on the
    // left and top.
    EXPECT_EQ(img.pixelColor(w - 36, offset), PartColor(11));
    EXPECT_EQ(img.pixelColor(w - 36, offset - 1), PartColor(1));
    EXPECT_EQ(img.pixelColor(w - 62, offset), PartColor(10)); // restore in place of maximise
    const QRegion mask = frame->GetWindowRgn();
    EXPECT_FALSE(mask.contains(QPoint(offset - 1, 100)));
    EXPECT_TRUE(mask.contains(QPoint(offset, 100)));
    EXPECT_FALSE(mask.contains(QPoint(100, offset - 1)));
    EXPECT_TRUE(mask.contains(QPoint(100, offset)));
    frame->ShowWindow(SW_RESTORE);
    // Restored, the region includes row 0 again.
    EXPECT_TRUE(frame->GetWindowRgn().contains(QPoint(100, 0)));
}

TEST_F(SkinFrameWndTest, WithoutAMenuThereAreNoTitles)
{
    auto frame = Make(0);
    platform::PopupMenuInterceptor menus;
    EXPECT_EQ(frame->GetSkinMenu(), nullptr);
    // Without a menu the caption is drawn where title 0 would be; a press there marks nothing
    // pressed and no popup opens.
    EXPECT_EQ(Pixel(*frame, 210, 10), PartColor(1));
    QTest::mousePress(frame.get(), Qt::LeftButton, {}, QPoint(210, 10));
    EXPECT_EQ(frame->Skin().m_pressed, CSkinChrome::Pressed::None);
    QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, QPoint(210, 10));
    EXPECT_EQ(menus.Count(), 0);
}

TEST_F(SkinFrameWndTest, MissingTitlesTakeNoPlaceAndNoClicks)
{
    // A second test skin built with false, alive when the frame is made, leaves every title
    // without a picture, and each title's hit rectangle is then empty.
    testskin::Skin noTitles(false);
    auto frame = Make();
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(frame->TitlePicture(t), nullptr);
        EXPECT_TRUE(frame->TitleHitRect(t, frame->GetWindowRect()).isEmpty());
    }
}

TEST_F(SkinFrameWndTest, MinimumTrackingSize)
{
    auto frame = Make(CSkinFrameWnd::kSkinMenuId, true);
    // The minimum from OnGetMinMaxInfo becomes the widget's minimumSize, so a resize to 800 x 600
    // stays at 1024 x 768; without the limit the resize is taken as asked.
    EXPECT_EQ(frame->minimumSize(), QSize(1024, 768));
    frame->resize(800, 600);
    EXPECT_EQ(frame->size(), QSize(1024, 768));
    auto free = Make();
    free->resize(800, 600);
    EXPECT_EQ(free->size(), QSize(800, 600));
}

TEST_F(SkinFrameWndTest, InactiveCaption)
{
    auto frame = Make();
    frame->OnActivate(WA_INACTIVE);
    EXPECT_EQ(Pixel(*frame, 20, 10), IconColor(1));
    EXPECT_EQ(frame->Skin().m_captionTextColor, RGB(178, 178, 178));
}

TEST_F(SkinFrameWndTest, KeyFilterLooksOnlyAtKeyboardMessages)
{
    auto frame = Make();
    // Escape is swallowed with or without Alt, and so is Alt+F4; plain F4 and Enter pass, as do
    // timer and mouse messages carrying the same wParam values.
    struct Case {
        UINT message;
        WPARAM wParam;
        BOOL swallowed;
    } cases[] = {
        { WM_KEYDOWN, VK_ESCAPE, TRUE },
        { WM_KEYUP, VK_ESCAPE, TRUE },
        { WM_SYSKEYDOWN, VK_ESCAPE, TRUE },
        { WM_SYSKEYDOWN, VK_F4, TRUE },
        { WM_KEYDOWN, VK_F4, FALSE },
        { WM_KEYDOWN, VK_RETURN, FALSE },
        { WM_TIMER, 27, FALSE },
        { WM_TIMER, VK_F4, FALSE },
        { WM_MOUSEMOVE, 27, FALSE },
        { WM_RBUTTONDOWN, 27, FALSE },
    };
    for (const auto& c : cases) {
        platform::Msg msg;
        // Addressed to the view rather than the frame: the filter acts on messages for the frame's
        // children as well.
        msg.hwnd = frame->view;
        msg.message = c.message;
        msg.wParam = c.wParam;
        msg.pt = QPoint(-1000, -1000);
        EXPECT_EQ(frame->PreTranslateMessage(msg), c.swallowed) << std::hex << c.message << " " << c.wParam;
    }
}

TEST_F(SkinFrameWndTest, TheWindowSystemsCloseRequestIsRefused)
{
    auto frame = Make();
    QCloseEvent request;
    // A spontaneous close event, the form the window system sends, is refused and the frame stays
    // visible.
    QSpontaneKeyEvent::setSpontaneous(&request);
    qApp->notify(frame.get(), &request);
    EXPECT_FALSE(request.isAccepted());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->close()); // the program's own close goes through
}

TEST_F(SkinFrameWndTest, ButtonsReactOffsetBelowTheirPictures)
{
    auto frame = Make();
    // Close picture rows are 0..17; its sensitive rows run from offset to 18 + offset - 1 over
    // columns 988..1013, with maximise and minimise beside it at 962..987 and 936..961. Titles
    // react exactly over their pictures, 200..439 by 5..28.
    const int offset = frame->Skin().m_buttonOffset;
    struct Case {
        QPoint p;
        CSkinChrome::Pressed pressed;
    } cases[] = {
        { { 1000, offset - 1 }, CSkinChrome::Pressed::None }, // top rows of the close picture: caption
        { { 1000, offset }, CSkinChrome::Pressed::Close },
        { { 1000, 18 + offset - 1 }, CSkinChrome::Pressed::Close }, // below the picture, still close
        { { 1000, 18 + offset }, CSkinChrome::Pressed::None },
        { { 988, 10 }, CSkinChrome::Pressed::Close },
        { { 1013, 10 }, CSkinChrome::Pressed::Close },
        { { 1014, 10 }, CSkinChrome::Pressed::None },
        { { 987, 10 }, CSkinChrome::Pressed::Maximise }, // maximise
        { { 962, 10 }, CSkinChrome::Pressed::Maximise },
        { { 961, 10 }, CSkinChrome::Pressed::Minimise }, // minimise
        { { 936, 10 }, CSkinChrome::Pressed::Minimise },
        { { 935, 10 }, CSkinChrome::Pressed::None },
        { { 200, 5 }, CSkinChrome::Pressed::Title }, // titles: exactly their pictures
        { { 439, 28 }, CSkinChrome::Pressed::Title },
        { { 440, 10 }, CSkinChrome::Pressed::None },
        { { 199, 10 }, CSkinChrome::Pressed::None },
        { { 300, 4 }, CSkinChrome::Pressed::None },
        { { 300, 29 }, CSkinChrome::Pressed::None },
    };
    for (const auto& c : cases) {
        QTest::mousePress(frame.get(), Qt::LeftButton, {}, c.p);
        EXPECT_EQ(frame->Skin().m_pressed, c.pressed) << c.p.x() << "," << c.p.y();
        QTest::mouseRelease(frame.get(), Qt::LeftButton, {}, QPoint(600, 400)); // in the client: no action
        EXPECT_EQ(frame->Skin().m_pressed, CSkinChrome::Pressed::None);
        frame->move(40, 30);
    }
    // None of the presses, each released in the client, closed, maximised or minimised the frame.
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->IsZoomed());
}
