// Copying without replacing.

#include "views/ContentFileCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    QTemporaryDir src;
    QTemporaryDir dst;
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31);
    const QString from = Write(src.filePath("a.avi"), big);
    QFile f(from);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1325768055);
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();

    QString error;
    ASSERT_TRUE(ContentFileCopy::CopyNoReplace(from, dst.filePath("a.avi"), &error)) << error.toStdString();
    EXPECT_EQ(Read(dst.filePath("a.avi")), big);
    EXPECT_EQ(QFileInfo(dst.filePath("a.avi")).lastModified(), stamp);

    Write(dst.filePath("b.avi"), "old");
    EXPECT_FALSE(ContentFileCopy::CopyNoReplace(from, dst.filePath("b.avi"), &error));
    EXPECT_EQ(Read(dst.filePath("b.avi")), QByteArray("old"));
    EXPECT_FALSE(ContentFileCopy::CopyNoReplace(from, dst.filePath("a.avi")));
    // A source that cannot be read leaves nothing at all behind.
    EXPECT_FALSE(ContentFileCopy::CopyNoReplace(src.filePath("missing.avi"), dst.filePath("c.avi")));
    EXPECT_FALSE(ContentFileCopy::CopyNoReplace(src.path(), dst.filePath("d.avi")));
    EXPECT_EQ(QDir(dst.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        (QStringList { "a.avi", "b.avi" }));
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

TEST(ContentListCopyTest, PartialFilesLeftByAKilledCopyGoBeforeTheNextCopy)
{
    QTemporaryDir src;
    QTemporaryDir dst;
    const QString from = Write(src.filePath("a.avi"), "new recording");
    const QString stale = Write(dst.filePath(".a.avi.0123abcd.part"), QByteArray(4096, 'x'));
    const QString staleOther = Write(dst.filePath(".old clip.mp4.89abcdef.part"), "half");
    // A partial file that a copy still holds (its lock) stays.
    const QString held = Write(dst.filePath(".b.avi.00000000.part"), "in progress");
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // Names that are not exactly ours, and things that are not files, stay as well.
    const QStringList others { "notes.txt", "a.avi.0123abcd.part", ".a.avi.0123ABCD.part",
        ".a.avi.0123abc.part", ".a.avi.0123abcd.part.keep", ".0123abcd.part", ".a.avi.0123abcde.part" };
    for (const QString& name : others)
        Write(dst.filePath(name), "keep");
    ASSERT_TRUE(QDir(dst.path()).mkdir(".folder.avi.0123abcd.part"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dst.filePath(".pipe.avi.0123abcd.part")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(from, dst.filePath(".link.avi.0123abcd.part")));

    const BoundedCopy outcome = CopyWithBound(from, dst.filePath("c.avi"));
    ASSERT_TRUE(outcome.returned) << "the copy blocked";
    ASSERT_TRUE(outcome.result) << outcome.error.toStdString();
    ::close(holder);

    EXPECT_EQ(Read(dst.filePath("c.avi")), QByteArray("new recording"));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(staleOther));
    EXPECT_EQ(Read(held), QByteArray("in progress"));
    for (const QString& name : others)
        EXPECT_EQ(Read(dst.filePath(name)), QByteArray("keep")) << name.toStdString();
    QStringList expected = others;
    expected << "c.avi"
             << ".b.avi.00000000.part"
             << ".folder.avi.0123abcd.part"
             << ".pipe.avi.0123abcd.part"
             << ".link.avi.0123abcd.part";
    expected.sort();
    EXPECT_EQ(Entries(dst.path()), expected.join(QLatin1Char('|')).toStdString());
    // The source is untouched; the symbolic link's target too.
    EXPECT_EQ(Read(from), QByteArray("new recording"));
}

TEST(ContentListCopyTest, PlainFileNames)
{
    for (const char* bad : { "", ".", "..", "a/b" })
        EXPECT_FALSE(ContentFileCopy::IsPlainFileName(QString::fromLatin1(bad))) << bad;
    for (const char* good : { "a.avi", ".hidden", "..a", "<b>x<b>.avi" })
        EXPECT_TRUE(ContentFileCopy::IsPlainFileName(QString::fromLatin1(good))) << good;
}

} // namespace
