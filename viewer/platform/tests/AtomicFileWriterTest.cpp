// The one writer of whole files and partial files: both kinds of temporary file it uses (unnamed
// where the file system has them, named and locked where it has not, as on a vfat or exFAT card).
#include "platform/AtomicFileWriter.h"
#include "testing/CappedChild.h"
#include "testing/TestFiles.h"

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

// Runs each test once with unnamed temporary files and once as on a card without them.
class AtomicFileWriterTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        platform::AtomicFileWriter::SetUnnamedFilesAllowed(GetParam());
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { platform::AtomicFileWriter::SetUnnamedFilesAllowed(true); }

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
    EXPECT_EQ(PartialFiles(dir.path()).size(), GetParam() ? 0 : 1);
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
    ASSERT_EQ(left.size(), GetParam() ? 0 : 1) << Entries(dir.path()).toStdString();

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
    platform::AtomicFileWriter::SetUnnamedFilesAllowed(GetParam());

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
    // A write past the space left fails there and then, and so does everything after it.
    const int code = ExitCodeOfCappedChild(4096, [&] {
        platform::AtomicFileWriter file(path);
        if (!file.Open())
            return 3;
        if (file.Write(QByteArray(8192, 'x')) || file.Error().isEmpty())
            return 1;
        return file.Write("y") || file.Commit() ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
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

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, AtomicFileWriterTest, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

} // namespace
