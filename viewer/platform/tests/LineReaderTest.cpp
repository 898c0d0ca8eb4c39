/*
 * Tests LineReader, which reads a file line by line. LF or CRLF ends a line, a lone CR stays in
 * the text, and a last line without an end is still returned. Each byte becomes one character, as
 * Latin-1. Opening anything but an existing regular file throws FileException. ReadAllLines drains
 * one reader, and WriteFile replaces the same single file on each call, so the cases run one after
 * another.
 */
#include "platform/LineReader.h"
#include "platform/FileException.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

// Collects lines until ReadLine returns false.
QStringList ReadAllLines(const QString& path)
{
    platform::LineReader reader(path);
    QStringList lines;
    QString line;
    while (reader.ReadLine(line))
        lines << line;
    return lines;
}

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath("f.txt");
    QFile f(path);
    // On failure an empty path is returned, and the reader then throws.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(bytes);
    return path;
}

TEST(LineReaderTest, LineEndsAndBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // The empty file gives no lines, and a trailing line end adds no empty last line: "\r\n\r\n"
    // gives two lines, not three.
    const Case cases[] = {
        { "", {} }, { "a", { "a" } }, { "a\r\nb\r\n", { "a", "b" } }, { "a\nb", { "a", "b" } },
        { "\r\n\r\n", { "", "" } }, { "a\rb\r\n", { "a\rb" } }, // a lone CR is a character
        { "a\r\r\n", { "a\r" } }, // only the CR right before LF is part of the line end
        { "\xef\xbb\xbfx\xe9\n", { QString::fromLatin1("\xef\xbb\xbfx\xe9") } }, // no BOM, no UTF-8
    };
    for (const Case& c : cases) {
        const QString path = WriteFile(dir, c.bytes);
        EXPECT_EQ(ReadAllLines(path), c.lines) << c.bytes.toStdString();
    }
}

TEST(LineReaderTest, LinesLongerThanTheBufferAndAcrossChunks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes;
    QStringList expected;
    // Line lengths cycle from 0 to 96 extra bytes, and the ending alternates between LF and CRLF
    // across 3000 lines.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray line = QByteArray::number(i) + QByteArray(i % 97, 'x');
        bytes += line + (i % 2 ? "\r\n" : "\n");
        expected << QString::fromLatin1(line);
    }
    // A 200000-byte line must come back whole, followed by an unterminated last line.
    const QByteArray huge(200000, 'y');
    bytes += huge + "\r\nend";
    expected << QString::fromLatin1(huge) << "end";
    EXPECT_EQ(ReadAllLines(WriteFile(dir, bytes)), expected);
}

TEST(LineReaderTest, MissingFileAndFifoRaise)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_THROW(platform::LineReader(dir.filePath("none")), platform::FileException);
    const QString fifo = dir.filePath("pipe");
    // A FIFO exists but is not a regular file, so opening it must fail rather than block on
    // reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    try {
        platform::LineReader reader(fifo);
        ADD_FAILURE() << "a FIFO was opened";
    } catch (const platform::FileException& e) {
        // The exception names the cause and the path it was raised for.
        EXPECT_EQ(e.GetCause(), platform::FileException::Cause::NotRegularFile);
        EXPECT_EQ(e.GetFileName(), fifo);
    }
    // A directory is refused as well.
    EXPECT_THROW(platform::LineReader(dir.path()), platform::FileException);
}

} // namespace
