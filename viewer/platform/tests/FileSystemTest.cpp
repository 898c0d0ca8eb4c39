/*
 * Tests the filesystem helpers, each in its own temporary directory. ListDirectory classifies
 * entries without following links and keeps a case-folded copy of each name. DirectoryIdentity
 * resolves a path to the folder it reaches. DataFolderIndex locates a data subfolder and finds
 * files in it regardless of case, including names whose bytes do not read as text. MakeDirectory
 * creates a single level, and JoinPath joins with a single separator.
 */
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace
{
// Creates an empty file. A failed ASSERT inside this void helper ends only the helper, not the
// calling test.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(FileSystemTest, ListingTellsFoldersFilesAndLinksApart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("Sub"));
    Touch(dir.filePath(QStringLiteral("a.AVI")));
    // One link points at a file and one at a folder, to show that links are not classified by
    // their target.
    QFile::link(dir.filePath(QStringLiteral("a.AVI")), dir.filePath(QStringLiteral("link.avi")));
    QFile::link(dir.filePath(QStringLiteral("Sub")), dir.filePath(QStringLiteral("linkdir")));

    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListDirectory(dir.path(), entries));
    std::map<QString, EntryType> types;
    for (const DirEntry& e : entries) {
        types[e.name] = e.type;
        // folded is always the case-folded name, which is what case-blind lookups compare.
        EXPECT_EQ(e.folded, e.name.toCaseFolded());
    }
    // Four entries: the folder, the file and the two links.
    EXPECT_EQ(types.size(), 4u) << "no . or ..";
    EXPECT_EQ(types[QStringLiteral("Sub")], EntryType::Directory);
    EXPECT_EQ(types[QStringLiteral("a.AVI")], EntryType::Regular);
    // Links count as Other whether they lead to a file or to a folder.
    EXPECT_EQ(types[QStringLiteral("link.avi")], EntryType::Other);
    EXPECT_EQ(types[QStringLiteral("linkdir")], EntryType::Other);
    // A missing path and a regular file both fail as directories to list.
    EXPECT_FALSE(ListDirectory(dir.filePath(QStringLiteral("missing")), entries));
    EXPECT_FALSE(ListDirectory(dir.filePath(QStringLiteral("a.AVI")), entries));

    DirectoryId a, b;
    EXPECT_TRUE(DirectoryIdentity(dir.filePath(QStringLiteral("Sub")), a));
    EXPECT_TRUE(DirectoryIdentity(dir.filePath(QStringLiteral("linkdir")), b));
    EXPECT_EQ(a, b) << "the identity names the folder a link leads to";
    // A regular file has no directory identity.
    EXPECT_FALSE(DirectoryIdentity(dir.filePath(QStringLiteral("a.AVI")), a));
}

TEST(FileSystemTest, DataFilesAreFoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is created upper case, yet DataFolder finds it and reports its real name.
    QDir(dir.path()).mkdir(QStringLiteral("DATA"));
    Touch(dir.filePath(QStringLiteral("DATA/Clip_1.DAT")));
    Touch(dir.filePath(QStringLiteral("DATA/exact.dat")));
    // A directory whose name looks like a data file, to check that Find returns only files.
    QDir(dir.path()).mkdir(QStringLiteral("DATA/folder.dat"));

    DataFolderIndex index(dir.path());
    EXPECT_EQ(index.DataFolder(), dir.filePath(QStringLiteral("DATA")));
    const struct {
        const char* name;
        const char* found;
    } cases[] = {
        { "clip_1.dat", "DATA/Clip_1.DAT" },
        { "CLIP_1.DAT", "DATA/Clip_1.DAT" },
        { "exact.dat", "DATA/exact.dat" },
        { "folder.dat", "" }, // a folder is no data file
        { "other.dat", "" },
    };
    for (const auto& c : cases) {
        // An empty found string means Find must return an empty QString.
        const QString expected = *c.found ? dir.filePath(QString::fromUtf8(c.found)) : QString();
        EXPECT_EQ(index.Find(QString::fromUtf8(c.name)), expected) << c.name;
    }

    QTemporaryDir empty;
    // Without a data folder, both Find and DataFolder give empty strings.
    DataFolderIndex none(empty.path());
    EXPECT_EQ(none.Find(QStringLiteral("x.dat")), QString());
    EXPECT_EQ(none.DataFolder(), QString());
}

TEST(FileSystemTest, DataFilesWhoseNamesCannotBeReadAreFoundAndToldApart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("data"));
    // Raw names: "lost\xFF.dat" is no UTF-8; "both\xFF.dat" reads the same as the valid name
    // "both<U+FFFD>.dat" beside it, which is the one found.
    const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("data"))) + '/';
    std::vector<QByteArray> raw { "lost\xFF.dat", "both\xFF.dat", "both\xEF\xBF\xBD.dat", "plain.dat" };
    for (const QByteArray& name : raw) {
        // O_EXCL makes creation fail if a name already exists, so all four byte names must be
        // distinct on disk.
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ::close(fd);
    }

    std::vector<DirEntry> entries;
    ASSERT_TRUE(ListDirectory(dir.filePath(QStringLiteral("data")), entries));
    std::map<QString, int> readable;
    for (const DirEntry& e : entries)
        readable[e.name] += e.nameReadable ? 1 : 100;
    EXPECT_EQ(readable[QStringLiteral(u"lost\uFFFD.dat")], 100);
    EXPECT_EQ(readable[QStringLiteral(u"both\uFFFD.dat")], 101);
    EXPECT_EQ(readable[QStringLiteral("plain.dat")], 1);

    DataFolderIndex index(dir.path());
    const struct {
        const char16_t* name;
        bool unreadable;
    } cases[] = {
        { u"lost\uFFFD.dat", true },
        { u"LOST\uFFFD.DAT", true },
        { u"both\uFFFD.dat", false },
        { u"plain.dat", false },
    };
    for (const auto& c : cases) {
        // Find is case-blind even for the unreadable name, as the LOST case shows.
        const QString found = index.Find(QString::fromUtf16(c.name));
        ASSERT_FALSE(found.isEmpty()) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(index.NameUnreadable(found), c.unreadable) << found.toStdString();
        // Find still returns a path for an unreadable name, but QFileInfo cannot reach the file by
        // it; NameUnreadable is how a caller tells the two kinds apart.
        EXPECT_EQ(QFileInfo::exists(found), !c.unreadable) << found.toStdString();
    }
    // The files are removed by their raw bytes, the form in which they were created.
    for (const QByteArray& name : raw)
        ::unlink((folder + name).constData());
}

TEST(FileSystemTest, MakeDirectoryMakesOneLevelAndAcceptsAnExistingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString one = JoinPath(dir.path(), QStringLiteral("one"));
    EXPECT_TRUE(MakeDirectory(one));
    EXPECT_TRUE(QFileInfo(one).isDir());
    // Making a folder that already exists still succeeds.
    EXPECT_TRUE(MakeDirectory(one));
    // Only the last level is created, so a missing parent makes the call fail.
    EXPECT_FALSE(MakeDirectory(JoinPath(dir.path(), QStringLiteral("two/three"))));
    // A trailing separator on the first part is not doubled.
    EXPECT_EQ(JoinPath(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(JoinPath(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
}
