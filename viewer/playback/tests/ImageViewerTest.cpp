// The captured-frame viewer: its size from the picture, the picture on show, its menu, and saving
// the frame from it with each outcome of the folder prompt and the save.

#include "playback/ImageViewer.h"
#include "FakeMainFrame.h"
#include "TestFrames.h"
#include "platform/CommandIds.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "skin/Global.h"

#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using quorvel_test::GrabFrame;
using quorvel_test::ReadFrameIndex;

namespace
{

// A folder prompt that answers every Browse call with the preset choice and counts the calls, so a
// test can script the prompt's outcome and check how often the viewer asked; it is put in place
// through ScopedFolderBrowser.
class ScriptedFolders : public platform::FolderBrowser
{
public:
    // The outcome handed back by each Browse call; it is set before the viewer runs.
    platform::FolderChoice choice;
    int calls = 0;
    platform::FolderChoice Browse(QWidget*, const QString&, const QString&) override
    {
        ++calls;
        return choice;
    }
};

// Finds the menu action carrying a command id, so it can be pushed as the popup interceptor's
// scripted choice.
QAction* Item(QMenu* menu, UINT id)
{
    return platform::FindCommand(menu, id);
}

// Runs the viewer modally and calls `inside` once it is up; the viewer is then cancelled unless
// something inside ended it. Returns DoModal's result.
int RunModal(CImageViewer& viewer, std::function<void()> inside)
{
    // A zero-delay single shot fires only once the event loop inside DoModal is running, so the
    // checks see the viewer already shown and modal; `inside` is captured by value and the viewer
    // by reference.
    QTimer::singleShot(0, &viewer, [&viewer, inside] {
        EXPECT_TRUE(viewer.IsModalRunning());
        EXPECT_TRUE(viewer.isVisible());
        inside();
        // A result of IDCANCEL here means nothing inside ended the run, so cancelling makes
        // DoModal return instead of waiting; a result already set, such as IDOK from the close
        // item, is left as it is.
        if (viewer.GetResult() == IDCANCEL)
            viewer.EndDialog(IDCANCEL);
    });
    return viewer.DoModal();
}

// Nothing has ended the modal run so far.
bool StillOpen(const CImageViewer& viewer)
{
    return viewer.IsModalRunning() && viewer.isVisible() && viewer.GetResult() == IDCANCEL;
}

} // namespace

TEST(ImageViewer, OpensAtThePicturesSizeAndShowsIt)
{
    // The grabbed frame carries its index as a readable mark, so shown and saved pictures can be
    // traced back to frame 21.
    const QImage picture = GrabFrame(21);
    ASSERT_EQ(ReadFrameIndex(picture), 21);
    CImageViewer viewer;
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Quorvel ImageViewer"));
    viewer.SetImage(&picture);
    viewer.SetFrameNumber(21);
    RunModal(viewer, [&] {
        // 652x492 is the 640x480 picture plus a 6-pixel margin on every side: 640 + 2*6 = 652 and
        // 480 + 2*6 = 492.
        EXPECT_EQ(viewer.GetClientRect().size(), QSize(652, 492));
        const QRect client = viewer.ClientRectInWindow();
        // The window size is the client size plus the frame widths on each side, taken from where
        // the client rectangle sits inside the window.
        EXPECT_EQ(viewer.size(),
            QSize(652 + client.left() + (viewer.width() - client.right() - 1),
                492 + client.top() + (viewer.height() - client.bottom() - 1)));
        const QImage shown = viewer.Client()->grab().toImage();
        EXPECT_EQ(shown.size(), QSize(652, 492));
        // Cutting the 640x480 area at (6,6) out of the grab still reads frame 21, showing the
        // picture drawn unscaled inside the margin.
        EXPECT_EQ(ReadFrameIndex(shown.copy(6, 6, 640, 480)), 21);
        EXPECT_EQ(shown.pixelColor(2, 2).rgb(), g_global.GetQColor(1).rgb()); // the margin: the client colour
        EXPECT_EQ(shown.pixelColor(6, 6).rgb(), picture.pixelColor(0, 0).rgb());
        // Client pixel (645,485) is the picture's last pixel (639,479) moved by the 6-pixel
        // margin.
        EXPECT_EQ(shown.pixelColor(645, 485).rgb(), picture.pixelColor(639, 479).rgb());
    });
    // The caller still owns an intact picture.
    EXPECT_EQ(ReadFrameIndex(picture), 21);
    // The viewer hands back the very pointer it was given.
    EXPECT_EQ(viewer.GetImage(), &picture);
}

TEST(ImageViewer, RightButtonMenuAndItsClose)
{
    const QImage picture = GrabFrame(5);
    CImageViewer viewer;
    viewer.SetImage(&picture);
    QMenu* menu = viewer.ImageMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("IMAGE MENU"));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(platform::CommandId(menu->actions()[0]), ID_IMAGE_SAVE);
    EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8("이미지 저장"));
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_EQ(platform::CommandId(menu->actions()[2]), ID_IMAGE_CLOSE);
    EXPECT_EQ(menu->actions()[2]->text(), QString::fromUtf8("닫기"));

    // The interceptor answers each popup with the next pushed choice in order: the first right
    // click gets nullptr, a dismissal, and the second gets the close item.
    platform::PopupMenuInterceptor menus;
    menus.PushChoice(nullptr); // first press: dismissed
    menus.PushChoice(Item(menu, ID_IMAGE_CLOSE));
    const int result = RunModal(viewer, [&] {
        QTest::mouseClick(viewer.Client(), Qt::RightButton, {}, QPoint(100, 100));
        ASSERT_EQ(menus.Count(), 1);
        EXPECT_EQ(menus.Last().owner, &viewer);
        EXPECT_EQ(menus.Last().title, QStringLiteral("IMAGE MENU"));
        // A dismissed menu runs no command, so the modal run goes on.
        EXPECT_TRUE(StillOpen(viewer));
        QTest::mouseClick(viewer.Client(), Qt::RightButton, {}, QPoint(100, 100));
        EXPECT_EQ(menus.Count(), 2);
    });
    // The close item ends the run with IDOK, so RunModal's cancel is skipped and the menu was
    // shown exactly twice.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(menus.Count(), 2);
}

TEST(ImageViewer, SaveWritesTheFrameUnderTheCurrentRecordingsName)
{
    FakeMainFrame frame;
    frame.document.SetCurrentPath(QStringLiteral("/card/DCIM/clip.avi"));
    const QImage picture = GrabFrame(34);
    QTemporaryDir dir;
    ScriptedFolders folders;
    folders.choice = { platform::FolderChoice::Kind::Folder, dir.path() };
    platform::ScopedFolderBrowser scoped(&folders);
    platform::MessageBoxInterceptor boxes;

    CImageViewer viewer(&frame);
    viewer.SetImage(&picture);
    viewer.SetFrameNumber(1234);
    RunModal(viewer, [&] {
        // The name is the recording's at the moment of the command.
        frame.document.SetCurrentPath(QStringLiteral("/card/DCIM/later.mp4"));
        viewer.OnCmdMsg(ID_IMAGE_SAVE, nullptr);
        EXPECT_TRUE(StillOpen(viewer));
        // The second save writes the same name into the same folder, so one file remains while the
        // prompt and the success box each come twice.
        viewer.OnSaveImage(); // again: same file
        EXPECT_TRUE(StillOpen(viewer));
    });
    EXPECT_EQ(folders.calls, 2);
    const QString path = dir.filePath(QStringLiteral("later_1234.jpg"));
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull()) << path.toStdString();
    // The file holds the 640x480 picture itself, not the 652x492 client with its margin.
    EXPECT_EQ(saved.size(), QSize(640, 480));
    EXPECT_EQ(ReadFrameIndex(saved), 34);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    ASSERT_EQ(boxes.Count(), 2);
    for (const auto& box : boxes.Records()) {
        EXPECT_EQ(box.text, QString::fromUtf8("이미지 저장에 성공하였습니다."));
        EXPECT_EQ(box.caption, QString::fromUtf8("Quorvel - 정보창"));
        EXPECT_EQ(box.icon, platform::MessageIcon::Information);
        EXPECT_EQ(box.owner, &viewer);
    }
    EXPECT_EQ(viewer.GetImage(), &picture);
}

TEST(ImageViewer, SaveFailuresAreReportedAndTheViewerStays)
{
    FakeMainFrame frame;
    frame.document.SetCurrentPath(QStringLiteral("/card/clip.avi"));
    const QImage picture = GrabFrame(8);
    QTemporaryDir dir;
    struct Case {
        platform::FolderChoice choice;
        QString message;
    } cases[] = {
        { { platform::FolderChoice::Kind::NoItem, QString() },
            QString::fromUtf8("폴더 열기에 실패했습니다.") },
        { { platform::FolderChoice::Kind::NoPath, QString() }, QString::fromUtf8("잘못된 폴더입니다.") },
        { { platform::FolderChoice::Kind::Folder, dir.filePath(QStringLiteral("gone")) },
            QString::fromUtf8("이미지 저장중 오류가 발생하였습니다.") },
    };
    // Each case gets its own prompt, interceptor and viewer, so the box count starts at zero;
    // every failure shows exactly one box owned by the viewer and leaves it open.
    for (const auto& c : cases) {
        ScriptedFolders folders;
        folders.choice = c.choice;
        platform::ScopedFolderBrowser scoped(&folders);
        platform::MessageBoxInterceptor boxes;
        CImageViewer viewer(&frame);
        viewer.SetImage(&picture);
        viewer.SetFrameNumber(8);
        RunModal(viewer, [&] {
            viewer.OnSaveImage();
            EXPECT_TRUE(StillOpen(viewer));
        });
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().text, c.message);
        EXPECT_EQ(boxes.Last().owner, &viewer);
    }
    // No case leaves anything behind, not even the subfolder named in the third case, where the
    // prompt succeeds but the write fails.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(ImageViewer, AViewerWithoutParentNamesTheFileFromTheApplicationsFrame)
{
    // The video view makes the viewer with no parent: the recording's name then comes from the
    // application's main window.
    struct Case {
        const char* name;
        bool registered;
        bool parented;
        QString expected;
    } cases[] = {
        { "no parent, frame registered", true, false, QStringLiteral("drive_77.jpg") },
        { "no parent, no frame at all", false, false, QStringLiteral("_77.jpg") },
        { "the owner's frame comes first", true, true, QStringLiteral("own_77.jpg") },
    };
    const QImage picture = GrabFrame(21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMainFrame appFrame;
        appFrame.document.SetCurrentPath(QStringLiteral("/card/DCIM/drive.avi"));
        FakeMainFrame ownFrame;
        ownFrame.document.SetCurrentPath(QStringLiteral("/card/DCIM/own.avi"));
        // The application frame is a global registration, so it is set for each case and cleared
        // straight after the run.
        SetApplicationMainFrame(c.registered ? &appFrame : nullptr);
        QTemporaryDir dir;
        ScriptedFolders folders;
        folders.choice = { platform::FolderChoice::Kind::Folder, dir.path() };
        platform::ScopedFolderBrowser scoped(&folders);
        platform::MessageBoxInterceptor boxes;

        // With no parent the name comes from the registered application frame (drive_77.jpg); with
        // neither, the name part is empty and "_77.jpg" is left; with a parent, its frame's
        // document wins over the registered one (own_77.jpg).
        CImageViewer viewer(c.parented ? &ownFrame : nullptr);
        viewer.SetImage(&picture);
        viewer.SetFrameNumber(77);
        RunModal(viewer, [&] { viewer.OnSaveImage(); });
        SetApplicationMainFrame(nullptr);

        // Joining the folder's file list with '|' checks that the expected file is the only one
        // there.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(QLatin1Char('|')), c.expected);
        EXPECT_EQ(ReadFrameIndex(QImage(dir.filePath(c.expected))), 21);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().text, QString::fromUtf8("이미지 저장에 성공하였습니다."));
    }
}

TEST(ImageViewer, AFrameThatIsGoneIsNoLongerTheApplicationsFrame)
{
    auto frame = std::make_unique<FakeMainFrame>();
    SetApplicationMainFrame(frame.get());
    QWidget lone;
    // A widget with no frame above it falls back to the registered application frame.
    EXPECT_EQ(GetMainFrame(&lone), frame.get());
    // Destroying the frame drops its registration, so both the direct lookup and the widget's
    // fallback then give null.
    frame.reset();
    EXPECT_EQ(ApplicationMainFrame(), nullptr);
    EXPECT_EQ(GetMainFrame(&lone), nullptr);
}
