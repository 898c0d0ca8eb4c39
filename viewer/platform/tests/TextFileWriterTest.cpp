#include "platform/TextFileWriter.h"
#include "testing/CappedChild.h"
#include "testing/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using testfiles::ReadAll;

TEST(TextFileWriterTest, WritesExactBytesAndReplacesAtomically)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.txt");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "old\r\n").ok);
    const auto r = platform::WriteFileAtomically(path, platform::JoinCrLf({ "one", "two" }));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("one\r\ntwo\r\n"));
    // No temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "a.txt" });
}

TEST(TextFileWriterTest, FailedWriteKeepsTheOlderFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sub = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkdir(sub));
    const QString path = sub + "/a.txt";
    ASSERT_TRUE(platform::WriteFileAtomically(path, "keep me").ok);

    // A folder that cannot be written: only where permissions are honoured (not for root).
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
    const bool permissionsIgnored
        = QFileInfo(sub).isWritable() && QFile(sub + "/probe").open(QIODevice::WriteOnly);
    QFile::remove(sub + "/probe");
    if (!permissionsIgnored) {
        const auto r = platform::WriteFileAtomically(path, "new bytes");
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(ReadAll(path), QByteArray("keep me"));
    }
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Room for part of the new bytes only: the write fails part-way, for anyone. A cut-off file
    // must neither replace the old one nor stay behind.
    const int code = ExitCodeOfCappedChild(4, [&] {
        const auto r = platform::WriteFileAtomically(path, "new bytes");
        return r.ok ? 1 : (r.error.isEmpty() ? 2 : 0);
    });
    EXPECT_EQ(code, 0) << "1: reported success, 2: failure without a message";
    EXPECT_EQ(ReadAll(path), QByteArray("keep me"));
    EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList { "a.txt" });
}

TEST(TextFileWriterTest, PiecesAppearOnlyWhenCommittedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.bin");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "keep me").ok);
    const auto files = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };

    // Abandoned before the commit, by Cancel or by going out of scope: the old file stays.
    for (const bool cancel : { true, false }) {
        platform::AtomicFileWriter file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new "));
        if (cancel) {
            file.Cancel();
            EXPECT_FALSE(file.Commit());
            EXPECT_EQ(files(), QStringList { "a.bin" });
        }
    }
    EXPECT_EQ(ReadAll(path), QByteArray("keep me"));
    EXPECT_EQ(files(), QStringList { "a.bin" });

    // Small pieces, each within any buffer: the piece that does not fit fails at once, and so
    // does everything after it.
    const int code = ExitCodeOfCappedChild(4096, [&] {
        platform::AtomicFileWriter file(path);
        if (!file.Open())
            return 3;
        const QByteArray piece(1000, 'x');
        for (int i = 0; i < 4; ++i)
            if (!file.Write(piece))
                return 4;
        if (file.Write(piece))
            return 1;
        if (file.Error().isEmpty())
            return 2;
        return file.Commit() ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "1: a cut-off piece or commit reported as written, 2: no reason";
    EXPECT_EQ(ReadAll(path), QByteArray("keep me"));
    EXPECT_EQ(files(), QStringList { "a.bin" });

    platform::AtomicFileWriter file(path);
    ASSERT_TRUE(file.Open());
    for (const char* piece : { "one ", "two ", "three" })
        ASSERT_TRUE(file.Write(piece));
    ASSERT_TRUE(file.Commit()) << file.Error().toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("one two three"));
    EXPECT_EQ(files(), QStringList { "a.bin" });
}

TEST(TextFileWriterTest, ANameOfTheLongestLengthIsReplacedWhole)
{
    // The temporary file's name does not grow with the target's: a name of the longest length
    // the file system allows is written like any other, and nothing else stays.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString(255, QLatin1Char('g')));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const auto r = platform::WriteFileAtomically(path, "new bytes");
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("new bytes"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(TextFileWriterTest, RefusesAPlantedSymlinkWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString victim = dir.filePath("victim");
    ASSERT_TRUE(platform::WriteFileAtomically(victim, "precious").ok);
    const QString link = dir.filePath("link.cfg");
    ASSERT_TRUE(QFile::link(victim, link));
    const auto r = platform::WriteFileAtomically(link, "evil", platform::SymlinkPolicy::Refuse);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(ReadAll(victim), QByteArray("precious"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST(TextFileWriterTest, JoinCrLfMapsCharactersOneToOne)
{
    EXPECT_EQ(platform::JoinCrLf({ QString::fromLatin1("a\xe9"), "" }), QByteArray("a\xe9\r\n\r\n"));
}

} // namespace
