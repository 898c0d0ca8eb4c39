// The one writer of whole files and partial files: both kinds of temporary file it uses (unnamed
// where the file system has them, named and locked where it has not, as on a vfat or exFAT card),
// and its naming where the file system has neither an exclusive rename nor hard links.
#include "platform/AtomicFileWriter.h"
#include "testing/CappedChild.h"
#include "testing/TestFiles.h"
#include "testing/WriterFileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using testfiles::ReadAll;

// Every entry of folder, hidden ones included, sorted by name and joined by "|".
QString Entries(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(QLatin1Char('|'));
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The entries of folder that are partial files of the writer.
QStringList PartialFiles(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
        if (platform::IsPartialFileName(name))
            found << name;
    }
    return found;
}

// Runs each test once on each kind of file system the writer meets.
class AtomicFileWriterTest : public ::testing::TestWithParam<WriterFileSystem>
{
protected:
    void SetUp() override
    {
        AsOnFileSystem::Set(GetParam());
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { AsOnFileSystem::Set(WriterFileSystem::Unnamed); }

    bool Unnamed() const { return GetParam() == WriterFileSystem::Unnamed; }

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
};

TEST_P(AtomicFileWriterTest, ReplacesWholeKeepingThePermissionsOrKeepsWhatExists)
{
    const QString path = Path("a.bin");
    WriteFile(path, "old");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    {
        platform::AtomicFileWriter file(path);
        ASSERT_TRUE(file.Open()) << file.Error().toStdString();
        ASSERT_TRUE(file.Write("new "));
        // Until the commit the older file is all there is under the name.
        EXPECT_EQ(ReadAll(path), QByteArray("old"));
        ASSERT_TRUE(file.Write("bytes"));
        ASSERT_TRUE(file.Commit()) << file.Error().toStdString();
    }
    EXPECT_EQ(ReadAll(path), QByteArray("new bytes"));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir.path()), QStringLiteral("a.bin"));

    // Keep: refused at once when the file exists, and at the commit when it appeared meanwhile.
    platform::AtomicFileWriter refused(path, platform::SymlinkPolicy::Refuse, platform::ExistingFile::Keep);
    EXPECT_FALSE(refused.Open());
    EXPECT_EQ(refused.ErrorNumber(), EEXIST);
    const QString late = Path("late.bin");
    platform::AtomicFileWriter raced(late, platform::SymlinkPolicy::Refuse, platform::ExistingFile::Keep);
    ASSERT_TRUE(raced.Open()) << raced.Error().toStdString();
    ASSERT_TRUE(raced.Write("mine"));
    WriteFile(late, "theirs");
    EXPECT_FALSE(raced.Commit());
    EXPECT_EQ(raced.ErrorNumber(), EEXIST);
    EXPECT_EQ(ReadAll(late), QByteArray("theirs"));
    EXPECT_EQ(Entries(dir.path()), QStringLiteral("a.bin|late.bin"));

    // Keep, and nothing there: the new file, and nothing else.
    const QString fresh = Path("fresh.bin");
    platform::AtomicFileWriter created(fresh, platform::SymlinkPolicy::Refuse, platform::ExistingFile::Keep);
    ASSERT_TRUE(created.Open()) << created.Error().toStdString();
    ASSERT_TRUE(created.Write("fresh bytes"));
    EXPECT_EQ(ReadAll(fresh), QByteArray("<missing>"));
    ASSERT_TRUE(created.Commit()) << created.Error().toStdString();
    EXPECT_EQ(ReadAll(fresh), QByteArray("fresh bytes"));
    EXPECT_EQ(Entries(dir.path()), QStringLiteral("a.bin|fresh.bin|late.bin"));
}

TEST_P(AtomicFileWriterTest, ALinkAtTheTargetIsNeverWrittenThrough)
{
    const QString victim = Path("victim");
    WriteFile(victim, "precious");
    for (const platform::ExistingFile existing :
        { platform::ExistingFile::Replace, platform::ExistingFile::Keep }) {
        SCOPED_TRACE(existing == platform::ExistingFile::Keep ? "keep" : "replace");
        // Planted before the writer opens: refused.
        const QString link = Path("link");
        ASSERT_TRUE(QFile::link(victim, link));
        platform::AtomicFileWriter early(link, platform::SymlinkPolicy::Refuse, existing);
        EXPECT_FALSE(early.Open());
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        ASSERT_TRUE(QFile::remove(link));

        // Planted while it writes: the commit replaces the link itself or fails, and never
        // writes where the link leads.
        platform::AtomicFileWriter late(link, platform::SymlinkPolicy::Refuse, existing);
        ASSERT_TRUE(late.Open()) << late.Error().toStdString();
        ASSERT_TRUE(late.Write("evil"));
        ASSERT_TRUE(QFile::link(victim, link));
        const bool committed = late.Commit();
        EXPECT_EQ(committed, existing == platform::ExistingFile::Replace);
        EXPECT_EQ(QFileInfo(link).isSymLink(), !committed);
        EXPECT_EQ(ReadAll(victim), QByteArray("precious"));
        ASSERT_TRUE(QFile::remove(link));
        EXPECT_EQ(Entries(dir.path()), QStringLiteral("victim"));
    }
}

TEST_P(AtomicFileWriterTest, AnotherWriterWritesThroughTheWritablePath)
{
    const QString path = Path("report.pdf");
    WriteFile(path, "older");
    platform::AtomicFileWriter file(path);
    ASSERT_TRUE(file.Open());
    {
        QFile other(file.WritablePath());
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate))
            << other.errorString().toStdString();
        ASSERT_EQ(other.write("written by name"), 15);
    }
    EXPECT_EQ(ReadAll(path), QByteArray("older"));
    EXPECT_EQ(PartialFiles(dir.path()).size(), Unnamed() ? 0 : 1);
    ASSERT_TRUE(file.Commit()) << file.Error().toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("written by name"));
    EXPECT_EQ(Entries(dir.path()), QStringLiteral("report.pdf"));
}

TEST_P(AtomicFileWriterTest, OnlyAbandonedPartialFilesOfTheWriterAreRemoved)
{
    // A writer killed midway: an unnamed file leaves nothing, a named one its partial file.
    const int signal = SignalOfChildKilledAtCap(4096, [&] {
        platform::AtomicFileWriter file(Path("killed.bin"));
        if (file.Open())
            file.Write(QByteArray(64 * 1024, 'k'));
    });
    ASSERT_EQ(signal, SIGXFSZ);
    const QStringList left = PartialFiles(dir.path());
    ASSERT_EQ(left.size(), Unnamed() ? 0 : 1) << Entries(dir.path()).toStdString();

    // Names a user may well have, names near ours, and things of our name that are no regular
    // file: all of them stay.
    const QStringList userFiles { ".notes.deadbeef.part", ".holiday video.0badcafe.part",
        ".report.pdf.0123abcd.printing", ".quorvel-partial-0123456789abcde",
        ".quorvel-partial-0123456789ABCDEF", ".quorvel-partial-0123456789abcdef0",
        ".quorvel-partial-0123456789abcdef.pdf", "quorvel-partial-0123456789abcdef" };
    for (const QString& name : userFiles)
        WriteFile(dir.filePath(name), "the user's");
    ASSERT_TRUE(QDir(dir.path()).mkdir(".quorvel-partial-00000000000000d1"));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(dir.filePath(".quorvel-partial-00000000000000f1")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(dir.filePath(userFiles[0]), dir.filePath(".quorvel-partial-00000000000000e1")));

    // A writer at work holds its partial file: another writer's sweep leaves it.
    platform::AtomicFileWriter::SetUnnamedFilesAllowed(false);
    platform::AtomicFileWriter working(Path("working.bin"));
    ASSERT_TRUE(working.Open());
    ASSERT_TRUE(working.Write("in progress"));
    const QStringList held = PartialFiles(dir.path());
    AsOnFileSystem::Set(GetParam());

    platform::AtomicFileWriter next(Path("next.bin"));
    ASSERT_TRUE(next.Open());
    ASSERT_TRUE(next.Write("next"));
    ASSERT_TRUE(next.Commit());
    ASSERT_TRUE(working.Commit()) << working.Error().toStdString();

    QStringList expected = userFiles;
    expected << "next.bin"
             << "working.bin"
             << ".quorvel-partial-00000000000000d1"
             << ".quorvel-partial-00000000000000f1"
             << ".quorvel-partial-00000000000000e1";
    expected.sort();
    EXPECT_EQ(Entries(dir.path()), expected.join(QLatin1Char('|')));
    for (const QString& name : userFiles)
        EXPECT_EQ(ReadAll(dir.filePath(name)), QByteArray("the user's")) << name.toStdString();
    EXPECT_EQ(ReadAll(Path("working.bin")), QByteArray("in progress"));
    EXPECT_FALSE(held.isEmpty());
}

TEST_P(AtomicFileWriterTest, AFailureLeavesNothingBehind)
{
    const QString path = Path("a.bin");
    WriteFile(path, "keep me");
    // A write past the space left fails there and then, and so does everything after it: over a
    // file that exists, and as a new file that must not replace one.
    for (const platform::ExistingFile existing :
        { platform::ExistingFile::Replace, platform::ExistingFile::Keep }) {
        const bool keep = existing == platform::ExistingFile::Keep;
        SCOPED_TRACE(keep ? "keep" : "replace");
        const int code = ExitCodeOfCappedChild(4096, [&] {
            platform::AtomicFileWriter file(
                keep ? Path("new.bin") : path, platform::SymlinkPolicy::Refuse, existing);
            if (!file.Open())
                return 3;
            if (file.Write(QByteArray(8192, 'x')) || file.Error().isEmpty())
                return 1;
            return file.Write("y") || file.Commit() ? 1 : 0;
        });
        EXPECT_EQ(code, 0);
    }
    // Cancelled, or abandoned by going out of scope.
    for (const bool cancel : { true, false }) {
        platform::AtomicFileWriter file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new"));
        if (cancel) {
            file.Cancel();
            EXPECT_FALSE(file.Commit());
        }
    }
    // No folder to write in, a folder at the target.
    platform::AtomicFileWriter nowhere(Path("no/such/folder/a.bin"));
    EXPECT_FALSE(nowhere.Open());
    EXPECT_FALSE(nowhere.Error().isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    platform::AtomicFileWriter onFolder(Path("folder"));
    EXPECT_FALSE(onFolder.Open());
    EXPECT_EQ(onFolder.ErrorNumber(), EISDIR);

    EXPECT_EQ(ReadAll(path), QByteArray("keep me"));
    EXPECT_EQ(Entries(dir.path()), QStringLiteral("a.bin|folder"));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, AtomicFileWriterTest,
    ::testing::Values(WriterFileSystem::Unnamed, WriterFileSystem::Named, WriterFileSystem::NoLinks),
    [](const ::testing::TestParamInfo<WriterFileSystem>& info) { return WriterFileSystemName(info.param); });

// Without an exclusive rename and links, the name is taken by an empty placeholder that the
// finished file is renamed over. A writer killed between the two leaves the placeholder, its
// partial file and a record of both; the next writer in the folder removes the placeholder while
// it is still that: an empty file beside the partial file it was made for.
TEST(AtomicFileWriterNamingTest, APlaceholderOfAWriterKilledWhileNamingIsRemovedByTheNext)
{
    const AsOnFileSystem noLinks(WriterFileSystem::NoLinks);
    enum class Then {
        AsLeft, // the placeholder goes
        Renamed, // the partial file was renamed over it (killed just after): that file stays
        Replaced, // someone put a file of their own under the name: it stays
        Linked, // someone put a link there: it stays, and so does what it leads to
    };
    const struct {
        Then then;
        const char* name;
    } cases[] = {
        { Then::AsLeft, "as left" },
        { Then::Renamed, "renamed" },
        { Then::Replaced, "replaced" },
        { Then::Linked, "linked" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString target = dir.filePath("clip.avi");
        const QString users = dir.filePath("user's empty file");
        WriteFile(users, QByteArray());
        // An empty file finished by the writer cannot be told from a placeholder by its bytes.
        const int signal = SignalOfChildKilledAtCap(1 << 20, [&] {
            platform::AtomicFileWriter::SetPlaceholderHook([] { ::raise(SIGKILL); });
            platform::AtomicFileWriter file(
                target, platform::SymlinkPolicy::Refuse, platform::ExistingFile::Keep);
            if (file.Open() && file.Write(c.then == Then::Renamed ? QByteArray() : QByteArray("recording")))
                file.Commit();
        });
        ASSERT_EQ(signal, SIGKILL);
        ASSERT_EQ(ReadAll(target), QByteArray()) << Entries(dir.path()).toStdString();
        const QStringList left = PartialFiles(dir.path());
        ASSERT_EQ(left.size(), 2) << Entries(dir.path()).toStdString();

        switch (c.then) {
        case Then::AsLeft:
            break;
        case Then::Renamed:
            // Of the two partial files, the data file is the empty one (the record never is).
            for (const QString& name : left) {
                if (QFileInfo(dir.filePath(name)).size() == 0) {
                    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath(name)).constData(),
                                  QFile::encodeName(target).constData()),
                        0);
                }
            }
            ASSERT_EQ(PartialFiles(dir.path()).size(), 1);
            break;
        case Then::Replaced: {
            // Made later, as anything somebody puts there after the writer died.
            ASSERT_TRUE(QFile::remove(target));
            WriteFile(target, QByteArray());
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(
                QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
            break;
        }
        case Then::Linked:
            ASSERT_TRUE(QFile::remove(target));
            ASSERT_TRUE(QFile::link(users, target));
            break;
        }

        platform::AtomicFileWriter next(
            dir.filePath("next.avi"), platform::SymlinkPolicy::Refuse, platform::ExistingFile::Keep);
        ASSERT_TRUE(next.Open()) << next.Error().toStdString();
        ASSERT_TRUE(next.Write("next"));
        ASSERT_TRUE(next.Commit()) << next.Error().toStdString();

        const bool stays = c.then != Then::AsLeft;
        EXPECT_EQ(Entries(dir.path()).toStdString(),
            stays ? "clip.avi|next.avi|user's empty file" : "next.avi|user's empty file");
        EXPECT_EQ(QFileInfo(target).isSymLink(), c.then == Then::Linked);
        EXPECT_EQ(ReadAll(users), QByteArray());
        EXPECT_EQ(ReadAll(dir.filePath("next.avi")), QByteArray("next"));
    }
}

} // namespace
