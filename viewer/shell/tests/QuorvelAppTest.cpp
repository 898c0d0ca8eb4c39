/*
 * Drives the application object through start-up, commands and exit, with settings redirected to
 * one temporary folder and the program placed in another. The fixture's Services starts from
 * DefaultServices and swaps in a program path inside the test folder. It also swaps the hand-over
 * hooks: they kill nothing, record each launch path instead of launching, and do not pause. Tests
 * replace further services, such as startImaging or createFrame, to force failures. An interceptor
 * catches message boxes so their count and text can be checked, and most tests end with
 * ExitInstance.
 */
#include "shell/QuorvelApp.h"
#include "testing/TestSkin.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/FrameWnd.h"
#include "platform/MessageBox.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrame.h"
#include "skin/Global.h"
#include "skin/ProgressViewer.h"
#include "views/ContentListView.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

class QuorvelAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settingsDir.isValid());
        ASSERT_TRUE(m_programDir.isValid());
        // Settings go to a folder of the test, never to the user's configuration.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        // Both native and INI user-scope settings are redirected, so whichever format the app uses
        // lands in the test folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }

    // Services of a program file in the test's folder; nothing on the machine is ended or started.
    CQuorvelApp::Services Services(const QString& fileName = QStringLiteral("quorvel"))
    {
        CQuorvelApp::Services s = CQuorvelApp::DefaultServices();
        const QString path = m_programDir.path() + QLatin1Char('/') + fileName;
        // The program file need not exist; only its path is reported. Its file name is what the
        // update test changes.
        s.ownProgramPath = [path] { return path; };
        s.handOver.killOne = [](const QString&) { return 0; };
        // The comma expression records the path, then returns TRUE as a successful launch.
        s.handOver.launch = [this](const QString& p) { return m_launched << p, TRUE; };
        s.handOver.pause = [](std::chrono::milliseconds) {};
        return s;
    }

    testskin::Skin skin;
    platform::MessageBoxInterceptor boxes;
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_programDir;
    QStringList m_launched;
};

} // namespace

TEST_F(QuorvelAppTest, NormalStartShowsTheMainWindowWithItsLayout)
{
    CQuorvelApp app(Services());
    // The constructor alone registers the instance, before InitInstance runs.
    EXPECT_EQ(CQuorvelApp::Instance(), &app);
    ASSERT_TRUE(app.InitInstance());
    // The program folder is the program path's directory with a trailing slash.
    EXPECT_EQ(app.programFolder, m_programDir.path() + QLatin1Char('/'));
    EXPECT_EQ(app.IsNormalInstance(), 1);

    CMainFrame* frame = app.GetMainWnd();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_EQ(frame->size(), QSize(1024, 768));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Quorvel"));
    EXPECT_EQ(frame->GetActiveView(), frame->GetContentListView());
    EXPECT_EQ(frame->GetDocument(), app.GetDocument());
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(m_launched.isEmpty());
    EXPECT_EQ(app.ExitInstance(0), 0);
}

TEST_F(QuorvelAppTest, TheMainWindowIsTheFrameOfWindowsMadeWithoutParent)
{
    {
        CQuorvelApp app(Services());
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.GetMainWnd(), nullptr);
        EXPECT_EQ(ApplicationMainFrame(), app.GetMainWnd());
        QWidget lone;
        // A widget with no parent still resolves to the application's frame.
        EXPECT_EQ(GetMainFrame(&lone), app.GetMainWnd());
        app.ExitInstance(0);
    }
    // Once the app object is destroyed, the global frame pointer is cleared.
    EXPECT_EQ(ApplicationMainFrame(), nullptr);
}

TEST_F(QuorvelAppTest, StandardDialogsSpeakKoreanAndTheWebEngineKeepsQuietFromTheStart)
{
    // Only the constructor has run at this point, so the translations, the logging rule and the
    // web engine flags are already in place before InitInstance.
    CQuorvelApp app(Services());
    // Qt's own texts: the buttons of every standard box and the dialogs' captions.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral(u"취소"));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral(u"취소"));
    EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Fit page"), QStringLiteral(u"쪽 맞춤"));
    // The program's own texts are Korean already and stay as they are.
    EXPECT_EQ(CQuorvelApp::OleInitFailedText(),
        QStringLiteral(u"OLE를 초기화할 수 없습니다. OLE 라이브러리 버전이 올바른지 확인하십시오."));

    // The web engine's start-up dump is off.
    EXPECT_FALSE(QLoggingCategory("qt.webenginecontext").isInfoEnabled());
    EXPECT_FALSE(qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"));
}

TEST_F(QuorvelAppTest, FailingStartUpServiceShowsString101AndEndsWithoutWindow)
{
    // When which is 0, startImaging fails; when it is 1, startComponents fails. Either failure
    // alone must abort the start with exactly one box, so the box count is cleared on each pass.
    for (int which = 0; which < 2; ++which) {
        boxes.Clear();
        CQuorvelApp::Services s = Services();
        (which == 0 ? s.startImaging : s.startComponents) = [] { return false; };
        CQuorvelApp app(s);
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.GetMainWnd(), nullptr);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().text, CQuorvelApp::OleInitFailedText());
        EXPECT_EQ(boxes.Last().text,
            QString::fromUtf8("OLE를 초기화할 수 없습니다. OLE 라이브러리 버전이 올바른지 확인하십시오."));
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Quorvel")) << "the framework's standard box";
        // ExitInstance passes back the code it is given, 1 here.
        EXPECT_EQ(app.ExitInstance(1), 1);
    }
}

TEST_F(QuorvelAppTest, UpdateCopyPutsItselfInPlaceStartsTheViewerAndEnds)
{
    const QString update = m_programDir.path() + QStringLiteral("/quorvelupdate");
    // A real executable file is copied to the program path under the update name.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), update));
    CQuorvelApp app(Services(QStringLiteral("quorvelupdate")));
    EXPECT_EQ(app.IsNormalInstance(), 0);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    EXPECT_EQ(boxes.Count(), 0);
    // The update copy launches the normal program in the same folder exactly once and shows no
    // box. Afterwards a file named quorvel exists there.
    EXPECT_EQ(m_launched, QStringList { m_programDir.path() + QStringLiteral("/quorvel") });
    EXPECT_TRUE(QFile::exists(m_programDir.path() + QStringLiteral("/quorvel")));
}

TEST_F(QuorvelAppTest, FrameThatCannotBeBuiltEndsTheStart)
{
    CQuorvelApp::Services s = Services();
    s.createFrame = [] {
        auto frame = std::make_unique<CMainFrame>();
        auto views = CMainFrame::DefaultViews();
        // Only the video factory fails, which is enough for InitInstance to return false with no
        // main window.
        views.video = [](QWidget*, platform::CreateContext*) { return nullptr; };
        frame->SetViewFactories(views);
        return frame;
    };
    CQuorvelApp app(s);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetMainWnd(), nullptr);
}

TEST_F(QuorvelAppTest, RecentFileListIsReadAtStartAndWrittenAtExit)
{
    {
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
        // Entries 1, 3 and 5 are written, with gaps between them.
        settings.setValue(QStringLiteral("Recent File List/File1"), QStringLiteral("/media/a"));
        settings.setValue(QStringLiteral("Recent File List/File3"), QStringLiteral("/media/c"));
        settings.setValue(QStringLiteral("Recent File List/File5"), QStringLiteral("/media/e"));
    }
    {
        // A start that ends early leaves the list alone.
        CQuorvelApp::Services s = Services();
        s.startImaging = [] { return false; };
        CQuorvelApp failed(s);
        // The ExitInstance of a failed start must not rewrite the stored list.
        EXPECT_FALSE(failed.InitInstance());
        failed.ExitInstance(1);
        QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
        EXPECT_EQ(
            settings.value(QStringLiteral("Recent File List/File1")).toString(), QStringLiteral("/media/a"));
    }
    CQuorvelApp app(Services());
    ASSERT_TRUE(app.InitInstance());
    // The list read back holds /media/a and /media/c; the File5 entry is not among them.
    EXPECT_EQ(app.RecentFiles(), (QStringList { QStringLiteral("/media/a"), QStringLiteral("/media/c") }));
    app.ExitInstance(0);
    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
    // At exit the list is written without gaps: /media/c moves from File3 to File2, and File3 is
    // removed.
    EXPECT_EQ(
        settings.value(QStringLiteral("Recent File List/File2")).toString(), QStringLiteral("/media/c"));
    EXPECT_FALSE(settings.contains(QStringLiteral("Recent File List/File3")));
}

TEST_F(QuorvelAppTest, AboutCommandShowsTheNormalisedFileVersion)
{
    EXPECT_EQ(CQuorvelApp::AboutVersionText(), QStringLiteral("Quorvel S/W Version : 1.100"));

    CQuorvelApp app(Services());
    QString shown;
    bool seen = false;
    QTimer poll;
    // Find the modal About box, read it and press its button; bounded by the fallback below.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* about = qobject_cast<CAboutDlg*>(w);
            if (about && about->IsModalRunning() && !seen) {
                seen = true;
                shown = about->VersionLabel()->text();
                QTest::keyClick(about->OkButton(), Qt::Key_Escape);
                EXPECT_TRUE(about->IsModalRunning()) << "Escape does not close the About box";
                QTest::mouseClick(about->OkButton(), Qt::LeftButton);
            }
        }
    });
    poll.start(1);
    // If the poll never finds the box, this ends it with IDCANCEL after 10 seconds, so seen stays
    // false and the test fails instead of hanging.
    QTimer::singleShot(10000, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* about = qobject_cast<CAboutDlg*>(w))
                about->EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(app.OnCmdMsg(CQuorvelApp::ID_APP_ABOUT));
    poll.stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown, QStringLiteral("Quorvel S/W Version : 1.100"));
    // An id the app does not handle returns false.
    EXPECT_FALSE(app.OnCmdMsg(12345));
}

TEST_F(QuorvelAppTest, SkinStoreGetsItsColoursAndFontRequestsAtStart)
{
    // The font requests only make fonts while a frame window exists; a probe frame shows that
    // start-up asks for the three fonts with their faces, sizes and weights.
    platform::FrameWnd probe;
    // The probe frame exists before InitInstance, so the font requests made during start-up
    // produce fonts that can be read back.
    CQuorvelApp app(Services());
    ASSERT_TRUE(app.InitInstance());
    const COLORREF colours[]
        = { RGB(255, 0, 255), RGB(255, 255, 255), RGB(51, 51, 51), RGB(0, 0, 0), RGB(178, 178, 178) };
    for (UINT i = 0; i < 5; ++i)
        EXPECT_EQ(g_global.GetColor(i), colours[i]) << i;
    const struct {
        int points;
        bool bold;
    } fonts[] = { { 8, false }, { 9, false }, { 11, true } };
    for (UINT slot = 0; slot < 3; ++slot) {
        const auto font = g_global.GetSkinFont(slot);
        ASSERT_TRUE(font.has_value()) << slot;
        EXPECT_EQ(font->family(), QStringLiteral("Arial")) << slot;
        EXPECT_EQ(font->pointSize(), fonts[slot].points) << slot;
        EXPECT_EQ(font->bold(), fonts[slot].bold) << slot;
    }
    app.ExitInstance(0);
}

TEST_F(QuorvelAppTest, DocumentScanMovesTheFramesPopup)
{
    CQuorvelApp app(Services());
    ASSERT_TRUE(app.InitInstance());
    QProgressBar* bar = app.GetMainWnd()->GetProgressViewer()->ProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 0);
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // The scan's progress reaches the bar before ReloadRecordings returns, so the value can be
    // read straight after the call.
    app.GetDocument()->SetFolder(empty.path());
    app.GetDocument()->ReloadRecordings();
    EXPECT_EQ(bar->value(), 10) << "an empty folder's scan reports 10 to the popup";
    app.ExitInstance(0);
}

TEST_F(QuorvelAppTest, ClosingTheMainWindowEndsTheLoopEvenWithThePopupLeftShowing)
{
    CQuorvelApp app(Services());
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainWnd();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // An operation that ended by an exception leaves the popup up.
    CProgressViewer* popup = frame->GetProgressViewer();
    popup->SetProgress(30);
    popup->ShowWindow(SW_SHOW);
    ASSERT_TRUE(popup->isVisible());

    bool timedOut = false;
    // The close is posted from a zero-delay timer, so it arrives only after the exec call below
    // has started the loop.
    QTimer::singleShot(0, frame, [frame] { frame->PostMessage(WM_CLOSE); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // After 10 seconds the watchdog ends the loop with 99. A loop that outlives its window then
    // fails on timedOut and rc instead of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(99);
    });
    watchdog.start(10000);
    const int rc = QApplication::exec();
    watchdog.stop();
    EXPECT_FALSE(timedOut) << "the program kept running after its main window closed";
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(frame->isVisible());
    // The popup that was left showing is hidden along with the frame.
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(app.ExitInstance(rc), 0);
}
