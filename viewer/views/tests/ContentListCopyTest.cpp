// Copying without replacing.

#include "platform/AtomicFileWriter.h"
#include "testing/CappedChild.h"
#include "testing/WriterFileSystem.h"
#include "views/ContentFileCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

QString Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ContentListCopyTest, CopiesBytesAndTimeAndNeverReplaces)
{
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31);
    // On each kind of file system: also on a FAT or exFAT stick through FUSE, which offers neither
    // an exclusive rename nor hard links.
    for (const WriterFileSystem kind :
        { WriterFileSystem::Unnamed, WriterFileSystem::Named, WriterFileSystem::NoLinks }) {
        SCOPED_TRACE(WriterFileSystemName(kind));
        const AsOnFileSystem fileSystem(kind);
        QTemporaryDir src;
        QTemporaryDir dst;
        const QString from = Write(src.filePath("a.avi"), big);
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1325768055);
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        f.close();

        QString error;
        ASSERT_TRUE(ContentFileCopy::CopyNoReplace(from, dst.filePath("a.avi"), &error))
            << error.toStdString();
        EXPECT_EQ(Read(dst.filePath("a.avi")), big);
        EXPECT_EQ(QFileInfo(dst.filePath("a.avi")).lastModified(), stamp);

        Write(dst.filePath("b.avi"), "old");
        EXPECT_FALSE(ContentFileCopy::CopyNoReplace(from, dst.filePath("b.avi"), &error));
        EXPECT_EQ(error, QStringLiteral("destination exists"));
        EXPECT_EQ(Read(dst.filePath("b.avi")), QByteArray("old"));
        EXPECT_FALSE(ContentFileCopy::CopyNoReplace(from, dst.filePath("a.avi")));
        // A source that cannot be read leaves nothing at all behind.
        EXPECT_FALSE(ContentFileCopy::CopyNoReplace(src.filePath("missing.avi"), dst.filePath("c.avi")));
        EXPECT_FALSE(ContentFileCopy::CopyNoReplace(src.path(), dst.filePath("d.avi")));
        EXPECT_EQ(QDir(dst.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList { "a.avi", "b.avi" }));
        EXPECT_EQ(Read(dst.filePath("a.avi")), big);
    }
}

TEST(ContentListCopyTest, DestinationFolderMissingFailsCleanly)
{
    QTemporaryDir src;
    const QString from = Write(src.filePath("a.avi"), "x");
    EXPECT_FALSE(ContentFileCopy::CopyNoReplace(from, src.filePath("no/such/a.avi")));
}

// Every entry of folder, hidden ones included, sorted by name and joined by "|".
std::string Entries(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(QLatin1Char('|'))
        .toStdString();
}

// Runs the copy on a thread of its own and waits for it with a bound, so that a copy that blocks
// fails the test instead of hanging it. A copy stuck opening a pipe is released by opening the
// pipe's other end (fifo), so that the thread can end either way.
struct BoundedCopy {
    bool returned = false;
    bool result = true;
    QString error;
};

BoundedCopy CopyWithBound(const QString& from, const QString& to, const QString& fifo = QString())
{
    BoundedCopy outcome;
    auto copy = std::async(
        std::launch::async, [&] { return ContentFileCopy::CopyNoReplace(from, to, &outcome.error); });
    outcome.returned = copy.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!outcome.returned && !fifo.isEmpty()) {
        const int release = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        copy.wait_for(std::chrono::seconds(5));
        if (release >= 0)
            ::close(release);
    }
    outcome.result = copy.get();
    return outcome;
}

TEST(ContentListCopyTest, ASourceThatIsNoRegularFileIsRefusedAtOnce)
{
    QTemporaryDir src;
    QTemporaryDir dst;
    const QString fifo = src.filePath("pipe.avi");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString real = Write(src.filePath("real.avi"), "bytes");
    ASSERT_TRUE(QFile::link(fifo, src.filePath("link-to-pipe.avi")));
    ASSERT_TRUE(QFile::link(src.filePath("gone.avi"), src.filePath("dangling.avi")));
    ASSERT_TRUE(QFile::link(real, src.filePath("link-to-real.avi")));

    enum class Want { Refused, Missing, Copied };
    struct Case {
        QString from;
        Want want;
    } cases[] = {
        { fifo, Want::Refused },
        { src.filePath("link-to-pipe.avi"), Want::Refused },
        { QStringLiteral("/dev/null"), Want::Refused },
        { src.path(), Want::Refused },
        { src.filePath("dangling.avi"), Want::Missing },
        { src.filePath("link-to-real.avi"), Want::Copied },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        const QString to = dst.filePath(QStringLiteral("copy%1.avi").arg(n++));
        const BoundedCopy outcome = CopyWithBound(c.from, to, fifo);
        ASSERT_TRUE(outcome.returned) << "the copy blocked";
        EXPECT_EQ(outcome.result, c.want == Want::Copied) << outcome.error.toStdString();
        if (c.want == Want::Refused) {
            EXPECT_EQ(outcome.error, QStringLiteral("not a regular file"));
        } else if (c.want == Want::Missing) {
            EXPECT_EQ(outcome.error, QString::fromLocal8Bit(std::strerror(ENOENT)));
        }
        EXPECT_EQ(Read(to), c.want == Want::Copied ? QByteArray("bytes") : QByteArray("<missing>"));
    }
    // Nothing else was left behind, no partial file either.
    EXPECT_EQ(Entries(dst.path()), "copy5.avi");
}

// Files a user may have in the destination folder that look like partial files of some program,
// among them the copy's own older naming (".<name>.<8 hex digits>.part"), which cannot be told from
// a user's file and so is no longer removed.
const QStringList kUsersFiles { ".notes.deadbeef.part", ".holiday video.0badcafe.part",
    ".a.avi.0123abcd.part", ".old clip.mp4.89abcdef.part", "notes.txt", ".quorvel-partial-0123456789ABCDEF" };

TEST(ContentListCopyTest, UsersFilesThatLookLikePartialFilesSurviveACopy)
{
    QTemporaryDir src;
    QTemporaryDir dst;
    const QString from = Write(src.filePath("a.avi"), "new recording");
    for (const QString& name : kUsersFiles)
        Write(dst.filePath(name), "the user's");

    const BoundedCopy outcome = CopyWithBound(from, dst.filePath("c.avi"));
    ASSERT_TRUE(outcome.returned) << "the copy blocked";
    ASSERT_TRUE(outcome.result) << outcome.error.toStdString();

    EXPECT_EQ(Read(dst.filePath("c.avi")), QByteArray("new recording"));
    for (const QString& name : kUsersFiles)
        EXPECT_EQ(Read(dst.filePath(name)), QByteArray("the user's")) << name.toStdString();
    QStringList expected = kUsersFiles;
    expected << "c.avi";
    expected.sort();
    EXPECT_EQ(Entries(dst.path()), expected.join(QLatin1Char('|')).toStdString());
}

TEST(ContentListCopyTest, ACopyKilledMidwayLeavesNothingTheNextCopyKeeps)
{
    QByteArray big(1024 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    // With unnamed temporary files, as on a vfat or exFAT card that has none, and as on one through
    // FUSE that has no exclusive rename or links either.
    for (const WriterFileSystem kind :
        { WriterFileSystem::Unnamed, WriterFileSystem::Named, WriterFileSystem::NoLinks }) {
        SCOPED_TRACE(WriterFileSystemName(kind));
        const bool unnamed = kind == WriterFileSystem::Unnamed;
        const AsOnFileSystem fileSystem(kind);
        QTemporaryDir src;
        QTemporaryDir dst;
        const QString from = Write(src.filePath("a.avi"), big);
        for (const QString& name : kUsersFiles)
            Write(dst.filePath(name), "the user's");

        // Killed by a full card 64 KiB into the file.
        ASSERT_EQ(SignalOfChildKilledAtCap(
                      64 * 1024, [&] { ContentFileCopy::CopyNoReplace(from, dst.filePath("killed.avi")); }),
            SIGXFSZ);
        QStringList left;
        for (const QString& name : QDir(dst.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (!kUsersFiles.contains(name))
                left << name;
        }
        // Never a file under the name; a named partial file of the copy's own at most.
        ASSERT_EQ(left.size(), unnamed ? 0 : 1) << left.join(QLatin1Char(' ')).toStdString();
        if (!left.isEmpty()) {
            EXPECT_TRUE(platform::IsPartialFileName(left.first())) << left.first().toStdString();
        }

        QString error;
        ASSERT_TRUE(ContentFileCopy::CopyNoReplace(from, dst.filePath("next.avi"), &error))
            << error.toStdString();
        EXPECT_EQ(Read(dst.filePath("next.avi")), big);
        QStringList expected = kUsersFiles;
        expected << "next.avi";
        expected.sort();
        EXPECT_EQ(Entries(dst.path()), expected.join(QLatin1Char('|')).toStdString());
        for (const QString& name : kUsersFiles)
            EXPECT_EQ(Read(dst.filePath(name)), QByteArray("the user's")) << name.toStdString();
    }
}

TEST(ContentListCopyTest, ACopyTellsEachPieceAndAStopLeavesNothing)
{
    const qint64 size = 4 * ContentFileCopy::kPieceBytes + 5;
    QByteArray big(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        big[i] = static_cast<char>(i * 13 + i / 1021);
    for (const WriterFileSystem kind :
        { WriterFileSystem::Unnamed, WriterFileSystem::Named, WriterFileSystem::NoLinks }) {
        SCOPED_TRACE(WriterFileSystemName(kind));
        const AsOnFileSystem fileSystem(kind);
        QTemporaryDir src;
        QTemporaryDir dst;
        const QString from = Write(src.filePath("a.avi"), big);

        std::vector<qint64> pieces;
        int asked = 0;
        ContentFileCopy::CopyMonitor monitor;
        monitor.copied = [&](qint64 bytes) { pieces.push_back(bytes); };
        monitor.stopRequested = [&] {
            ++asked;
            return false;
        };
        QString error;
        ASSERT_TRUE(ContentFileCopy::CopyNoReplace(from, dst.filePath("whole.avi"), &error, &monitor))
            << error.toStdString();
        EXPECT_EQ(Read(dst.filePath("whole.avi")), big);
        EXPECT_EQ(pieces,
            (std::vector<qint64> { ContentFileCopy::kPieceBytes, ContentFileCopy::kPieceBytes,
                ContentFileCopy::kPieceBytes, ContentFileCopy::kPieceBytes, 5 }));
        EXPECT_GE(asked, static_cast<int>(pieces.size()));

        // Stopped after two pieces: it fails as stopped, with nothing under the name and no
        // partial file, and reads no further.
        pieces.clear();
        monitor.stopRequested = [&] { return pieces.size() >= 2; };
        EXPECT_FALSE(ContentFileCopy::CopyNoReplace(from, dst.filePath("stopped.avi"), &error, &monitor));
        EXPECT_EQ(error, QStringLiteral("stopped"));
        EXPECT_EQ(pieces.size(), 2u);
        EXPECT_EQ(Entries(dst.path()), "whole.avi");
    }
}

TEST(ContentListCopyTest, PlainFileNames)
{
    for (const char* bad : { "", ".", "..", "a/b" })
        EXPECT_FALSE(ContentFileCopy::IsPlainFileName(QString::fromLatin1(bad))) << bad;
    for (const char* good : { "a.avi", ".hidden", "..a", "<b>x<b>.avi" })
        EXPECT_TRUE(ContentFileCopy::IsPlainFileName(QString::fromLatin1(good))) << good;
}

} // namespace
