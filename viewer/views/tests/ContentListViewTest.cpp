// The recordings list against a generated card: row texts, thumbnails, opening with its
// fall-back, the context menu and keys, copy and delete.

#include "ContentListFixture.h"
#include "platform/CommandIds.h"
#include "platform/FolderBrowser.h"
#include "platform/PopupMenu.h"
#include "platform/media/tests/TestVideos.h"
#include "skin/ProgressViewer.h"
#include "testing/GridPanes.h"
#include "testing/TestSkin.h"
#include "testing/WriteGate.h"
#include "testing/WriterFileSystem.h"
#include "views/ContentCopyJob.h"
#include "views/ThumbnailLoader.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace list_test;

namespace
{

// Stands in for the folder dialog while a ScopedFolderBrowser holds it. Each Browse returns the
// preset choice and records the owner and title it was asked with, so tests can check how often
// the question was put and with which text.
class ScriptedFolder : public platform::FolderBrowser
{
public:
    platform::FolderChoice Browse(QWidget* owner, const QString& title, const QString&) override
    {
        owners << owner;
        titles << title;
        return choice;
    }
    platform::FolderChoice choice;
    QList<QWidget*> owners;
    QStringList titles;
};

// Every file under folder, hidden ones included, as paths relative to it, sorted.
QStringList Files(const QString& folder)
{
    QStringList files;
    // Subdirectories are walked, so data files come back as "data/a.dat". Directories themselves
    // are filtered out, so a folder shows only through the files inside it.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // Sorted so comparisons do not depend on the order in which the file system lists entries.
    files.sort();
    return files;
}

// Replaces path's content by `size` bytes of a pattern of its own.
void WriteBytes(const QString& path, qint64 size, int seed)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 4093) & 0xFF);
    QFile f(path);
    // Truncate leaves exactly size bytes when a longer file is replaced. An ASSERT here returns
    // only from this helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), size);
}

class ContentListViewTest : public ::testing::Test
{
protected:
    // The frame is shown so the table has a viewport with real geometry for visualRect, hit tests
    // and key clicks.
    void SetUp() override
    {
        ASSERT_TRUE(card.isValid());
        frame.resize(400, 700);
        frame.show();
    }

    // Writes the card, points the document at it and fills the list as a folder reload does.
    void Load(const std::vector<datagen::RecordingSpec>& recordings)
    {
        // The recordings are written before the reload so the rescan finds them.
        datagen::WriteCard(card.path().toStdString(), recordings);
        Reload();
    }
    void Reload()
    {
        // The folder is set first because ReloadFolder rescans whatever folder the document points
        // at.
        frame.doc.SetFolder(card.path());
        frame.ReloadFolder();
    }
    QString Cell(int row, int column) const
    {
        // Column 0 holds the thumbnail, 1 the kind and 2 the time or file name, as the header
        // checks show.
        return frame.list->Model()->index(row, column).data().toString();
    }
    QImage Thumb(int row) const
    {
        // A row whose thumbnail has not arrived yields a null image.
        return frame.list->Model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    }
    bool WaitForThumbnails()
    {
        QSignalSpy done(frame.list, &CContentListView::ThumbnailsFinished);
        // Returns at once when nothing is pending. Otherwise it waits up to a minute for the
        // finished signal, which the spy catches because it exists before the check.
        return frame.list->Thumbnails()->Pending() == 0 || done.wait(60000);
    }
    void Select(std::initializer_list<int> rows)
    {
        // Deselecting first makes the selection exactly the given rows.
        frame.list->OnDeselectAll();
        for (int r : rows)
            frame.list->ListControl()->selectionModel()->select(
                frame.list->Model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The copy runs on a worker: true once it has ended and told its last box, within the bound.
    bool WaitForCopy(int timeoutMs = 60000)
    {
        // qWaitFor keeps the event loop turning, so the worker's queued progress and boxes are
        // delivered while it waits.
        return QTest::qWaitFor([this] { return !frame.list->IsCopying(); }, timeoutMs);
    }
    int RowOf(const QString& name) const
    {
        // The catalogue sets the row order itself, so tests look rows up by name. Matching "/name"
        // keeps "a.avi" from matching "xa.avi"; -1 means there is no such row.
        const QStringList& paths = frame.doc.GetPathArray();
        for (int i = 0; i < paths.size(); ++i) {
            if (paths[i].endsWith(QLatin1Char('/') + name))
                return i;
        }
        return -1;
    }

    QTemporaryDir card;
    platform::MessageBoxInterceptor boxes;
    // Declared last, so the frame and its views are destroyed first. At that point the interceptor
    // still catches boxes and the card folder has not been removed.
    FakeFrame frame;
};

TEST_F(ContentListViewTest, RowsShowKindStartTimeOrFileName)
{
    std::vector<datagen::RecordingSpec> recs;
    auto timed = [&](const std::string& stem, const std::string& folder) {
        auto r = Recording(stem, "avi");
        r.folder = folder;
        // These fields show up in the row text: 12, 1 and 5 as the year 2012, month 01 and day 05,
        // and 13, 14, 15 and 20 as 13:14:15.020 in the expected texts.
        r.data.start = { 12, 1, 5, 13, 14, 15, 20 };
        return r;
    };
    recs.push_back(timed("20120105_131415N", "NORMAL"));
    auto event = timed("20120105_131415E", "EVENT");
    // The minute is moved per recording so each row's time differs: 20, 30 and 40 in rows 1 to 3.
    event.data.start.minute = 20;
    recs.push_back(event);
    auto user = timed("20120105_131415F", "EVENT");
    user.data.start.minute = 30;
    recs.push_back(user);
    auto parking = timed("20120105_131415M", "PARKING");
    parking.data.start.minute = 40;
    recs.push_back(parking);
    // With no data file there is no start time, so the row shows the file name instead.
    recs.push_back(Recording("x", "avi", false));
    Load(recs);

    ASSERT_EQ(frame.list->Model()->rowCount(), 5);
    const struct {
        int row;
        const char16_t* kind;
        const char16_t* contents;
    } cases[] = {
        { 0, u"상시", u"2012년01월05일 13시14분15.020초" },
        { 1, u"이벤트", u"2012년01월05일 13시20분15.020초" },
        { 2, u"사용자", u"2012년01월05일 13시30분15.020초" },
        { 3, u"주차모션", u"2012년01월05일 13시40분15.020초" },
        { 4, u"알수없음", u"파일명 : x.avi" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cell(c.row, 1), QString::fromUtf16(c.kind)) << c.row;
        EXPECT_EQ(Cell(c.row, 2), QString::fromUtf16(c.contents)) << c.row;
        // The thumbnail column carries no text.
        EXPECT_TRUE(Cell(c.row, 0).isEmpty());
        // Every cell of a row carries the media path as its tooltip.
        EXPECT_EQ(frame.list->ToolTipText(c.row), frame.doc.GetPathArray().at(c.row));
    }

    const QAbstractItemModel* model = frame.list->Model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("IMG"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral(u"녹화형식"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Contents List"));
    QTableView* table = frame.list->ListControl();
    // Fixed widths, a header that cannot be clicked and no sorting.
    EXPECT_EQ(table->columnWidth(0), 41);
    EXPECT_EQ(table->columnWidth(1), 85);
    EXPECT_EQ(table->columnWidth(2), 230);
    EXPECT_FALSE(table->horizontalHeader()->sectionsClickable());
    EXPECT_FALSE(table->isSortingEnabled());
}

TEST_F(ContentListViewTest, RowColoursFollowTheCurrentRecording)
{
    // RowColour(row, current): rows alternate between two blues by parity. The current row is
    // yellow whatever its parity, as row 1 with current 1 shows.
    EXPECT_EQ(ContentListModel::RowColour(0, -1), QColor(192, 224, 240));
    EXPECT_EQ(ContentListModel::RowColour(1, -1), QColor(224, 244, 244));
    EXPECT_EQ(ContentListModel::RowColour(1, 1), QColor(255, 255, 0));

    Load({ Recording("a", "avi", false), Recording("b", "avi", false), Recording("c", "avi", false) });
    frame.list->OpenContent(1);
    const QAbstractItemModel* model = frame.list->Model();
    // The colour comes through BackgroundRole on every column. Row 1 is current after
    // OpenContent(1); row 2 is even and keeps the first blue.
    EXPECT_EQ(model->index(1, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
    EXPECT_EQ(model->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(192, 224, 240));
}

TEST_F(ContentListViewTest, ToolTipIsThePathCutTo79CharactersAsPlainText)
{
    // Markup and an entity in the name, plus 90 extra letters so the path runs past 79 characters.
    const std::string longName = "<b>x&amp;" + std::string(90, 'n');
    Load({ Recording(longName, "avi", false) });
    const QString path = frame.doc.GetPathArray().at(0);
    ASSERT_GT(path.size(), 79);
    EXPECT_EQ(frame.list->ToolTipText(0), path.left(79));

    // The cell under a point: its row, column and rectangle.
    QTableView* table = frame.list->ListControl();
    const QRect second = table->visualRect(frame.list->Model()->index(0, 1));
    QRect cell;
    int column = -1;
    // HitTestCell returns the row and fills in the cell's column and rectangle. The point near the
    // viewport's bottom lies below the only row and gives -1.
    EXPECT_EQ(frame.list->HitTestCell(second.center(), &cell, &column), 0);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(cell, second);
    EXPECT_EQ(frame.list->HitTestCell(QPoint(5, table->viewport()->height() - 2), &cell, &column), -1);

    // The tip that shows is the path as plain text, markup in the name included.
    QHelpEvent help(QEvent::ToolTip, second.center(), table->viewport()->mapToGlobal(second.center()));
    // A real tooltip event goes through the view's own event handling, not just ToolTipText.
    QApplication::sendEvent(table->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    QTextDocument shown;
    // Read back as HTML: had the name's markup been kept as markup, "<b>" would vanish and "&amp;"
    // would become "&". Equal plain text shows it stayed literal.
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText(), path.left(79));
    QToolTip::hideText();
}

TEST_F(ContentListViewTest, FailedThumbnailSitsBesideGoodOnes)
{
    // Real encoded videos replace the generated files of the two good rows. b_broken keeps its
    // generated file and is expected to get the failed thumbnail.
    const QString avi = quorvel_test::TestVideo({ QStringLiteral("avi"), QStringLiteral("25"), 10 });
    const QString mp4 = quorvel_test::TestVideo({ QStringLiteral("mp4"), QStringLiteral("25"), 10 });
    ASSERT_FALSE(avi.isEmpty());
    ASSERT_FALSE(mp4.isEmpty());
    datagen::WriteCard(card.path().toStdString(),
        { Recording("a_good", "avi", false), Recording("b_broken", "avi", false),
            Recording("c_good", "mp4", false) });
    ASSERT_TRUE(QFile::remove(FilePath(card, "a_good.avi")));
    ASSERT_TRUE(QFile::copy(avi, FilePath(card, "a_good.avi")));
    ASSERT_TRUE(QFile::remove(FilePath(card, "c_good.mp4")));
    ASSERT_TRUE(QFile::copy(mp4, FilePath(card, "c_good.mp4")));
    // A generous time limit: other test binaries may keep every core busy.
    frame.list->SetThumbnailLoader(std::make_unique<ThumbnailLoader>(
        ThumbnailLoader::DefaultGrabber(120000), std::make_shared<ThumbnailCache>()));
    // Reloaded after the swap so the catalogue and the loader see the real videos.
    Reload();
    ASSERT_TRUE(WaitForThumbnails());

    const QImage failed = CContentListView::FailedThumbnail().toImage();
    ASSERT_EQ(failed.size(), QSize(32, 32));
    for (const char* name : { "a_good.avi", "c_good.mp4" }) {
        const QImage thumb = Thumb(RowOf(QString::fromLatin1(name)));
        ASSERT_EQ(thumb.size(), QSize(32, 32)) << name;
        // Compared as RGB32 so a difference in pixel format alone decides nothing.
        EXPECT_NE(thumb.convertToFormat(QImage::Format_RGB32), failed.convertToFormat(QImage::Format_RGB32))
            << name;
        // The video is grey barcode: none of the warning sign's red in its picture.
        int colour = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x)
                colour = std::max(colour, std::abs(qRed(thumb.pixel(x, y)) - qGreen(thumb.pixel(x, y))));
        }
        EXPECT_LT(colour, 40) << name;
    }
    EXPECT_EQ(Thumb(RowOf(QStringLiteral("b_broken.avi"))).convertToFormat(QImage::Format_RGB32),
        failed.convertToFormat(QImage::Format_RGB32));

    // The same card again: every picture comes from the cache.
    const int decodes = frame.list->Thumbnails()->DecodeCount();
    // Three decodes, one per row, the broken one included.
    EXPECT_EQ(decodes, 3);
    // A second reload with the same loader and cache decodes nothing new.
    Reload();
    ASSERT_TRUE(WaitForThumbnails());
    EXPECT_EQ(frame.list->Thumbnails()->DecodeCount(), decodes);
    EXPECT_FALSE(Thumb(RowOf(QStringLiteral("a_good.avi"))).isNull());
}

TEST_F(ContentListViewTest, WithoutAWorkingGrabberEveryRecordingIsStillListed)
{
    // A grabber that returns a null image every time: the rows still appear, and each one gets the
    // failed thumbnail.
    frame.list->SetThumbnailLoader(std::make_unique<ThumbnailLoader>(
        [](const QString&) { return QImage(); }, std::make_shared<ThumbnailCache>()));
    Load({ Recording("a", "avi"), Recording("b", "mp4", false), Recording("c", "avi") });
    ASSERT_EQ(frame.list->Model()->rowCount(), 3);
    ASSERT_TRUE(WaitForThumbnails());
    const QImage failed = CContentListView::FailedThumbnail().toImage();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Thumb(row), failed) << row;
}

// A thousand rows appear before a single thumbnail is taken, and the window keeps handling events
// while the workers run.
TEST_F(ContentListViewTest, ThousandRowsFillWithoutBlockingTheWindow)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> grabbed { 0 };
    auto openGate = [&] {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    };
    // The workers must never stay blocked, also when a check below fails.
    struct Guard {
        std::function<void()> run;
        // Runs openGate from the destructor, so an ASSERT that returns early still unblocks the
        // grabbers. Calling it again after the explicit openGate only sets open once more.
        ~Guard() { run(); }
    } guard { openGate };
    frame.list->SetThumbnailLoader(std::make_unique<ThumbnailLoader>(
        [&](const QString&) {
            std::unique_lock lock(mutex);
            // Each grab waits here until open is true. The predicate form copes with spurious
            // wakeups and with a notify sent before the wait.
            cv.wait(lock, [&] { return open; });
            ++grabbed;
            QImage image(32, 32, QImage::Format_RGB888);
            image.fill(Qt::darkGray);
            return image;
        },
        std::make_shared<ThumbnailCache>()));
    // A thousand recordings; the list has to be filled while no grab can finish.
    Load(datagen::MakeCardLayout(1000, 1));

    ASSERT_EQ(frame.list->Model()->rowCount(), 1000);
    // Nothing grabbed and row 0 still without a picture, so the rows did not wait for thumbnails.
    EXPECT_EQ(grabbed.load(), 0);
    EXPECT_TRUE(Thumb(0).isNull());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A 1 ms timer. Three ticks within five seconds prove the event loop runs while every grabber
    // is held.
    ticker.start(1);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 5000); // the event loop turns while nothing is decoded
    openGate();
    ASSERT_TRUE(WaitForThumbnails());
    // All 1000 are grabbed once the gate opens, and the last row has its picture.
    EXPECT_EQ(grabbed.load(), 1000);
    EXPECT_FALSE(Thumb(999).isNull());
}

TEST_F(ContentListViewTest, OpenFallsBackToThePreviousRecordingAtItsFrame)
{
    Load({ Recording("a", "avi", false), Recording("b", "avi", false), Recording("c", "avi", false) });
    // Rows are looked up by name because the catalogue sets the order.
    const int a = RowOf("a.avi");
    const int b = RowOf("b.avi");
    frame.video->broken << QStringLiteral("b.avi");

    frame.list->OpenContent(a);
    ASSERT_EQ(frame.doc.GetCurrentIndex(), a);
    // A good open reloads the map and rebuilds the graph once each, and selects the opened row.
    EXPECT_EQ(frame.map.reloads, 1);
    EXPECT_EQ(frame.graph.rebuilds, 1);
    EXPECT_EQ(frame.list->SelectedRows(), QList<int> { a });
    // The frame is set after opening and the update log is cleared, so the checks below see only
    // what the failed open did.
    frame.doc.SetCurrentFrame(17);
    frame.video->shown.clear();

    frame.list->OpenContent(b);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().text, QStringLiteral(u"재생할 수 없는 형식의 미디어 입니다."));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral(u"Quorvel - 정보창"));
    // The failed open of b fell back to a, with the same index and path. It is back at frame 17
    // even though FakeVideo's OpenCurrent resets the frame to 0, and its last update names the
    // list as sender.
    EXPECT_EQ(frame.doc.GetCurrentIndex(), a);
    EXPECT_EQ(frame.doc.GetCurrentPath(), frame.doc.GetPathArray().at(a));
    EXPECT_EQ(frame.doc.GetCurrentFrame(), 17);
    ASSERT_FALSE(frame.video->shown.empty());
    EXPECT_EQ(frame.video->shown.back().first, frame.list);
    EXPECT_EQ(frame.video->shown.back().second, 17);
    EXPECT_EQ(frame.list->SelectedRows(), QList<int> { a });
    EXPECT_EQ(frame.list->Model()->CurrentRow(), a);
}

TEST_F(ContentListViewTest, FailedOpenWithNothingOrNothingGoodBeforeEndsWithNothingOpen)
{
    Load({ Recording("a", "avi", false), Recording("b", "avi", false) });
    const int a = RowOf("a.avi");
    const int b = RowOf("b.avi");
    frame.video->broken << QStringLiteral("b.avi");

    // Nothing open before.
    frame.list->OpenContent(b);
    // With nothing open before, a failed open leaves no current recording and no selection, after
    // a single try.
    EXPECT_EQ(frame.doc.GetCurrentIndex(), -1);
    EXPECT_TRUE(frame.doc.GetCurrentPath().isEmpty());
    EXPECT_TRUE(frame.list->SelectedRows().isEmpty());
    EXPECT_EQ(frame.video->opened.size(), 1);

    // The previous one breaks too: one try each, then nothing.
    frame.list->OpenContent(a);
    // a is marked broken only after it opened, so the fall-back to it fails too.
    frame.video->broken << QStringLiteral("a.avi");
    frame.video->opened.clear();
    boxes.Clear();
    frame.list->OpenContent(b);
    // Two tries, b and then a, with a box for each.
    EXPECT_EQ(frame.video->opened.size(), 2);
    EXPECT_EQ(boxes.Count(), 2);
    EXPECT_EQ(frame.doc.GetCurrentIndex(), -1);
    EXPECT_TRUE(frame.list->SelectedRows().isEmpty());
}

TEST_F(ContentListViewTest, DoubleClickAndEnterOpenTheOneSelectedRowAgain)
{
    Load({ Recording("a", "avi", false), Recording("b", "avi", false) });
    frame.list->OpenContent(1);
    frame.video->opened.clear();
    // Selected after opening so the double-click has exactly one row.
    Select({ 1 });
    frame.list->OnLButtonDblClk(); // the current one opens again from frame 0
    EXPECT_EQ(frame.video->opened.size(), 1);

    frame.list->show();
    frame.list->ListControl()->setFocus();
    // Return on the focused table opens the selected row.
    QTest::keyClick(frame.list->ListControl(), Qt::Key_Return);
    EXPECT_EQ(frame.video->opened.size(), 2); // once, not twice

    Select({ 0, 1 });
    frame.list->OnLButtonDblClk();
    QTest::keyClick(frame.list->ListControl(), Qt::Key_Return);
    // With two rows selected, neither the double-click nor Return opens anything: the count stays
    // at 2.
    EXPECT_EQ(frame.video->opened.size(), 2);
}

TEST_F(ContentListViewTest, GraphKeysAreHandedOn)
{
    Load({ Recording("a", "avi", false) });
    frame.list->show();
    for (Qt::Key key : { Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Delete, Qt::Key_Down })
        QTest::keyClick(frame.list->ListControl(), key);
    // Space, Left, Right and Delete reach the graph in that order; Down stays with the list.
    ASSERT_EQ(frame.graph.keys.size(), 4u);
    EXPECT_EQ(frame.graph.keys[0].vk, VK_SPACE);
    EXPECT_EQ(frame.graph.keys[1].vk, VK_LEFT);
    EXPECT_EQ(frame.graph.keys[2].vk, VK_RIGHT);
    EXPECT_EQ(frame.graph.keys[3].vk, VK_DELETE);
}

TEST_F(ContentListViewTest, ContextMenuRulesAndPlay)
{
    Load({ Recording("a", "avi", false), Recording("b", "avi", false), Recording("c", "avi", false) });
    platform::PopupMenuInterceptor menus;
    // No menu comes up without a selected row.
    frame.list->OnRButtonDown(QPoint(10, 10));
    EXPECT_EQ(menus.Count(), 0); // no selected row, no menu

    // The menu's actions are read from the view so their texts and order can be checked.
    QMenu* menu = frame.list->ContextMenu();
    QAction* play = platform::FindCommand(menu, ID_CONTENT_PLAY);
    ASSERT_NE(play, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts,
        (QStringList { QStringLiteral(u"재생"), "-", QStringLiteral(u"전체선택"),
            QStringLiteral(u"전체선택해제"), "-", QStringLiteral(u"저장하기"),
            QStringLiteral(u"삭제하기") }));

    frame.list->OpenContent(1);
    // Pretends the grid is showing. With row 1 current and first in the selection, play is greyed;
    // with row 0 first, it is enabled.
    frame.video->multi = 1;
    Select({ 1, 2 });
    frame.list->OnRButtonDown(QPoint(10, 10));
    ASSERT_EQ(menus.Count(), 1);
    EXPECT_FALSE(play->isEnabled()); // the grid shows and the first selected row is current
    Select({ 0, 1 });
    frame.list->OnRButtonDown(QPoint(10, 10));
    EXPECT_TRUE(play->isEnabled());

    // "재생" with two rows does nothing; with one it opens it and plays forward at the same speed.
    frame.video->multi = 0;
    // A reverse speed: playing the one selected row opens it and plays at 4.0, the same speed but
    // forward.
    frame.video->rate = -4.0;
    // Two rows are still selected, so nothing starts.
    frame.list->OnPlaySelected();
    EXPECT_EQ(frame.video->starts, 0);
    Select({ 2 });
    // The intercepted menu answers with play, so this right click runs it.
    menus.PushChoice(play);
    frame.list->OnRButtonDown(QPoint(10, 10));
    EXPECT_EQ(frame.doc.GetCurrentIndex(), 2);
    EXPECT_EQ(frame.video->rate, 4.0);
    EXPECT_EQ(frame.video->starts, 1);

    // Select all and none.
    frame.list->OnSelectAll();
    EXPECT_EQ(frame.list->SelectedRows(), (QList<int> { 0, 1, 2 }));
    // Select all leaves the last row current; deselect leaves no current index.
    EXPECT_EQ(frame.list->ListControl()->currentIndex().row(), 2);
    frame.list->OnDeselectAll();
    EXPECT_TRUE(frame.list->SelectedRows().isEmpty());
    EXPECT_FALSE(frame.list->ListControl()->currentIndex().isValid());
}

TEST_F(ContentListViewTest, CopyNeverOverwritesAndNamesTheFile)
{
    Load({ Recording("a", "avi"), Recording("b", "avi"), Recording("x", "avi", false) });
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    {
        // A file already sits under a's name, and the copy must leave it as it is.
        QFile existing(FilePath(target, "a.avi"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }
    ScriptedFolder folders;
    folders.choice = { platform::FolderChoice::Kind::Folder, target.path() };
    platform::ScopedFolderBrowser scoped(&folders);
    // Pin b's modification time to something recognisable.
    QFile b(FilePath(card, "b.avi"));
    ASSERT_TRUE(b.open(QIODevice::ReadWrite));
    // A fixed modification time that the copy should carry over.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1325768055);
    ASSERT_TRUE(b.setFileTime(stamp, QFileDevice::FileModificationTime));
    b.close();

    frame.list->OnSelectAll();
    frame.list->OnCopySelected();
    ASSERT_TRUE(WaitForCopy());

    EXPECT_EQ(folders.titles, QStringList { QStringLiteral(u"데이터를 복사할 대상폴더를 지정합니다.") });
    // One box, for a; no success box follows a failure.
    ASSERT_EQ(boxes.Count(), 1); // the failure, and no success message
    EXPECT_EQ(boxes.Last().text,
        QStringLiteral(u"미디어 파일명\n[%1]\n복사중 오류가 발생하였습니다.")
            .arg(frame.doc.GetPathArray().at(RowOf("a.avi"))));
    EXPECT_EQ(ReadAll(FilePath(target, "a.avi")), QStringLiteral("keep me"));
    // a's data file is skipped along with its video.
    EXPECT_FALSE(QFile::exists(FilePath(target, "data/a.dat"))); // skipped with its video
    EXPECT_EQ(ReadAll(FilePath(target, "b.avi")), ReadAll(FilePath(card, "b.avi")));
    EXPECT_EQ(QFileInfo(FilePath(target, "b.avi")).lastModified(), stamp);
    EXPECT_EQ(ReadAll(FilePath(target, "data/b.dat")), ReadAll(FilePath(card, "data/b.dat")));
    EXPECT_TRUE(QFile::exists(FilePath(target, "x.avi")));
    // Nothing half-written is left behind.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(ContentListViewTest, CopyWithoutDataFileMakesNoDataFolder)
{
    Load({ Recording("x", "avi", false) });
    QTemporaryDir target;
    ScriptedFolder folders;
    folders.choice = { platform::FolderChoice::Kind::Folder, target.path() };
    platform::ScopedFolderBrowser scoped(&folders);
    Select({ 0 });
    frame.list->OnCopySelected();
    ASSERT_TRUE(WaitForCopy());
    ASSERT_EQ(boxes.Count(), 1);
    // A success box, and no data folder is made for a recording without data.
    EXPECT_EQ(boxes.Last().text, QStringLiteral(u"컨텐츠 복사에 성공 하였습니다."));
    EXPECT_TRUE(QFile::exists(FilePath(target, "x.avi")));
    EXPECT_FALSE(QFileInfo::exists(FilePath(target, "data")));
}

TEST_F(ContentListViewTest, CopyFolderChoiceFailures)
{
    Load({ Recording("x", "avi", false) });
    Select({ 0 });
    ScriptedFolder folders;
    platform::ScopedFolderBrowser scoped(&folders);
    const struct {
        platform::FolderChoice::Kind kind;
        QString text;
    } cases[] = { { platform::FolderChoice::Kind::NoItem, QStringLiteral(u"폴더 열기에 실패했습니다.") },
        { platform::FolderChoice::Kind::NoPath, QStringLiteral(u"잘못된 폴더입니다.") } };
    // Each kind of failed folder choice gives one box and starts no copy.
    for (const auto& c : cases) {
        folders.choice = { c.kind, QString() };
        boxes.Clear();
        frame.list->OnCopySelected();
        EXPECT_FALSE(frame.list->IsCopying());
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().text, c.text);
    }
}

TEST_F(ContentListViewTest, DeletingOneOfAPairKeepsTheSharedDataFile)
{
    // The avi and the mp4 of stem a share data/a.dat.
    Load({ Recording("a", "avi"), Recording("a", "mp4"), Recording("c", "avi") });
    const QString data = FilePath(card, "data/a.dat");
    ASSERT_EQ(frame.doc.GetDataPath(RowOf("a.avi")), data);
    ASSERT_EQ(frame.doc.GetDataPath(RowOf("a.mp4")), data);

    // Answers the confirmation with yes.
    boxes.PushAnswer(IDYES);
    Select({ RowOf("a.avi") });
    frame.list->OnDeleteSelected();
    EXPECT_FALSE(QFile::exists(FilePath(card, "a.avi")));
    EXPECT_TRUE(QFile::exists(data));
    // The first box is the question, with yes and no; the last one reports success.
    EXPECT_EQ(boxes.Records().front().text,
        QStringLiteral(u"연관된 영상 및 데이터 파일이 삭제됩니다.\n선택된 컨텐츠를 삭제 하시겠습니까?"));
    EXPECT_EQ(boxes.Records().front().buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(boxes.Last().text, QStringLiteral(u"컨텐츠 삭제에 성공 하였습니다."));
    // Reloaded: a.avi is gone, leaving two of the three rows.
    EXPECT_EQ(frame.list->Model()->rowCount(), 2); // reloaded

    // The last recording of the pair takes the data file with it.
    boxes.PushAnswer(IDYES);
    Select({ RowOf("a.mp4") });
    frame.list->OnDeleteSelected();
    EXPECT_FALSE(QFile::exists(FilePath(card, "a.mp4")));
    // Deleting a.mp4, the last of the pair, removes data/a.dat but leaves c's data file.
    EXPECT_FALSE(QFile::exists(data));
    EXPECT_TRUE(QFile::exists(FilePath(card, "data/c.dat")));

    // No: nothing happens.
    boxes.Clear();
    boxes.PushAnswer(IDNO);
    Select({ 0 });
    const int reloads = frame.reloads;
    frame.list->OnDeleteSelected();
    // Only the question was shown, and the folder was not reloaded.
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(QFile::exists(FilePath(card, "c.avi")));
    EXPECT_EQ(frame.reloads, reloads);
}

TEST_F(ContentListViewTest, BothOfAPairDeletedTogetherTakeTheDataFile)
{
    Load({ Recording("a", "avi"), Recording("a", "mp4") });
    // Both of the pair, selected together, take their shared data file with them and empty the
    // list.
    boxes.PushAnswer(IDYES);
    frame.list->OnSelectAll();
    frame.list->OnDeleteSelected();
    EXPECT_FALSE(QFile::exists(FilePath(card, "data/a.dat")));
    EXPECT_EQ(frame.list->Model()->rowCount(), 0);
}

TEST_F(ContentListViewTest, MediaThatCannotBeDeletedKeepsItsDataFile)
{
    Load({ Recording("a", "avi"), Recording("b", "avi") });
    // Replaced behind the list's back by something unlink cannot remove, whoever runs the test.
    const QString media = FilePath(card, "a.avi");
    ASSERT_TRUE(QFile::remove(media));
    // A non-empty directory now stands under the media's name.
    ASSERT_TRUE(QDir().mkpath(media + "/inside"));
    boxes.PushAnswer(IDYES);
    frame.list->OnSelectAll();
    frame.list->OnDeleteSelected();
    // The question and the failure; no success box.
    ASSERT_EQ(boxes.Count(), 2); // question, failure; no success
    EXPECT_EQ(
        boxes.Last().text, QStringLiteral(u"미디어 파일명\n[%1]\n삭제중 오류가 발생하였습니다.").arg(media));
    // The name stays plain text in the box.
    EXPECT_FALSE(Qt::mightBeRichText(boxes.Last().text));
    // a's data file stays because its media could not be removed; b and its data file are gone.
    EXPECT_TRUE(QFile::exists(FilePath(card, "data/a.dat")));
    EXPECT_FALSE(QFile::exists(FilePath(card, "b.avi")));
    EXPECT_FALSE(QFile::exists(FilePath(card, "data/b.dat")));
    // Two reloads: one from Load and one after the delete, despite the failure.
    EXPECT_EQ(frame.reloads, 2); // the folder is reloaded all the same
}

TEST_F(ContentListViewTest, DeleteReopensTheCurrentRecordingAtItsFrame)
{
    Load({ Recording("a", "avi"), Recording("b", "avi"), Recording("c", "avi") });
    const int c = RowOf("c.avi");
    frame.list->OpenContent(c);
    frame.doc.SetCurrentFrame(42);
    frame.video->shown.clear();

    boxes.PushAnswer(IDYES);
    Select({ RowOf("a.avi") });
    frame.list->OnDeleteSelected();
    // Deleting another recording does not close the current one.
    EXPECT_TRUE(frame.video->closes.empty());
    ASSERT_EQ(frame.list->Model()->rowCount(), 2);
    const int again = RowOf("c.avi");
    // c's row is looked up again after the reload. It is current again at frame 42, with the list
    // as sender of the last update.
    EXPECT_EQ(frame.doc.GetCurrentIndex(), again);
    EXPECT_EQ(frame.doc.GetCurrentFrame(), 42);
    ASSERT_FALSE(frame.video->shown.empty());
    EXPECT_EQ(frame.video->shown.back(), (std::pair<platform::View*, std::int64_t>(frame.list, 42)));

    // Deleting the current recording closes it; nothing is open afterwards.
    boxes.PushAnswer(IDYES);
    Select({ again });
    frame.list->OnDeleteSelected();
    // Deleting the current recording closes it once, with showProgress 1.
    ASSERT_EQ(frame.video->closes, std::vector<BOOL> { 1 });
    EXPECT_EQ(frame.doc.GetCurrentIndex(), -1);
    EXPECT_EQ(frame.list->Model()->rowCount(), 1);
}

TEST_F(ContentListViewTest, ProcessingPopupMovesThroughOpenAndCopy)
{
    testskin::Skin skin;
    CProgressViewer popup;
    ASSERT_TRUE(popup.CreatePopup());
    frame.progress = &popup;
    std::vector<int> values;
    QObject::connect(popup.ProgressBar(), &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
    Load({ Recording("a", "avi", false), Recording("b", "avi", false), Recording("c", "avi", false) });
    bool shownWhileOpening = false;
    // Records whether the popup was up at the moment the video opened.
    frame.video->onOpen = [&] { shownWhileOpening = popup.isVisible(); };

    frame.list->OpenContent(1);
    EXPECT_TRUE(shownWhileOpening);
    EXPECT_FALSE(popup.isVisible());
    // The open moves the bar through these six values, and the popup is hidden afterwards.
    EXPECT_EQ(values, (std::vector<int> { 1, 10, 40, 65, 90, 100 }));

    QTemporaryDir target;
    ScriptedFolder folders;
    folders.choice = { platform::FolderChoice::Kind::Folder, target.path() };
    platform::ScopedFolderBrowser scoped(&folders);
    values.clear();
    frame.list->OnSelectAll();
    frame.list->OnCopySelected();
    // Shown as soon as the command returns, while the worker copies.
    EXPECT_TRUE(popup.isVisible());
    ASSERT_TRUE(WaitForCopy());
    // 0 shows as 1; then the share of the bytes copied, up to all of them.
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 1);
    EXPECT_EQ(values.back(), 100);
    // Never goes down from the first value to the last.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(ContentListViewTest, EmptyFolderGivesAnEmptyList)
{
    // Nothing is written to the card, so the folder is empty.
    Reload();
    EXPECT_EQ(frame.list->Model()->rowCount(), 0);
    EXPECT_TRUE(WaitForThumbnails());
    frame.list->OnSelectAll();
    platform::PopupMenuInterceptor menus;
    frame.list->OnRButtonDown(QPoint(1, 1));
    // Select all on no rows selects nothing, so no menu comes up.
    EXPECT_EQ(menus.Count(), 0);
}

TEST_F(ContentListViewTest, CopyRunsOnAWorkerAndTellsEachFailureBetweenItsFiles)
{
    Load({ Recording("a", "avi"), Recording("b", "avi"), Recording("c", "avi"), Recording("d", "avi") });
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    // b's video and c's data file are there already.
    WriteBytes(FilePath(target, "b.avi"), 5, 1);
    ASSERT_TRUE(QDir(target.path()).mkdir(QStringLiteral("data")));
    WriteBytes(FilePath(target, "data/c.dat"), 7, 2);
    ScriptedFolder folders;
    folders.choice = { platform::FolderChoice::Kind::Folder, target.path() };
    platform::ScopedFolderBrowser scoped(&folders);
    // What the folder holds, and whether the copy counts as running, while each box is up.
    std::vector<QStringList> filesAtBox;
    std::vector<bool> copyingAtBox;
    // Takes a snapshot of the target and of the copying state whenever a box shows.
    boxes.SetOnShow([&](const platform::MessageBoxRecord&) {
        filesAtBox.push_back(Files(target.path()));
        copyingAtBox.push_back(frame.list->IsCopying());
    });

    frame.list->OnSelectAll();
    frame.list->OnCopySelected();
    // The command has returned; the worker tells the rest through the event loop.
    EXPECT_TRUE(frame.list->IsCopying());
    EXPECT_EQ(boxes.Count(), 0);
    ASSERT_TRUE(WaitForCopy());

    // One box for b's video and one for c's data file, in that order.
    ASSERT_EQ(boxes.Count(), 2); // one per failed file, no success
    EXPECT_EQ(boxes.Records()[0].text,
        QStringLiteral(u"미디어 파일명\n[%1]\n복사중 오류가 발생하였습니다.")
            .arg(frame.doc.GetPathArray().at(RowOf("b.avi"))));
    EXPECT_EQ(boxes.Records()[1].text,
        QStringLiteral(u"데이터 파일명\n%1\n복사중 오류가 발생하였습니다.")
            .arg(frame.doc.GetDataPath(RowOf("c.avi"))));
    // Each box came after the files of the rows before its row and before those of the rows
    // after it (in the catalogue's order, which the copy follows).
    ASSERT_EQ(filesAtBox.size(), 2u);
    const struct {
        int row;
        QString file; // the failed file, there from before
    } failed[] = { { RowOf("b.avi"), "b.avi" }, { RowOf("c.avi"), "data/c.dat" } };
    for (std::size_t box = 0; box < 2; ++box) {
        for (int row = 0; row < 4; ++row) {
            const QString name = QFileInfo(frame.doc.GetPathArray().at(row)).fileName();
            // A row's video is present at a box if its row comes before the failed row. For c's
            // box, c's own video is present too, because it is copied before c's data file fails.
            // If the rows are a, b, c, d at 0 to 3, box 0 sees only a.avi, and box 1 sees a.avi
            // and c.avi but not d.avi.
            const bool copiedBefore = row < failed[box].row || (box == 1 && row == failed[box].row);
            // b.avi was there from the start, so it is left out of the check.
            if (name != failed[0].file) {
                EXPECT_EQ(filesAtBox[box].contains(name), copiedBefore)
                    << "box " << box << " " << name.toStdString();
            }
        }
        EXPECT_TRUE(filesAtBox[box].contains(failed[box].file)) << box;
    }
    // Both boxes showed while the copy still counted as running.
    EXPECT_EQ(copyingAtBox, (std::vector<bool> { true, true }));

    EXPECT_EQ(Files(target.path()),
        (QStringList { "a.avi", "b.avi", "c.avi", "d.avi", "data/a.dat", "data/c.dat", "data/d.dat" }));
    for (const char* name : { "a.avi", "c.avi", "d.avi", "data/a.dat", "data/d.dat" })
        EXPECT_EQ(ReadAll(FilePath(target, name)), ReadAll(FilePath(card, name))) << name;
    // The files that were already there keep their 5 and 7 bytes.
    EXPECT_EQ(QFileInfo(FilePath(target, "b.avi")).size(), 5);
    EXPECT_EQ(QFileInfo(FilePath(target, "data/c.dat")).size(), 7);
}

TEST_F(ContentListViewTest, ADataFolderThatCannotBeMadeIsToldForEachRecordingWithData)
{
    Load({ Recording("a", "avi"), Recording("x", "avi", false), Recording("b", "avi") });
    QTemporaryDir target;
    // A file takes the data folder's name.
    WriteBytes(FilePath(target, "data"), 3, 0);
    ScriptedFolder folders;
    folders.choice = { platform::FolderChoice::Kind::Folder, target.path() };
    platform::ScopedFolderBrowser scoped(&folders);
    frame.list->OnSelectAll();
    frame.list->OnCopySelected();
    ASSERT_TRUE(WaitForCopy());
    const QString text
        = QStringLiteral(u"디렉토리명\n%1\n디렉토리 생성에 실패하였습니다.").arg(FilePath(target, "data"));
    // One box each for a and b, which have data, and none for x. The videos are still copied, and
    // the blocking file stays.
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Records()[0].text, text);
    EXPECT_EQ(boxes.Records()[1].text, text);
    EXPECT_EQ(Files(target.path()), (QStringList { "a.avi", "b.avi", "data", "x.avi" }));
}

TEST_F(ContentListViewTest, CopyProgressFollowsTheBytesOnTheDriveUpToAll)
{
    testskin::Skin skin;
    CProgressViewer popup;
    ASSERT_TRUE(popup.CreatePopup());
    frame.progress = &popup;
    Load({ Recording("a", "avi"), Recording("b", "avi") });
    // About 3 MiB of video in all; total adds the two data files to it.
    WriteBytes(FilePath(card, "a.avi"), 2 * 1024 * 1024 + 11, 1);
    WriteBytes(FilePath(card, "b.avi"), 1024 * 1024, 2);
    qint64 total = 0;
    for (const char* name : { "a.avi", "b.avi", "data/a.dat", "data/b.dat" })
        total += QFileInfo(FilePath(card, name)).size();
    QTemporaryDir target;
    ScriptedFolder folders;
    folders.choice = { platform::FolderChoice::Kind::Folder, target.path() };
    platform::ScopedFolderBrowser scoped(&folders);

    quorvel_test::WriteGate gate;
    // What the popup showed, and the bytes handed to the drive by then.
    std::vector<std::pair<int, qint64>> shown;
    // Shown from the start (the first value is set just before it shows) to the end.
    bool hiddenWhileMoving = false;
    QObject::connect(popup.ProgressBar(), &QProgressBar::valueChanged, [&](int v) {
        // Set once a value arrives while the popup is hidden after the first value, and stays set.
        hiddenWhileMoving = hiddenWhileMoving || (!shown.empty() && !popup.isVisible());
        // gate.Passed is read at the moment each value shows.
        shown.emplace_back(v, gate.Passed());
    });
    frame.list->OnSelectAll();
    frame.list->OnCopySelected();
    ASSERT_TRUE(WaitForCopy());

    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().text, QStringLiteral(u"컨텐츠 복사에 성공 하였습니다."));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(hiddenWhileMoving);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().first, 1); // 0, shown as 1
    EXPECT_EQ(shown.back().first, 100);
    // It moves on piece by piece (3 MiB in pieces of 256 KiB), only ever up, and never ahead of
    // the bytes the drive has been given.
    EXPECT_GE(shown.size(), 10u);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        // Strictly rising.
        EXPECT_GT(shown[i].first, shown[i - 1].first) << i;
        // Compares percent with bytes without division: the shown percent times total must not
        // exceed the passed bytes times 100. With a total of 3,000,000 and 1,000,000 passed, 33
        // holds (99,000,000 ≤ 100,000,000) and 34 fails.
        EXPECT_LE(shown[i].first * total, shown[i].second * 100)
            << shown[i].first << "% at byte " << shown[i].second;
    }
    // By the end the drive was given every byte.
    EXPECT_EQ(gate.Passed(), total);
    EXPECT_EQ(testfiles::ReadAll(FilePath(target, "a.avi")), testfiles::ReadAll(FilePath(card, "a.avi")));
    EXPECT_EQ(testfiles::ReadAll(FilePath(target, "b.avi")), testfiles::ReadAll(FilePath(card, "b.avi")));
}

TEST_F(ContentListViewTest, CommandsThatWouldChangeTheListAreGreyedOrRefusedWhileACopyRuns)
{
    Load({ Recording("a", "avi"), Recording("b", "avi") });
    WriteBytes(FilePath(card, "a.avi"), 1024 * 1024, 3);
    QTemporaryDir target;
    ScriptedFolder folders;
    folders.choice = { platform::FolderChoice::Kind::Folder, target.path() };
    platform::ScopedFolderBrowser scoped(&folders);
    // Opens the context menu through the interceptor, expects it to come up once, and returns the
    // command's enabled state.
    const auto enabled = [this](UINT id) {
        platform::PopupMenuInterceptor menus;
        frame.list->OnRButtonDown(QPoint(1, 1));
        EXPECT_EQ(menus.Count(), 1);
        return platform::FindCommand(frame.list->ContextMenu(), id)->isEnabled();
    };

    quorvel_test::WriteGate gate;
    // While closed, the gate holds the copy's first write, so the copy stays running until the
    // gate opens.
    gate.Close();
    frame.list->OnSelectAll();
    frame.list->OnCopySelected();
    // Waits until a write is actually held.
    ASSERT_TRUE(gate.WaitUntilHeld());
    ASSERT_TRUE(frame.list->IsCopying());

    // The menu greys what would change the list or the files under the copy, and only that.
    EXPECT_FALSE(enabled(ID_CONTENT_COPY));
    EXPECT_FALSE(enabled(ID_CONTENT_DELETE));
    for (UINT id : { ID_CONTENT_PLAY, ID_CONTENT_SELECT_ALL, ID_CONTENT_DESELECT_ALL })
        EXPECT_TRUE(enabled(id)) << id;
    // The commands, should they come all the same, are refused with a box and change nothing.
    const QStringList paths = frame.doc.GetPathArray();
    const int reloads = frame.reloads;
    const struct {
        const char* what;
        std::function<void()> command;
    } refused[] = { { "delete", [this] { frame.list->OnDeleteSelected(); } },
        { "another copy", [this] { frame.list->OnCopySelected(); } } };
    // Each command is refused with the copy-under-way box under the program's caption.
    for (const auto& r : refused) {
        boxes.Clear();
        r.command();
        ASSERT_EQ(boxes.Count(), 1) << r.what;
        EXPECT_EQ(boxes.Last().text, CContentListView::CopyUnderWayText()) << r.what;
        EXPECT_EQ(boxes.Last().caption, platform::AppMessageCaption()) << r.what;
    }
    // The second copy was refused before a folder was asked for.
    EXPECT_EQ(folders.titles.size(), 1); // the folder was not asked for again
    EXPECT_EQ(frame.reloads, reloads);
    EXPECT_EQ(frame.doc.GetPathArray(), paths);
    EXPECT_EQ(frame.list->Model()->rowCount(), 2);
    EXPECT_TRUE(QFile::exists(FilePath(card, "a.avi")));
    EXPECT_TRUE(QFile::exists(FilePath(card, "data/b.dat")));
    // Opening a recording does not touch the list's files: it goes on.
    frame.list->OpenContent(1);
    // Opening a recording still goes through during the copy.
    EXPECT_EQ(frame.doc.GetCurrentIndex(), 1);

    boxes.Clear();
    // Releases the held write; the copy then finishes and reports success.
    gate.Open();
    ASSERT_TRUE(WaitForCopy());
    EXPECT_FALSE(gate.TimedOut());
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().text, QStringLiteral(u"컨텐츠 복사에 성공 하였습니다."));
    for (const char* name : { "a.avi", "b.avi", "data/a.dat", "data/b.dat" })
        EXPECT_EQ(testfiles::ReadAll(FilePath(target, name)), testfiles::ReadAll(FilePath(card, name)))
            << name;
    // Once it is over, the commands are back.
    EXPECT_TRUE(enabled(ID_CONTENT_COPY));
    EXPECT_TRUE(enabled(ID_CONTENT_DELETE));
}

TEST_F(ContentListViewTest, AStoppedCopyLeavesNothingUnderItsNameAndTellsNothing)
{
    Load({ Recording("a", "avi"), Recording("b", "avi") });
    WriteBytes(FilePath(card, "a.avi"), 1024 * 1024, 4);
    ScriptedFolder folders;
    platform::ScopedFolderBrowser scoped(&folders);
    // The window closing stops the copy (the frame tells the list), and so does the list going.
    const struct {
        const char* how;
        bool destroyView;
    } stops[] = { { "window closed", false }, { "view destroyed", true } };
    for (const WriterFileSystem kind :
        { WriterFileSystem::Unnamed, WriterFileSystem::Named, WriterFileSystem::NoLinks }) {
        for (const auto& stop : stops) {
            SCOPED_TRACE(std::string(WriterFileSystemName(kind)) + ", " + stop.how);
            // A round that deleted the list leaves it null, so a new list is made and refilled for
            // the next round.
            if (!frame.list) {
                frame.list = new CContentListView(&frame.doc, &frame);
                Reload();
            }
            const AsOnFileSystem fileSystem(kind);
            QTemporaryDir target;
            folders.choice = { platform::FolderChoice::Kind::Folder, target.path() };
            boxes.Clear();
            quorvel_test::WriteGate gate;
            gate.Close();
            frame.list->OnSelectAll();
            frame.list->OnCopySelected();
            // The copy is held inside a write when it is stopped.
            ASSERT_TRUE(gate.WaitUntilHeld());
            if (stop.destroyView) {
                // The list goes away mid-copy. frame.list is nulled so the next round and the
                // frame's destructor do not touch the deleted view.
                delete frame.list;
                frame.list = nullptr;
            } else {
                // After StopCopy the list no longer counts the copy as running, even before the
                // held write is released.
                frame.list->StopCopy();
                EXPECT_FALSE(frame.list->IsCopying());
            }
            gate.Open();
            // Waits for the worker threads to finish, so the target is checked only after writing
            // has stopped.
            ASSERT_TRUE(quorvel_test::WaitForWorkers());
            EXPECT_FALSE(gate.TimedOut());
            // Neither the file under way nor a partial file of it, nor the files after it.
            EXPECT_EQ(Files(target.path()), QStringList());
            // No box at all, neither failure nor success.
            EXPECT_EQ(boxes.Count(), 0);
        }
    }
}

TEST(ContentCopyJobTest, TheProgramsEndStopsTheCopyAndNothingComesBack)
{
    QTemporaryDir card;
    QTemporaryDir target;
    const QString media = QDir(card.path()).filePath(QStringLiteral("a.avi"));
    WriteBytes(media, 1024 * 1024, 5);
    // Pretends a file system without links.
    const AsOnFileSystem fileSystem(WriterFileSystem::NoLinks);
    quorvel_test::WriteGate gate;
    gate.Close();
    ContentCopyJob job;
    int progress = 0;
    int told = 0;
    int finished = 0;
    ContentCopyJob::Events events;
    events.progress = [&](int) { ++progress; };
    events.failed = [&](ContentCopyJob::Failure, const QString&) { ++told; };
    events.finished = [&](bool) { ++finished; };
    // One media file with an empty data path.
    ASSERT_TRUE(job.Start(target.path(), { { media, QString() } }, events));
    EXPECT_FALSE(job.Start(target.path(), { { media, QString() } }, events)); // one at a time
    ASSERT_TRUE(gate.WaitUntilHeld());
    // What the program's end asks of every worker.
    platform::media::WorkerThreads::Instance().RequestStop();
    gate.Open();
    ASSERT_TRUE(quorvel_test::WaitForWorkers());
    EXPECT_EQ(Files(target.path()), QStringList());
    // Neither a failure nor a finish is reported after the stop.
    EXPECT_EQ(told, 0);
    EXPECT_EQ(finished, 0);
    EXPECT_LE(progress, 1); // at most the piece that was under way
}

} // namespace
