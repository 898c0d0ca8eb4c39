// Copying without replacing.

#include "views/ContentFileCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST(ContentListCopyTest, PlainFileNames)
{
    for (const char* bad : { "", ".", "..", "a/b" })
        EXPECT_FALSE(ContentFileCopy::IsPlainFileName(QString::fromLatin1(bad))) << bad;
    for (const char* good : { "a.avi", ".hidden", "..a", "<b>x<b>.avi" })
        EXPECT_TRUE(ContentFileCopy::IsPlainFileName(QString::fromLatin1(good))) << good;
}

} // namespace
