// Saving captured frames: the file-name rule, the folder prompt and its messages, and the JPEG
// save with its failures, on frames grabbed from barcoded videos.

#include "playback/FrameImage.h"
#include "TestFrames.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using quorvel_test::GrabFrame;
using quorvel_test::ReadFrameIndex;

namespace
{

// Hands out one scripted choice and remembers what it was asked.
class ScriptedFolders : public platform::FolderBrowser
{
public:
    // The outcome Browse returns on every call; each test case sets its kind and path before
    // installing the object.
    platform::FolderChoice choice;
    int calls = 0;
    QWidget* owner = nullptr;
    QString title;

    // Records the owner and title it was asked with, ignoring the third argument, so a test can
    // check what BrowseImageFolder passes through.
    platform::FolderChoice Browse(QWidget* o, const QString& t, const QString&) override
    {
        ++calls;
        owner = o;
        title = t;
        return choice;
    }
};

// Lists hidden and system entries as well, so a temporary file left behind by a save would show up
// in the comparisons.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(FrameImage, FileNameIsFolderMediaNameAndFrame)
{
    // Each expected path keeps the media file name up to its last point, then an underscore, the
    // frame number and .jpg, directly in the folder; a name with no point leaves an empty part.
    struct Case {
        const char* folder;
        const char* media;
        std::int64_t frame;
        const char* expected;
    } cases[] = {
        { "/pics", "/rec/clip.avi", 1234, "/pics/clip_1234.jpg" },
        { "/pics", "/rec/a.b.avi", 1234, "/pics/a.b_1234.jpg" }, // only the last point cuts
        { "/pics", "/rec/clip.avi", 0, "/pics/clip_0.jpg" },
        { "/pics", "/rec/noext", 1234, "/pics/_1234.jpg" }, // no point: an empty name part
        { "/pics", "clip.mp4", 7, "/pics/clip_7.jpg" }, // a bare name
        { "/pics/", "/rec/clip.avi", 5, "/pics/clip_5.jpg" }, // a folder given with its slash
        { "/pics", "/rec.d/clip", 3, "/pics/_3.jpg" }, // a point in a folder is no extension
        { "/pics", "/rec/clip.avi", 5000000000LL, "/pics/clip_5000000000.jpg" },
        { "/pics", "", 9, "/pics/_9.jpg" }, // no current recording
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeFrameImagePath(QString::fromUtf8(c.folder), QString::fromUtf8(c.media), c.frame),
            QString::fromUtf8(c.expected))
            << c.media;
}

// Whatever separators or parent references the media path holds, the file's own folder must be
// exactly the target folder (after cleanPath folds away any . or ..) and its name must carry no
// separator.
TEST(FrameImage, NameAlwaysLandsDirectlyInTheFolder)
{
    const QString folder = QStringLiteral("/pics/out");
    for (const char* media : { "../../etc/passwd.avi", "/rec/../../x.avi", "..", "/rec/..",
             "sub/dir/clip.avi", "C:\\rec\\clip.avi", "..\\..\\clip.avi", "/rec/clip.avi/", "/" }) {
        const QString path = MakeFrameImagePath(folder, QString::fromUtf8(media), 12);
        const QFileInfo info(path);
        EXPECT_EQ(QDir::cleanPath(info.absolutePath()), folder) << media << " -> " << path.toStdString();
        EXPECT_TRUE(info.fileName().endsWith(QStringLiteral("_12.jpg"))) << media;
        EXPECT_FALSE(
            info.fileName().contains(QLatin1Char('/')) || info.fileName().contains(QLatin1Char('\\')))
            << media;
    }
    // Backslashes count as separators too: only clip is kept from the Windows-style path.
    EXPECT_EQ(MakeFrameImagePath(folder, QStringLiteral("C:\\rec\\clip.avi"), 1234),
        QStringLiteral("/pics/out/clip_1234.jpg"));
}

// The two failure kinds each raise one Information box with an OK button, owned by the given
// widget; a chosen folder returns its path and raises none.
TEST(FrameImage, BrowserOutcomesAndTheirMessages)
{
    QWidget owner;
    struct Case {
        platform::FolderChoice::Kind kind;
        QString path;
        bool returned;
        QString message; // empty: no box
    } cases[] = {
        { platform::FolderChoice::Kind::NoItem, QString(), false,
            QString::fromUtf8("폴더 열기에 실패했습니다.") },
        { platform::FolderChoice::Kind::NoPath, QString(), false, QString::fromUtf8("잘못된 폴더입니다.") },
        { platform::FolderChoice::Kind::Folder, QStringLiteral("/tmp"), true, QString() },
    };
    for (const auto& c : cases) {
        // A fresh browser and interceptor per case keep call and box counts from carrying over
        // between cases.
        ScriptedFolders folders;
        folders.choice.kind = c.kind;
        folders.choice.path = c.path;
        platform::ScopedFolderBrowser scoped(&folders);
        platform::MessageBoxInterceptor boxes;
        const std::optional<QString> result = BrowseImageFolder(&owner);
        EXPECT_EQ(folders.calls, 1);
        EXPECT_EQ(folders.owner, &owner);
        EXPECT_EQ(folders.title, QString::fromUtf8("이미지 저장을 위한 폴더를 지정합니다."));
        EXPECT_EQ(result.has_value(), c.returned);
        if (c.returned) {
            EXPECT_EQ(*result, c.path);
            EXPECT_EQ(boxes.Count(), 0);
        } else {
            ASSERT_EQ(boxes.Count(), 1);
            EXPECT_EQ(boxes.Last().text, c.message);
            EXPECT_EQ(boxes.Last().caption, QString::fromUtf8("Quorvel - 정보창"));
            EXPECT_EQ(boxes.Last().icon, platform::MessageIcon::Information);
            EXPECT_EQ(boxes.Last().buttons, platform::MessageButtons::Ok);
            EXPECT_EQ(boxes.Last().owner, &owner);
        }
    }
}

// Frame 37 is saved and read back: the reader must report jpeg, the size must stay 640 by 480 and
// the barcode must survive compression.
TEST(FrameImage, SavedJpegDecodesToTheFramesSizeAndBarcode)
{
    const QImage frame = GrabFrame(37);
    ASSERT_EQ(ReadFrameIndex(frame), 37);
    // A deep copy, compared after the save, shows that SaveFrameImage leaves the caller's image as
    // it was.
    const QImage before = frame.copy();
    QTemporaryDir dir;
    const QString path = MakeFrameImagePath(dir.path(), QStringLiteral("/card/clip.avi"), 37);
    ASSERT_EQ(SaveFrameImage(frame, path), S_OK);

    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(640, 480));
    EXPECT_EQ(ReadFrameIndex(saved), 37);
    EXPECT_EQ(frame, before); // the caller's image is untouched
    // Only the target name is in the folder afterwards, so no working file was left beside it.
    EXPECT_EQ(Entries(dir.path()), QStringList { QStringLiteral("clip_37.jpg") }); // no temporary left

    // The same frame again: same name, replaced in place, still one file.
    const QImage other = GrabFrame(12);
    // A second save to the same path with frame 12 must replace the content, leaving one file.
    ASSERT_EQ(SaveFrameImage(other, path), S_OK);
    EXPECT_EQ(ReadFrameIndex(QImage(path)), 12);
    EXPECT_EQ(Entries(dir.path()).size(), 1);
}

TEST(FrameImage, FailedSaveLeavesNoFileAndTheOlderOneIntact)
{
    QTemporaryDir dir;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // Three traps for the failing saves: an older file under clip_1.jpg, a folder named
    // clip_2.jpg, and a link named clip_3.jpg pointing at outside.txt.
    const QString existing = dir.filePath(QStringLiteral("clip_1.jpg"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older picture");
    }
    QDir(dir.path()).mkdir(QStringLiteral("clip_2.jpg")); // a folder where the file should go
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not yours");
    }
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("clip_3.jpg"))));

    // Only the null image and the empty path are pinned to E_INVALIDARG; the other failures are
    // checked just to differ from S_OK.
    EXPECT_EQ(SaveFrameImage(QImage(), existing), E_INVALIDARG); // nothing to save
    EXPECT_EQ(SaveFrameImage(image, QString()), E_INVALIDARG);
    // The targets in turn: a folder that does not exist, a name taken by a folder, a name taken by
    // a link, and an unknown suffix.
    EXPECT_NE(SaveFrameImage(image, dir.filePath(QStringLiteral("missing/clip_1.jpg"))), S_OK);
    EXPECT_NE(SaveFrameImage(image, dir.filePath(QStringLiteral("clip_2.jpg"))), S_OK);
    EXPECT_NE(SaveFrameImage(image, dir.filePath(QStringLiteral("clip_3.jpg"))), S_OK);
    EXPECT_NE(SaveFrameImage(image, dir.filePath(QStringLiteral("clip_4.nosuchformat"))), S_OK);

    // After every failure the older file and the link's target must still hold their bytes.
    QFile older(existing);
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older picture"));
    QFile linked(outside);
    ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
    EXPECT_EQ(linked.readAll(), QByteArray("not yours"));
    QStringList expected { QStringLiteral("clip_1.jpg"), QStringLiteral("clip_2.jpg"),
        QStringLiteral("clip_3.jpg"), QStringLiteral("outside.txt") };
    // Nothing new appears: the four entries made above are all the folder holds.
    EXPECT_EQ(Entries(dir.path()), expected);
}
