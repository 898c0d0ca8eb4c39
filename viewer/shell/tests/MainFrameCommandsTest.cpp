// The main frame's commands on a real frame with its real views: the update rules of menu 128,
// the boxes of every refused or failed command, the position steps, the play direction, the
// reload's progress, the image save, the GPX export, the accelerators and the update start.

#include "shell/MainFrame.h"
#include "testing/GridPanes.h"
#include "testing/TestFiles.h"
#include "testing/TestSkin.h"
#include "testing/WriteGate.h"

#include "DataGenerator.h"
#include "UpdateSigner.h"
#include "catalogue/DataFileParser.h"
#include "catalogue/QuorvelDoc.h"
#include "platform/Application.h"
#include "platform/CommandIds.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/View.h"
#include "platform/media/tests/DamagedAvi.h"
#include "platform/media/tests/TestVideos.h"
#include "playback/GraphPlayer.h"
#include "playback/MediaPlayView.h"
#include "playback/MultiPlayView.h"
#include "update/UpdateSignature.h"
#include "views/ContentListModel.h"
#include "views/ContentListView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace
{

// Decodes a UTF-8 literal into a QString, so the expected box, browser and list texts are compared
// as QStrings and not as raw bytes.
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A folder browser answering from a script (nothing chosen once the script runs out).
class ScriptedBrowser : public platform::FolderBrowser
{
public:
    // The title and owner are recorded on every call, answered or not, so a test can count how
    // often a command asked for a folder and check which widget owned the prompt.
    platform::FolderChoice Browse(QWidget* owner, const QString& title, const QString&) override
    {
        titles.push_back(title);
        owners.push_back(owner);
        // With the script empty, a value-initialised FolderChoice is returned.
        if (answers.empty())
            return {};
        // Answers are used first in, first out, and each queued answer serves exactly one Browse
        // call.
        platform::FolderChoice c = answers.front();
        answers.pop_front();
        return c;
    }
    // Queues a successful choice of the given folder path.
    void PushFolder(const QString& path)
    {
        answers.push_back({ platform::FolderChoice::Kind::Folder, path });
    }
    // Queues a choice of the given kind with an empty path; the tests use it for the failing kinds
    // NoItem and NoPath.
    void Push(platform::FolderChoice::Kind kind) { answers.push_back({ kind, QString() }); }

    // Pending answers, with the next one at the front.
    std::deque<platform::FolderChoice> answers;
    // Each Browse call adds one entry here and one in owners, so entry i of both vectors belongs
    // to the same call.
    std::vector<QString> titles;
    std::vector<QWidget*> owners;
};

// Records who sent each update of the document.
class ProbeView : public platform::View
{
public:
    using platform::View::View;
    // The hint and object are ignored; only the sender is kept, in call order, so a test can check
    // both how many updates came and which view sent them.
    void OnUpdate(platform::View* sender, LPARAM, QObject*) override { senders.push_back(sender); }
    std::vector<platform::View*> senders;
};

// Each test gets a new temporary directory, a document whose folder lies inside it, a loaded and
// exposed frame, a message-box interceptor and the scripted folder browser.
class MainFrameCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The directory must exist before any path is derived from it; every folder the tests
        // write lives under it.
        ASSERT_TRUE(temp.isValid());
        doc.SetFolder(temp.filePath(QStringLiteral("card")));
        // The card folder is created empty, so a command that reloads it finds no recordings
        // unless a test writes some.
        QDir().mkpath(doc.GetFolder());
        frame = std::make_unique<CMainFrame>();
        platform::CreateContext context;
        context.m_pCurrentDoc = &doc;
        context.m_pCurrentFrame = frame.get();
        // Loads the frame from resource 128, the same menu whose popups ItemState opens.
        ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, &context));
        // The document reports loading progress to the frame's popup. TearDown clears this before
        // the frame goes, because the document is declared before the frame and so outlives it.
        doc.SetProgressSink(frame->GetProgressViewer());
        frame->InitialUpdateFrame(&doc);
        frame->ShowWindow(SW_SHOW);
        // Waits for exposure so that focus, key clicks and visibility checks act on a window that
        // is really shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        // The view belongs to the frame, so this pointer is only valid until TearDown resets the
        // frame.
        video = frame->GetMediaPlayView();
        ASSERT_NE(video, nullptr);
    }

    void TearDown() override
    {
        // The sink is cleared first so the document never keeps a pointer to the destroyed popup.
        doc.SetProgressSink(nullptr);
        frame.reset();
    }

    // A barcoded recording named clip.avi, opened in the video view as the current recording.
    void OpenClip()
    {
        // Thirty frames and no audio stream; OpenClip checks that the document reads back the same
        // count.
        quorvel_test::VideoSpec spec;
        spec.frames = 30;
        spec.audio = false;
        const QString generated = quorvel_test::TestVideo(spec);
        // An empty path means the video could not be generated, so the test stops here.
        ASSERT_FALSE(generated.isEmpty());
        const QString clip = temp.filePath(QStringLiteral("clip.avi"));
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(clip);
        ASSERT_TRUE(QFile::copy(generated, clip));
        // The path and index are set before OpenCurrent, which opens whatever the document names
        // as current.
        doc.SetCurrentPath(clip);
        doc.SetCurrentIndex(0);
        ASSERT_EQ(video->OpenCurrent(), S_OK);
        ASSERT_EQ(doc.GetFrameCount(), 30);
        // Waits until the player settles, so that later captures and image saves find a frame to
        // read.
        ASSERT_EQ(video->GetPlayer()->WaitUntilSettled(10000), S_OK);
    }

    // A folder for the files a command writes, empty.
    QString OutFolder(const char* name)
    {
        const QString path = temp.filePath(QString::fromLatin1(name));
        // A failed mkpath is only recorded as a failure; the path is still returned, so the
        // calling test goes on.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    // The state of item id when popup t of menu 128 opens through the caption.
    std::pair<bool, bool> ItemState(int popup, UINT id)
    {
        // No choice is pushed to this interceptor, so tracking the popup updates its items but
        // sends no command.
        platform::PopupMenuInterceptor menus;
        QMenu* menu = frame->GetSkinPopup(popup);
        EXPECT_NE(menu, nullptr);
        // A missing menu or action gives {false, false} after the failed expectation, so the
        // caller's comparisons still run and nothing is dereferenced.
        if (!menu)
            return { false, false };
        platform::TrackPopupMenu(menu, QPoint(0, 0), frame.get());
        QAction* action = platform::FindCommand(menu, id);
        EXPECT_NE(action, nullptr) << id;
        if (!action)
            return { false, false };
        // First is the enabled state, second the checked state.
        return { action->isEnabled(), action->isChecked() };
    }

    // Declared first, so it is destroyed last, after the frame and the document that use paths
    // inside it.
    QTemporaryDir temp;
    // Built before the document and frame and destroyed after them, so both have the test skin for
    // their whole life.
    testskin::Skin skin;
    CQuorvelDoc doc;
    // Held by pointer so TearDown can destroy it at a chosen point, before the document.
    std::unique_ptr<CMainFrame> frame;
    // Null until SetUp finds the frame's video view.
    CMediaPlayView* video = nullptr;
    // Exists from construction, so boxes raised during SetUp are counted as well.
    platform::MessageBoxInterceptor boxes;
    ScriptedBrowser browser;
    // Declared after browser, so it is destroyed first; while it lives, the frame's commands get
    // their folders from the scripted browser.
    platform::ScopedFolderBrowser scopedBrowser { &browser };
};

// ASSERT inside this void helper only leaves the helper, so the calling test goes on. Count 1
// means one box since the last Clear, or since the fixture was built.
void ExpectOneAppBox(const platform::MessageBoxInterceptor& boxes, QWidget* owner, const QString& text,
    const std::string& what)
{
    ASSERT_EQ(boxes.Count(), 1) << what;
    EXPECT_EQ(boxes.Last().text, text) << what;
    EXPECT_EQ(boxes.Last().owner, owner) << what;
    // Application boxes use the application's caption and the Information icon; the bad-card test
    // shows the framework caption with a Warning icon for comparison.
    EXPECT_EQ(boxes.Last().caption, platform::AppMessageCaption()) << what;
    EXPECT_EQ(boxes.Last().icon, platform::MessageIcon::Information) << what;
}

// Writes a card of two recordings, one with a track of `seconds` fixes and one without any fix,
// loads it and returns their media paths (with track, without).
std::pair<QString, QString> LoadCardWithAndWithoutFixes(CQuorvelDoc& doc, int seconds)
{
    // This recording keeps the generator's default track, so its data file has GPS positions.
    datagen::RecordingSpec withFixes;
    withFixes.stem = "20120123_131415N";
    withFixes.data.seconds = seconds;
    datagen::RecordingSpec without;
    without.stem = "20120123_132415N";
    // Minute 24 matches its stem 132415, so the two recordings sort apart and can be told apart by
    // path.
    without.data.start.minute = 24;
    without.data.seconds = seconds;
    // Same length, but zero positions per second, so its track is empty.
    without.data.fixesPerSecond = 0;
    datagen::WriteCard(doc.GetFolder().toStdString(), { withFixes, without });
    // Reloading fills the path array that the loop below searches.
    doc.ReloadRecordings();
    QString a, b;
    // Paths are picked by the time in their stem; a recording that did not load leaves its path
    // empty, and callers assert on that.
    for (const QString& p : doc.GetPathArray()) {
        if (p.contains(QStringLiteral("131415")))
            a = p;
        if (p.contains(QStringLiteral("132415")))
            b = p;
    }
    return { a, b };
}

void MakeCurrent(CQuorvelDoc& doc, const QString& path)
{
    // indexOf gives -1 when the path is absent, and the assertion stops the helper before -1 could
    // become the current index.
    const int index = static_cast<int>(doc.GetPathArray().indexOf(path));
    ASSERT_GE(index, 0) << path.toStdString();
    // Index and path are set together, because commands look at both.
    doc.SetCurrentIndex(index);
    doc.SetCurrentPath(path);
}

} // namespace

// The table's steps act on one frame in order, and each state builds on the one before: continuous
// play is still on when the grid opens, so that row expects it checked, and the next toggle turns
// it off.
TEST_F(MainFrameCommandsTest, UpdateRulesFollowTheLayoutThePositionDisplayAndContinuousPlay)
{
    // Popups: 1 "영상제어", 3 "지도(&M)".
    struct Case {
        // Label printed with each failure.
        const char* state;
        // Moves the frame from the previous row's state into this one.
        std::function<void()> enter;
        // Expected: play and reverse play enabled, display-on enabled, display-off enabled,
        // continuous play checked.
        bool play, positionOn, positionOff, continuousChecked;
    };
    const Case cases[] = {
        { "nothing open, display on (the document's start)", [] {}, true, false, true, false },
        { "display off", [&] { frame->SendCommand(ID_POSITION_DISPLAY_OFF); }, true, true, false, false },
        { "display back on", [&] { frame->SendCommand(ID_POSITION_DISPLAY_ON); }, true, false, true, false },
        { "continuous play on", [&] { frame->SendCommand(ID_CONTINUOUS_PLAY); }, true, false, true, true },
        { "recording open, grid shown",
            [&] {
                // A recording that cannot be played still counts as current, so the grid opens,
                // and in the grid play and reverse play are greyed.
                doc.SetCurrentIndex(0);
                doc.SetCurrentPath(QStringLiteral("/nonexistent/clip.avi"));
                frame->OnMultiView4();
                ASSERT_TRUE(quorvel_test::WaitForPanes(video));
                ASSERT_TRUE(video->IsMultiView());
            },
            false, false, true, true },
        { "continuous play off in the grid", [&] { frame->SendCommand(ID_CONTINUOUS_PLAY); }, false, false,
            true, false },
        { "single layout again",
            [&] {
                // Back in the single layout, play is offered again.
                frame->OnSingleView();
                ASSERT_FALSE(video->IsMultiView());
            },
            true, false, true, false },
    };
    for (const Case& c : cases) {
        c.enter();
        // The display-off item is enabled exactly when the position is shown, so the same column
        // also gives the document's display flag.
        EXPECT_EQ(doc.GetShowPosition() != 0, c.positionOff) << c.state;
        EXPECT_EQ(ItemState(1, ID_PLAY).first, c.play) << c.state;
        // Reverse play follows the same rule as play, so the two share one column.
        EXPECT_EQ(ItemState(1, ID_REVERSE_PLAY).first, c.play) << c.state;
        // QueryCommand applies the rule without opening the popup, and must agree with it.
        EXPECT_EQ(frame->QueryCommand(ID_PLAY).IsEnabled(), c.play) << c.state;
        EXPECT_EQ(ItemState(3, ID_POSITION_DISPLAY_ON).first, c.positionOn) << c.state;
        EXPECT_EQ(ItemState(3, ID_POSITION_DISPLAY_OFF).first, c.positionOff) << c.state;
        // Continuous play is always enabled; only its check mark follows the flag.
        const auto continuous = ItemState(1, ID_CONTINUOUS_PLAY);
        EXPECT_TRUE(continuous.first) << c.state;
        EXPECT_EQ(continuous.second, c.continuousChecked) << c.state;
        // IsContinuousPlay returns an int, so the expected flag is turned into 1 or 0.
        EXPECT_EQ(frame->IsContinuousPlay(), c.continuousChecked ? 1 : 0) << c.state;
        // Commands that are always offered.
        for (UINT id : { ID_SELECT_FOLDER, ID_PAUSE, ID_FRAME_FORWARD, ID_FRAME_BACK, ID_SAVE_IMAGE,
                 ID_EXPORT_GPX, ID_SINGLE_VIEW, ID_MULTI_VIEW_4, ID_SPEED_32X })
            EXPECT_TRUE(frame->QueryCommand(id).IsEnabled()) << c.state << " " << id;
    }
    // None of the steps may raise a box.
    EXPECT_EQ(boxes.Count(), 0);

    // Choosing the item in the opened popup toggles the flag as the command does.
    platform::PopupMenuInterceptor menus;
    // The table's last row left continuous play off, so choosing its item here must turn it on.
    QMenu* play = frame->GetSkinPopup(1);
    // The queued action is chosen when the popup is tracked, which sends its command as a click
    // would.
    menus.PushChoice(platform::FindCommand(play, ID_CONTINUOUS_PLAY));
    platform::TrackPopupMenu(play, QPoint(0, 0), frame.get());
    EXPECT_EQ(frame->IsContinuousPlay(), 1);
    EXPECT_TRUE(ItemState(1, ID_CONTINUOUS_PLAY).second);
}

TEST_F(MainFrameCommandsTest, CommandsThatNeedARecordingSayThereIsNone)
{
    // Each entry runs one command with no current recording.
    const struct {
        const char* name;
        std::function<void()> run;
    } commands[] = {
        { "single view", [&] { frame->OnSingleView(); } },
        { "x4", [&] { frame->OnMultiView4(); } },
        { "x9", [&] { frame->OnMultiView9(); } },
        { "x16", [&] { frame->OnMultiView16(); } },
        { "x25", [&] { frame->OnMultiView25(); } },
        { "print", [&] { frame->SendCommand(ID_FILE_PRINT); } },
        { "preview", [&] { frame->SendCommand(ID_FILE_PRINT_PREVIEW); } },
        { "image save", [&] { frame->SendCommand(ID_SAVE_IMAGE); } },
        { "gpx", [&] { frame->SendCommand(ID_EXPORT_GPX); } },
        { "check", [&] { EXPECT_EQ(frame->CheckContent(), 0); } },
    };
    // Boxes are cleared per command, so each must raise exactly one box of its own.
    for (const auto& c : commands) {
        boxes.Clear();
        c.run();
        ExpectOneAppBox(boxes, frame.get(), Text("재생중인 컨텐츠가 없습니다."), c.name);
        // None of the commands, not even single view, switches the view into the grid.
        EXPECT_FALSE(video->IsMultiView()) << c.name;
    }
    // Image save and GPX export check for a recording before they ask for a folder.
    EXPECT_TRUE(browser.titles.empty()) << "no folder is asked for";
}

TEST_F(MainFrameCommandsTest, GridWithoutSelectedPaneRefusesPrintAndImageSave)
{
    // A current recording that cannot be played; the single view stays empty.
    doc.SetCurrentIndex(0);
    doc.SetCurrentPath(QStringLiteral("/nonexistent/clip.avi"));
    // CheckContent returns 1 in the single layout with a current recording, and shows no box.
    EXPECT_EQ(frame->CheckContent(), 1) << "single layout with a recording goes ahead";
    EXPECT_EQ(boxes.Count(), 0);
    // The single view has nothing open (the recording could not be played): no image to save.
    const QString out = OutFolder("nothing");
    // In the single layout the image save asks for a folder first, and only then finds nothing to
    // capture, so one prompt is expected and the folder stays empty.
    browser.PushFolder(out);
    frame->SendCommand(ID_SAVE_IMAGE);
    ExpectOneAppBox(boxes, frame.get(), Text("재생중인 컨텐츠가 없습니다."), "image save, nothing shown");
    EXPECT_EQ(browser.titles.size(), 1u);
    EXPECT_TRUE(QDir(out).isEmpty());
    // Cleared so the final check covers only the grid commands.
    browser.titles.clear();
    // No pane is clicked after the grid opens, so none is selected.
    frame->OnMultiView9();
    ASSERT_TRUE(quorvel_test::WaitForPanes(video));
    ASSERT_TRUE(video->IsMultiView());
    const struct {
        const char* name;
        std::function<void()> run;
    } commands[] = {
        { "print", [&] { frame->SendCommand(ID_FILE_PRINT); } },
        { "preview", [&] { frame->SendCommand(ID_FILE_PRINT_PREVIEW); } },
        { "image save", [&] { frame->SendCommand(ID_SAVE_IMAGE); } },
        { "check", [&] { EXPECT_EQ(frame->CheckContent(), 0); } },
    };
    // In the grid each command is refused with the text for no selected image, not the text for no
    // recording.
    for (const auto& c : commands) {
        boxes.Clear();
        c.run();
        ExpectOneAppBox(boxes, frame.get(), Text("선택된 이미지가 없습니다."), c.name);
    }
    // In the grid the selection is checked before any folder is asked for.
    EXPECT_TRUE(browser.titles.empty());
}

TEST_F(MainFrameCommandsTest, FolderBrowsersThatGiveNothingUsableChangeNothing)
{
    // Three seconds of track.
    const auto [withFixes, without] = LoadCardWithAndWithoutFixes(doc, 3);
    ASSERT_FALSE(withFixes.isEmpty());
    const QString folder = doc.GetFolder();
    const QString out = OutFolder("out");
    const struct {
        const char* name;
        std::function<void()> run;
        // The title each command must pass to the browser.
        const char* title;
    } commands[] = {
        { "select folder", [&] { frame->SendCommand(ID_SELECT_FOLDER); },
            "데이터를 읽어들일 폴더를 지정합니다." },
        { "gpx", [&] { frame->SendCommand(ID_EXPORT_GPX); }, "데이터를 저장할 폴더를 지정합니다." },
    };
    // Each failing kind of choice has its own box text.
    const std::pair<platform::FolderChoice::Kind, const char*> answers[] = {
        { platform::FolderChoice::Kind::NoItem, "폴더 열기에 실패했습니다." },
        { platform::FolderChoice::Kind::NoPath, "잘못된 폴더입니다." },
    };
    // The current recording has a track, so the GPX command gets as far as its browser; without
    // one it refuses before asking, as the GPX test shows.
    MakeCurrent(doc, withFixes);
    for (const auto& c : commands) {
        // Two commands times two answers gives four runs; each starts from cleared logs and one
        // queued failing answer.
        for (const auto& [kind, text] : answers) {
            boxes.Clear();
            browser.titles.clear();
            browser.owners.clear();
            browser.Push(kind);
            c.run();
            // Asked exactly once, with the command's own title and the frame as owner.
            ASSERT_EQ(browser.titles.size(), 1u) << c.name;
            EXPECT_EQ(browser.titles[0], Text(c.title)) << c.name;
            EXPECT_EQ(browser.owners[0], frame.get()) << c.name;
            ExpectOneAppBox(boxes, frame.get(), Text(text), c.name);
            // A failed choice leaves the folder and the current recording as they were.
            EXPECT_EQ(doc.GetFolder(), folder) << c.name;
            EXPECT_EQ(doc.GetCurrentPath(), withFixes) << c.name << ": no reload happened";
        }
    }
    // The export folder exists only to show that nothing was written there.
    EXPECT_TRUE(QDir(out).isEmpty());
}

TEST_F(MainFrameCommandsTest, FrameStepsStayWithinZeroAndTheFrameCount)
{
    // The probe is built on the document and records the sender of each update it receives.
    ProbeView probe(&doc);
    // Ten frames, so positions run from 0 to 10.
    doc.SetFrameCount(10);
    const struct {
        bool forward;
        std::int64_t from, to;
    } cases[] = {
        { true, 8, 9 },
        { true, 9, 10 }, // the position may reach the frame count itself
        { true, 10, 10 },
        { false, 1, 0 },
        { false, 0, 0 },
        { false, 10, 9 },
    };
    // Stepping forward from 10 stays at 10, and back from 0 stays at 0; 9 to 10 is allowed because
    // the position may equal the frame count.
    for (const auto& c : cases) {
        doc.SetCurrentFrame(c.from);
        probe.senders.clear();
        frame->SendCommand(c.forward ? ID_FRAME_FORWARD : ID_FRAME_BACK);
        EXPECT_EQ(doc.GetCurrentFrame(), c.to) << c.forward << " from " << c.from;
        // An unchanged position sends no update.
        if (c.to == c.from) {
            EXPECT_TRUE(probe.senders.empty()) << "nothing is sent without a change";
        } else {
            // A change sends exactly one update, naming the list view as sender.
            ASSERT_EQ(probe.senders.size(), 1u);
            EXPECT_EQ(probe.senders[0], frame->GetContentListView()) << "the list is the sender";
        }
    }
}

// The rate's sign is the direction. Play makes it positive and reverse play negative, keeping the
// size: -2 with play becomes 2, and 4 with reverse play becomes -4.
TEST_F(MainFrameCommandsTest, PlayAndReversePlaySetTheDirectionAndKeepTheSpeed)
{
    const struct {
        double rate;
        UINT command;
        double expected;
    } cases[] = {
        { 2.0, ID_PLAY, 2.0 },
        { -2.0, ID_PLAY, 2.0 },
        { 4.0, ID_REVERSE_PLAY, -4.0 },
        { -8.0, ID_REVERSE_PLAY, -8.0 },
        { 1.0, ID_PLAY, 1.0 },
    };
    for (const auto& c : cases) {
        video->SetPlayRate(c.rate);
        frame->SendCommand(c.command);
        EXPECT_DOUBLE_EQ(video->GetPlayRate(), c.expected) << c.rate << " " << c.command;
        // Repeating the command keeps the sign.
        frame->SendCommand(c.command);
        EXPECT_DOUBLE_EQ(video->GetPlayRate(), c.expected) << c.rate << " " << c.command;
        // Pausing between cases; the next case then sets its own starting rate.
        frame->SendCommand(ID_PAUSE);
    }
}

TEST_F(MainFrameCommandsTest, ReloadShowsTheProgressInOrderAndLoadsTheChosenFolder)
{
    // A card of three recordings, as the path count checks below.
    datagen::WriteCard(temp.filePath(QStringLiteral("other")).toStdString(), datagen::MakeCardLayout(3, 2));
    CProgressViewer* popup = frame->GetProgressViewer();
    ASSERT_NE(popup->ProgressBar(), nullptr);
    // Each change of the bar is recorded with whether the popup was visible at that moment.
    std::vector<std::pair<int, bool>> values; // value, popup visible
    QObject::connect(popup->ProgressBar(), &QProgressBar::valueChanged,
        [&](int v) { values.emplace_back(v, popup->isVisible()); });
    browser.PushFolder(temp.filePath(QStringLiteral("other")));
    frame->SendCommand(ID_SELECT_FOLDER);

    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(doc.GetFolder(), temp.filePath(QStringLiteral("other")));
    // The chosen folder replaced the empty card folder from SetUp.
    EXPECT_EQ(doc.GetPathArray().size(), 3);
    EXPECT_FALSE(popup->isVisible()) << "hidden at the end";
    ASSERT_FALSE(values.empty());
    // The first value, 0 shown as 1, arrives while the popup is still hidden.
    EXPECT_EQ(values.front(), std::make_pair(1, false)) << "0, shown as 1, before the popup shows";
    EXPECT_EQ(values.back(), std::make_pair(100, true));
    // 0 and 5 before the scan, the scan's own steps (each file pattern starts again at 10) below
    // 72, then the frame's steps after the scan, in order, with the popup up.
    std::vector<int> shown;
    // Only the values, without visibility, for the slice checks.
    for (const auto& [v, visible] : values)
        shown.push_back(v);
    // At least the two leading values and the six trailing ones must be there.
    ASSERT_GE(shown.size(), 8u);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 2), (std::vector<int> { 1, 5 }));
    EXPECT_EQ(std::vector<int>(shown.end() - 6, shown.end()), (std::vector<int> { 72, 78, 84, 90, 98, 100 }));
    // With n values, positions 2 to n-7 are the scan's steps, and each lies between 10 and 71; for
    // n = 12 these are positions 2 to 5.
    for (size_t i = 2; i + 6 < shown.size(); ++i) {
        EXPECT_GE(shown[i], 10) << i;
        EXPECT_LT(shown[i], 72) << i;
    }
    // From the second value on, the popup is up.
    for (size_t i = 1; i < values.size(); ++i) {
        EXPECT_TRUE(values[i].second) << "popup shown at " << values[i].first;
    }
}

// The list's rows: each row's media path and texts, in order.
QStringList ListedPaths(CContentListView* list)
{
    // Read row by row through the model, so comparing with the document's path array checks both
    // which recordings are listed and their order.
    QStringList paths;
    for (int i = 0; i < list->Model()->rowCount(); ++i)
        paths << list->Model()->RowAt(i)->mediaPath;
    return paths;
}

TEST_F(MainFrameCommandsTest, ReloadOfABadCardListsEveryRecordingHidesThePopupAndTellsOnce)
{
    // A first card fills the list.
    datagen::WriteCard(temp.filePath(QStringLiteral("first")).toStdString(), datagen::MakeCardLayout(3, 2));
    browser.PushFolder(temp.filePath(QStringLiteral("first")));
    frame->SendCommand(ID_SELECT_FOLDER);
    CContentListView* list = frame->GetContentListView();
    ASSERT_EQ(list->Model()->rowCount(), 3);
    ASSERT_EQ(boxes.Count(), 0);

    // The second card: its second recording's video and data file are named with bytes that are
    // no UTF-8, another's data file is far too large, and a third has a start time that cannot
    // exist (it ends the sort); recordings follow all of them.
    const QString bad = temp.filePath(QStringLiteral("bad"));
    // The base recording at 08:00 with two seconds; the others copy it and change their stem and
    // start.
    datagen::RecordingSpec first;
    first.stem = "20120123_080000N";
    first.data.start.hour = 8;
    first.data.seconds = 2;
    datagen::RecordingSpec impossible = first;
    impossible.stem = "20120123_081000N";
    // Month 13 gives a start time that cannot exist.
    impossible.data.start.month = 13;
    datagen::RecordingSpec huge = first;
    huge.stem = "20120123_090000N";
    huge.data.start.hour = 9;
    datagen::RecordingSpec later = first;
    later.stem = "20120123_100000N";
    later.data.start.hour = 10;
    // A copy of the 10:00 recording at 11:00, with an mp4 video.
    datagen::RecordingSpec mp4 = later;
    mp4.stem = "20120123_110000N";
    mp4.data.start.hour = 11;
    mp4.extension = "mp4";
    // Five recordings are written here; the raw-named one is added below, which makes six.
    datagen::WriteCard(bad.toStdString(), { first, impossible, huge, later, mp4 });
    // Raw bytes are built from the encoded folder path, so the names reach the file system without
    // passing through QString; the video lies in the card folder and the data file in its data
    // folder.
    const QByteArray rawStem = QFile::encodeName(bad) + "/20120123_083000N\xFF\xFE";
    const QByteArray rawVideo = rawStem + ".avi";
    const QByteArray rawData = QFile::encodeName(bad) + "/data/20120123_083000N\xFF\xFE.dat";
    // The temporary folder's own clean-up goes by decoded names, which miss these two.
    const std::shared_ptr<void> unlinkRaw(nullptr, [&](void*) {
        ::unlink(rawVideo.constData());
        ::unlink(rawData.constData());
    });
    // Its data starts at 08:30, matching the time in its stem.
    datagen::RecordingSpec named = first;
    named.data.start.minute = 30;
    // The video holds only placeholder text, so it cannot be played; the end of the test opens it.
    datagen::WriteFile(std::filesystem::path(rawVideo.toStdString()), "placeholder");
    datagen::WriteFile(std::filesystem::path(rawData.toStdString()), datagen::MakeDataFile(named.data));
    const QString hugeData = bad + QStringLiteral("/data/20120123_090000N.dat");
    // truncate makes the data file one byte larger than the parser's limit; 0 means the call
    // worked.
    ASSERT_EQ(::truncate(QFile::encodeName(hugeData).constData(), CDataFileParser::kMaxDataFileBytes + 1), 0);

    CProgressViewer* popup = frame->GetProgressViewer();
    // Starts true, so if no box ever shows, the check below fails as well.
    bool popupUpAtTheBox = true;
    // Records whether the progress popup was still visible when the box appeared.
    boxes.SetOnShow([&](const platform::MessageBoxRecord&) { popupUpAtTheBox = popup->isVisible(); });
    browser.PushFolder(bad);
    // As from the menu: what the command lets escape, the event's dispatch reports.
    platform::Application::RunGuarded([&] {
        frame->SendCommand(ID_SELECT_FOLDER);
        return true;
    });

    // Every recording is in the document, and the list shows exactly those, in their order.
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(ListedPaths(list), doc.GetPathArray());
    // All six recordings are present, including those whose data file failed.
    EXPECT_EQ(doc.GetPathArray().size(), 6);
    // The expected name has a replacement character for each of the two bytes that are not UTF-8.
    const QString badName = QStringLiteral(u"20120123_083000N\uFFFD\uFFFD.avi");
    const int badRow = static_cast<int>(doc.GetPathArray().indexOf(bad + QLatin1Char('/') + badName));
    ASSERT_GE(badRow, 0);
    // The row for the badly named recording shows the unknown kind and its file-name text.
    EXPECT_EQ(list->Model()->RowAt(badRow)->kind, Text("알수없음"));
    EXPECT_EQ(list->Model()->RowAt(badRow)->contents, Text("파일명 : ") + badName);
    // No recording is current after the reload.
    EXPECT_EQ(doc.GetCurrentIndex(), -1);

    // Told once, in the standard box, after the popup went: both data files and the start time.
    ASSERT_EQ(boxes.Count(), 1);
    // The single box came only after the popup had been hidden.
    EXPECT_FALSE(popupUpAtTheBox);
    // These problems use the framework's caption and a Warning icon, unlike the application boxes.
    EXPECT_EQ(boxes.Last().caption, platform::FrameworkMessageCaption());
    EXPECT_EQ(boxes.Last().icon, platform::MessageIcon::Warning);
    const QString told = boxes.Last().text;
    // One message names the raw-named data file, the oversized data file with its size text, and
    // the impossible date as 2012-13-23.
    EXPECT_TRUE(told.contains(QStringLiteral(u"20120123_083000N\uFFFD\uFFFD.dat"))) << told.toStdString();
    EXPECT_TRUE(told.contains(Text("데이터 파일명\n") + hugeData + Text("\n파일 크기가 비정상적으로 커서")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("2012-13-23"))) << told.toStdString();

    // The recording whose name lost its bytes cannot be opened, and says so as any other.
    boxes.Clear();
    // Opening the row gives the same unplayable-media box as any other recording, and leaves no
    // current recording and no popup.
    list->OpenContent(badRow);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().text, Text("재생할 수 없는 형식의 미디어 입니다."));
    EXPECT_EQ(doc.GetCurrentIndex(), -1);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(MainFrameCommandsTest, FolderChoiceWaitsForACopyAndClosingTheWindowStopsIt)
{
    // Two recordings in the card folder.
    datagen::WriteCard(doc.GetFolder().toStdString(), datagen::MakeCardLayout(2, 2));
    browser.PushFolder(doc.GetFolder());
    frame->SendCommand(ID_SELECT_FOLDER);
    CContentListView* list = frame->GetContentListView();
    ASSERT_EQ(list->Model()->rowCount(), 2);
    {
        // The first recording is rewritten to 1 MiB, so the copy has a real file to write while
        // the gate holds it.
        QFile first(doc.GetPathArray().at(0));
        ASSERT_TRUE(first.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(first.write(QByteArray(1024 * 1024, 'q')), 1024 * 1024);
    }
    const QString target = OutFolder("copy");
    quorvel_test::WriteGate gate;
    // With the gate closed, the copy's write blocks; WaitUntilHeld becomes true once a writer is
    // waiting at it.
    gate.Close();
    browser.PushFolder(target);
    list->OnSelectAll();
    // The queued target folder answers the copy's folder prompt.
    list->OnCopySelected();
    ASSERT_TRUE(gate.WaitUntilHeld());
    CProgressViewer* popup = frame->GetProgressViewer();
    EXPECT_TRUE(popup->isVisible());

    // Another folder would refill the list under the copy: greyed, and refused when it comes.
    EXPECT_FALSE(ItemState(0, ID_SELECT_FOLDER).first);
    EXPECT_FALSE(frame->QueryCommand(ID_SELECT_FOLDER).IsEnabled());
    const std::size_t asked = browser.titles.size();
    // Sent anyway, the command is refused by the list's box and asks for no folder.
    frame->SendCommand(ID_SELECT_FOLDER);
    // The refusal comes from the list, so the list, not the frame, owns the box.
    ExpectOneAppBox(boxes, list, CContentListView::CopyUnderWayText(), "folder choice during a copy");
    EXPECT_EQ(browser.titles.size(), asked);
    // The list keeps its two rows.
    EXPECT_EQ(list->Model()->rowCount(), 2);

    // Closing the window stops the copy: the file under way is thrown away, nothing more is told.
    boxes.Clear();
    // close stops the copy at once: IsCopying is already false when close returns.
    frame->close();
    EXPECT_FALSE(list->IsCopying());
    EXPECT_FALSE(popup->isVisible());
    // Opening the gate releases the held writer, then the test waits for the worker threads to
    // end.
    gate.Open();
    ASSERT_TRUE(quorvel_test::WaitForWorkers());
    // The writer was released by Open, not by the gate's own timeout.
    EXPECT_FALSE(gate.TimedOut());
    // The target is empty even counting hidden and system entries, so the partly written file was
    // removed.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(MainFrameCommandsTest, RecordingWhosePictureCannotBeReadIsToldOnceAndOpensNoGrid)
{
    // A card of recordings whose sound would play but whose index leads nowhere for the picture.
    using quorvel_test::AviDamage;
    // Every damaged recording starts from the same intact recorder AVI.
    const QByteArray intact = testfiles::ReadAllOrEmpty(quorvel_test::RecorderAvi());
    ASSERT_FALSE(intact.isEmpty());
    // One damage kind per recording, matched by index.
    const AviDamage damages[] = { AviDamage::FirstVideoEntryHuge, AviDamage::VideoOffsetsPastEnd,
        AviDamage::VideoSizesZero, AviDamage::EveryEntryHuge };
    const QString card = temp.filePath(QStringLiteral("damaged"));
    std::vector<datagen::RecordingSpec> recordings;
    // Stem and start agree: for i = 2 the stem is 20120123_082000N and the start is 08:20.
    for (int i = 0; i < 4; ++i) {
        datagen::RecordingSpec r;
        r.stem = "20120123_08" + std::to_string(i) + "000N";
        r.data.start.hour = 8;
        r.data.start.minute = 10 * i;
        r.data.seconds = 2;
        recordings.push_back(r);
    }
    // The card is written whole, then each generated AVI is overwritten with a damaged copy.
    datagen::WriteCard(card.toStdString(), recordings);
    std::vector<QString> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(
            QDir(card).filePath(QString::fromStdString(recordings[i].stem) + QStringLiteral(".avi")));
        const QByteArray bytes = quorvel_test::DamageAvi(intact, damages[i]);
        // An empty result means the damage could not be applied to the intact bytes.
        ASSERT_FALSE(bytes.isEmpty()) << quorvel_test::AviDamageName(damages[i]);
        QFile file(paths.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    browser.PushFolder(card);
    frame->SendCommand(ID_SELECT_FOLDER);
    CContentListView* list = frame->GetContentListView();
    // Loading lists all four and raises no box; the damage only shows when a recording is opened.
    ASSERT_EQ(list->Model()->rowCount(), 4);
    ASSERT_EQ(boxes.Count(), 0);

    for (int i = 0; i < 4; ++i) {
        const char* what = quorvel_test::AviDamageName(damages[i]);
        // The row is found by path, since the list is sorted by the document.
        const int row = static_cast<int>(doc.GetPathArray().indexOf(paths[i]));
        ASSERT_GE(row, 0) << what;
        // The list tells it in its standard box, once, and nothing stays open.
        boxes.Clear();
        // Opening the row gives one unplayable-media box with the application caption; the player
        // ends closed, without audio, and no recording is current.
        list->OpenContent(row);
        ASSERT_EQ(boxes.Count(), 1) << what;
        EXPECT_EQ(boxes.Last().text, Text("재생할 수 없는 형식의 미디어 입니다.")) << what;
        EXPECT_EQ(boxes.Last().caption, platform::AppMessageCaption()) << what;
        EXPECT_EQ(doc.GetCurrentIndex(), -1) << what;
        EXPECT_EQ(video->GetPlayer()->GetState(), PlayerClosed) << what;
        EXPECT_FALSE(video->GetPlayer()->HasAudio()) << what;
        // No grid opens on it: there is no recording to show.
        boxes.Clear();
        // With nothing current, the grid is refused and no multi-play pane is created.
        frame->OnMultiView4();
        ExpectOneAppBox(boxes, frame.get(), Text("재생중인 컨텐츠가 없습니다."), what);
        EXPECT_FALSE(video->IsMultiView()) << what;
        EXPECT_TRUE(video->findChildren<CMultiPlayView*>().isEmpty()) << what;
    }
}

TEST_F(MainFrameCommandsTest, ImageSaveOfTheSingleViewWritesTheCurrentFrame)
{
    // Opens the 30-frame clip in the single view.
    OpenClip();
    const QString out = OutFolder("images");
    browser.PushFolder(out);
    // One prompt, owned by the frame, then the success box.
    frame->SendCommand(ID_SAVE_IMAGE);
    ExpectOneAppBox(boxes, frame.get(), Text("이미지 저장에 성공하였습니다."), "single save");
    ASSERT_EQ(browser.titles.size(), 1u);
    EXPECT_EQ(browser.owners[0], frame.get());
    const QImage saved(QDir(out).filePath(QStringLiteral("clip_0.jpg")), "JPEG");
    EXPECT_EQ(saved.size(), QSize(320, 240));
    // The only file written is clip_0.jpg, 320 by 240.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList { QStringLiteral("clip_0.jpg") });
}

TEST_F(MainFrameCommandsTest, ImageSaveReportsAPaneThatCouldNotBeCapturedAndKeepsTheOther)
{
    OpenClip();
    frame->OnMultiView4();
    ASSERT_TRUE(quorvel_test::WaitForPanes(video));
    ASSERT_TRUE(video->IsMultiView());
    ASSERT_EQ(video->GetPaneCount(), 4);
    // Clicking panes 0 and 1 selects both of them for the save.
    for (int i : { 0, 1 }) {
        CMultiPlayView* pane = video->GetPane(i);
        QTest::mouseClick(pane, Qt::LeftButton, {}, pane->rect().center());
        ASSERT_TRUE(pane->IsPaneSelected()) << i;
    }
    // Pane 0 must have settled so it has a frame to capture.
    ASSERT_EQ(video->GetPane(0)->GetPlayer()->WaitUntilSettled(10000), S_OK);
    // Pane 1 loses its picture: nothing can be captured from it.
    video->GetPane(1)->GetPlayer()->ReleaseGraph();
    const QString out = OutFolder("grid");
    browser.PushFolder(out);
    frame->SendCommand(ID_SAVE_IMAGE);
    // One failing pane is enough for the error box.
    ExpectOneAppBox(boxes, frame.get(), Text("이미지 저장중 오류가 발생하였습니다."), "grid save");
    // The pane that could be captured is still written.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList { QStringLiteral("clip_0.jpg") })
        << "pane 0's frame is written, nothing for pane 1";
    EXPECT_FALSE(QImage(QDir(out).filePath(QStringLiteral("clip_0.jpg")), "JPEG").isNull());
}

TEST_F(MainFrameCommandsTest, GpxExportNeedsFixesAndWritesInsideTheChosenFolder)
{
    // Four seconds of track.
    const auto [withFixes, without] = LoadCardWithAndWithoutFixes(doc, 4);
    ASSERT_FALSE(withFixes.isEmpty());
    ASSERT_FALSE(without.isEmpty());

    // The recording without a track is refused before any folder is asked for.
    MakeCurrent(doc, without);
    frame->SendCommand(ID_EXPORT_GPX);
    ExpectOneAppBox(boxes, frame.get(), Text("변환할 GPS 데이터가 없습니다."), "no fixes");
    EXPECT_TRUE(browser.titles.empty()) << "no browser opens";

    boxes.Clear();
    MakeCurrent(doc, withFixes);
    const QString out = OutFolder("gpx");
    browser.PushFolder(out);
    frame->SendCommand(ID_EXPORT_GPX);
    ExpectOneAppBox(boxes, frame.get(), Text("데이터 변환에 성공하였습니다."), "export");
    ASSERT_EQ(browser.titles.size(), 1u);
    // The one file is named after the recording's stem.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList { QStringLiteral("20120123_131415N.gpx") });
    QFile gpx(QDir(out).filePath(QStringLiteral("20120123_131415N.gpx")));
    ASSERT_TRUE(gpx.open(QIODevice::ReadOnly));
    const QByteArray text = gpx.readAll();
    EXPECT_TRUE(text.contains("<gpx"));
    // Four seconds of the generator's track give four track points.
    EXPECT_EQ(text.count("<trkpt "), 4) << "one point per fix";
    EXPECT_TRUE(text.contains("lat=\"37.5")) << text.left(600).toStdString();
}

TEST_F(MainFrameCommandsTest, AcceleratorsPrintMovePanesAndNeverSave)
{
    // At start the list view is the active view.
    QWidget* list = frame->GetContentListView();
    ASSERT_EQ(frame->GetActiveView(), list);
    list->setFocus();
    // Snapshots of the card folder and of the working directory, to show that Ctrl+S writes in
    // neither.
    const QStringList before = QDir(doc.GetFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList cwdBefore = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // Ctrl+S does nothing: no box, no dialog, no new file and no change of view.
    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no save dialog";
    EXPECT_EQ(QDir(doc.GetFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), cwdBefore);
    EXPECT_EQ(frame->GetActiveView(), list);

    // Ctrl+P with no recording is refused with the no-content box, so it reaches the print
    // command.
    QTest::keyClick(list, Qt::Key_P, Qt::ControlModifier);
    ExpectOneAppBox(boxes, frame.get(), Text("재생중인 컨텐츠가 없습니다."), "Ctrl+P");

    // F6 moves list, map, media; Shift+F6 moves back from media to the map.
    QTest::keyClick(list, Qt::Key_F6);
    EXPECT_EQ(frame->GetActiveView(), frame->GetMapView());
    QTest::keyClick(frame->GetMapView(), Qt::Key_F6);
    EXPECT_EQ(frame->GetActiveView(), frame->GetMediaPlayView());
    QTest::keyClick(frame->GetMediaPlayView(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(frame->GetActiveView(), frame->GetMapView());
    // Backwards from the first view wraps round to the last.
    frame->SetActiveView(list);
    // Going back from the list wraps round to the acceleration graph view, and going forward
    // returns to the list.
    frame->SendCommand(ID_PREV_PANE);
    EXPECT_EQ(frame->GetActiveView(), frame->GetAccelSensorGraphView());
    frame->SendCommand(ID_NEXT_PANE);
    EXPECT_EQ(frame->GetActiveView(), list);
}

TEST_F(MainFrameCommandsTest, UpdateStartsOnlyAVerifiedProgram)
{
    QByteArray seed, publicKey;
    QString error;
    // A new key pair for each run; the program is signed with the seed and checked with the public
    // key.
    ASSERT_TRUE(updatesign::GenerateKeyPair(&seed, &publicKey, &error)) << error.toStdString();
    const QByteArray program = QByteArray("#!/bin/sh\necho new viewer\n");
    QByteArray signedProgram;
    ASSERT_TRUE(updatesign::SignProgram(program, QStringLiteral("9.0.0.0"), seed, &signedProgram, &error));
    const QString path = temp.filePath(QStringLiteral("quorvelupdate"));

    // Each service and each box appends to one log, so the tests can check the order of the steps.
    std::vector<std::string> log;
    QString dialogResult;
    int launches = 0;
    CMainFrame::UpdateServices services;
    // The dialog returns the path in dialogResult, which is empty for the first run.
    services.runDialog = [&](const QString&) {
        log.push_back("dialog");
        return dialogResult;
    };
    services.verify = [&](const QString& p, QString* e) {
        log.push_back("verify");
        // Real verification against the generated public key.
        return VerifyUpdateProgram(p, publicKey, QStringLiteral("1.0.0.0"), e);
    };
    // The launch only records the call and checks the path and its executable bit; it never runs
    // the program.
    services.launch = [&](const QString& p) -> BOOL {
        log.push_back("launch");
        ++launches;
        EXPECT_EQ(p, path);
        EXPECT_TRUE(QFileInfo(p).isExecutable());
        return TRUE;
    };
    frame->SetUpdateServices(services);
    boxes.SetOnShow([&](const platform::MessageBoxRecord&) { log.push_back("box"); });
    // Replaces the file at path with the given bytes.
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };

    // The dialog ended without a program: nothing more.
    frame->SendCommand(ID_SOFTWARE_UPDATE);
    // An empty dialog result ends the update straight after the dialog.
    EXPECT_EQ(log, std::vector<std::string> { "dialog" });
    EXPECT_EQ(boxes.Count(), 0);

    // A tampered program: the error box, never started, deleted, and the viewer goes on.
    QByteArray tampered = signedProgram;
    // Changing byte 3 makes the signed file fail verification.
    tampered[3] = 'X';
    write(tampered);
    dialogResult = path;
    log.clear();
    frame->SendCommand(ID_SOFTWARE_UPDATE);
    // Verification fails, so the box follows it and no launch happens.
    EXPECT_EQ(log, (std::vector<std::string> { "dialog", "verify", "box" }));
    ExpectOneAppBox(boxes, frame.get(), Text("업데이트 중 오류가 발생하였습니다."), "tampered");
    // Update boxes are topmost, both in their type flags and on the window.
    EXPECT_TRUE(boxes.Last().type & MB_TOPMOST);
    EXPECT_TRUE(boxes.Last().topmost);
    EXPECT_EQ(launches, 0);
    // The rejected file is deleted.
    EXPECT_FALSE(QFileInfo::exists(path));
    // After pending events the frame is still shown.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());

    // A verifying program: announced, started, and the frame closes.
    write(signedProgram);
    boxes.Clear();
    log.clear();
    frame->SendCommand(ID_SOFTWARE_UPDATE);
    // The box comes before the launch, then the frame closes within five seconds.
    EXPECT_EQ(log, (std::vector<std::string> { "dialog", "verify", "box", "launch" }));
    ExpectOneAppBox(boxes, frame.get(),
        Text("업데이트 파일의 다운로드를 완료하였습니다.\n프로그램을 재시작 합니다."), "verified");
    EXPECT_TRUE(boxes.Last().type & MB_TOPMOST);
    EXPECT_TRUE(boxes.Last().topmost);
    EXPECT_EQ(launches, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 5000)) << "the frame closes";
}

TEST_F(MainFrameCommandsTest, CtrlPPrintsTheWebPageWhileTheMapIsActiveAndTheReportOtherwise)
{
    // A current recording, so Ctrl+P is not refused for lack of content.
    doc.SetCurrentIndex(0);
    doc.SetCurrentPath(QStringLiteral("/nonexistent/clip.avi"));
    const struct {
        const char* name;
        QWidget* active;
        QWidget* dialogOwner;
    } cases[] = {
        { "map active: the page's own print", frame->GetMapView(), frame->GetMapView() },
        // The report's print job asks with the frame as the dialog's owner.
        { "list active: the report", frame->GetContentListView(), frame.get() },
    };
    for (const auto& c : cases) {
        // The view is made active and focused, so the key press goes through it.
        frame->SetActiveView(c.active);
        c.active->setFocus();
        // The guarded pointer becomes null if the dialog's parent is destroyed before the check.
        QPointer<QWidget> dialogParent;
        QString dialogClass;
        // The print dialog is modal: close it from the event loop it runs.
        QTimer poll;
        // Polls every 10 ms from inside the modal dialog's own event loop.
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The first modal dialog seen gives its class and parent, then is rejected, so
            // keyClick can return.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                poll.stop();
                dialogClass = QString::fromLatin1(dialog->metaObject()->className());
                dialogParent = dialog->parentWidget();
                dialog->reject();
            }
        });
        poll.start();
        QTest::keyClick(c.active, Qt::Key_P, Qt::ControlModifier);
        // Stops the timer as well when no dialog appeared.
        poll.stop();
        EXPECT_EQ(boxes.Count(), 0) << c.name;
        EXPECT_EQ(dialogClass, QStringLiteral("QPrintDialog")) << c.name;
        ASSERT_FALSE(dialogParent.isNull()) << c.name;
        // The map's own print uses the map view as owner; the report uses the frame.
        EXPECT_EQ(dialogParent, c.dialogOwner) << c.name << " " << dialogParent->metaObject()->className();
    }
}
