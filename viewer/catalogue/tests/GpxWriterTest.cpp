/*
 * Tests CDataFileParser's GPX output byte for byte. WriteGpx writes a list of fixes to a path and
 * returns 1 or 0. The static BuildGpx produces the same bytes from fixes, a creator and an
 * explicit header time, so tests that need a fixed clock or no file call it directly. Output is
 * compared with one template after its writing-time line is masked, also under a German numeric
 * locale and a zone nine hours east. Further tests cover creator escaping, bounds, void fixes,
 * failure cases and doubles at the edge of their range.
 */
#include "catalogue/DataFileParser.h"
#include "platform/FileException.h"
#include "testing/CappedChild.h"
#include "testing/TestFiles.h"

#include "testing/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <limits>

namespace
{

// A valid fix whose fields all appear in the template: the time's year 12 is written as 2012, its
// milliseconds as ".250", and 10 knots become 10 × 1852 / 3600 = 5.144444 m/s.
tagGPSINFO OneFix()
{
    tagGPSINFO f;
    f.latitude = 37.5;
    f.longitude = 127.0;
    f.time = SYSTEMTIME { 12, 1, 0, 23, 13, 14, 15, 250 };
    f.course = 123;
    f.speedKnots = 10;
    f.status = 'A';
    return f;
}

using testfiles::ReadAll;

// The header time is the only part that depends on when the file is written.
QByteArray MaskHeaderTime(QByteArray bytes)
{
    // The pattern is anchored per line and has no fraction, so it matches only the header's
    // single-tab line; track point times carry four tabs and milliseconds and stay unmasked. The "
    // \r" is matched and put back because in multiline mode "$" stops before the LF.
    static const QRegularExpression time(
        QStringLiteral("^\t<time>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ</time> \r$"),
        QRegularExpression::MultilineOption);
    // Latin-1 maps each byte to one character and back, so every unmasked byte returns unchanged.
    return QString::fromLatin1(bytes).replace(time, QStringLiteral("\t<time>MASKED</time> \r")).toLatin1();
}

// Every line ends with a blank and CR LF except the closing tag, which has no line end;
// coordinates, course and speed use six decimals.
const QByteArray kOneFixFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n"
                               "<gpx \r\n"
                               "\tversion=\"1.0\" \r\n"
                               "\tcreator=\"Quorvel\" \r\n"
                               "\txmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" \r\n"
                               "\txmlns=\"http://www.topografix.com/GPX/1/0\" \r\n"
                               "\txsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 "
                               "http://www.topografix.com/GPX/1/0/gpx.xsd\"> \r\n"
                               "\t<time>MASKED</time> \r\n"
                               "\t<bounds minlat=\"37.500000\" minlon=\"127.000000\" maxlat=\"37.500000\" "
                               "maxlon=\"127.000000\"/> \r\n"
                               "\t<trk> \r\n"
                               "\t\t<trkseg> \r\n"
                               "\t\t\t<trkpt lat=\"37.500000\" lon=\"127.000000\"> \r\n"
                               "\t\t\t\t<time>2012-01-23T13:14:15.250Z</time> \r\n"
                               "\t\t\t\t<course>123.000000</course> \r\n"
                               "\t\t\t\t<speed>5.144444</speed> \r\n"
                               "\t\t\t</trkpt> \r\n"
                               "\t\t</trkseg> \r\n"
                               "\t</trk> \r\n"
                               "</gpx>";

TEST(GpxWriterTest, WritesTheExactBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.gpx");
    CDataFileParser parser;
    EXPECT_EQ(parser.WriteGpx(path, { OneFix() }), 1);
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(MaskHeaderTime(bytes), kOneFixFile);
    EXPECT_TRUE(bytes.endsWith("</gpx>"));

    // The same under a German numeric locale and another zone: numbers keep their point, the
    // header time stays UTC.
    ScopedNumericLocale german("de_DE.UTF-8");
    ScopedTz tz("KST-9");
    // A fixed UTC header time replaces the clock, so the header line can be checked exactly before
    // masking.
    const QByteArray fixed = CDataFileParser::BuildGpx(
        { OneFix() }, QStringLiteral("Quorvel"), QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC));
    EXPECT_TRUE(fixed.contains("\t<time>2024-02-03T04:05:06Z</time> \r\n"));
    // A locale-dependent format would write decimal commas here; equality with the template shows
    // the numbers ignore the numeric locale.
    EXPECT_EQ(MaskHeaderTime(fixed), kOneFixFile);
}

TEST(GpxWriterTest, HeaderTimeIsTheTimeOfWritingInUtc)
{
    // Nine hours east of UTC: a local clock in the header would be off by hours.
    ScopedTz tz("KST-9");
    QTemporaryDir dir;
    const QString path = dir.filePath("t.gpx");
    // One second of slack on either side of the write.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    CDataFileParser parser;
    ASSERT_EQ(parser.WriteGpx(path, { OneFix() }), 1);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    static const QRegularExpression header(
        QStringLiteral("\n\t<time>(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)Z</time> \r\n"));
    const QRegularExpressionMatch m = header.match(QString::fromLatin1(ReadAll(path)));
    ASSERT_TRUE(m.hasMatch());
    QDateTime written = QDateTime::fromString(m.captured(1), Qt::ISODate);
    written.setTimeZone(QTimeZone::utc());
    // The header has whole seconds only, so the lower bound is cut to a whole second too: a bound
    // of 10:00:00.700 becomes 10:00:00.
    EXPECT_GE(written, before.addMSecs(-before.time().msec()));
    EXPECT_LE(written, after);

    // A clock given in local time is still written as UTC, "%4d" for the year.
    const QDateTime local(QDate(2024, 2, 3), QTime(13, 5, 6), Qt::LocalTime);
    EXPECT_TRUE(CDataFileParser::BuildGpx({ OneFix() }, QStringLiteral("Quorvel"), local)
                    .contains("\n\t<time>2024-02-03T04:05:06Z</time> \r\n"));
    // The year 987 is padded to four characters with a leading blank, not a zero.
    const QDateTime early(QDate(987, 6, 5), QTime(4, 3, 2), Qt::UTC);
    EXPECT_TRUE(CDataFileParser::BuildGpx({ OneFix() }, QStringLiteral("Quorvel"), early)
                    .contains("\n\t<time> 987-06-05T04:03:02Z</time> \r\n"));
}

TEST(GpxWriterTest, BoundsVoidFixesAndEveryFixInOrder)
{
    tagGPSINFO a = OneFix();
    tagGPSINFO b = OneFix();
    b.latitude = 36.25;
    b.longitude = 128.5;
    b.status = 'V';
    // Default apart from its coordinates; its all-zero time prints as "2000-00-00T00:00:00.000Z".
    tagGPSINFO v; // a void fix with empty fields
    v.latitude = -0.0;
    v.longitude = -0.0;
    // Bounds cover every fix, the 'V' fix and the void one included: both minimums come from v's
    // -0.0, the maximum latitude from a, the maximum longitude from b.
    const QByteArray bytes
        = CDataFileParser::BuildGpx({ a, b, v }, QStringLiteral("Quorvel"), QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(bytes.contains(
        "<bounds minlat=\"-0.000000\" minlon=\"-0.000000\" maxlat=\"37.500000\" maxlon=\"128.500000\"/>"))
        << bytes.toStdString();
    EXPECT_EQ(bytes.count("<trkpt "), 3);
    EXPECT_LT(bytes.indexOf("lat=\"37.500000\" lon"), bytes.indexOf("lat=\"36.250000\" lon"));
    EXPECT_TRUE(bytes.contains("\t\t\t<trkpt lat=\"-0.000000\" lon=\"-0.000000\"> \r\n"
                               "\t\t\t\t<time>2000-00-00T00:00:00.000Z</time> \r\n"));
    // Every line but the last ends with a blank and CR LF; no bare LF anywhere.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(" \r")) << lines[i].toStdString();
    EXPECT_EQ(lines.last(), "</gpx>");
}

TEST(GpxWriterTest, CreatorIsASettingAndEscaped)
{
    ScopedSettings settings;
    settings.Set(QStringLiteral("gpx/creator"), QString::fromUtf8("A&B \"<x>\" 차"));
    QTemporaryDir dir;
    const QString path = dir.filePath("c.gpx");
    CDataFileParser parser;
    ASSERT_EQ(parser.WriteGpx(path, { OneFix() }), 1);
    const QByteArray bytes = ReadAll(path);
    // Ampersand, quote and angle brackets become entities and the non-ASCII character a
    // hexadecimal character reference, which keeps the file within 7-bit ASCII.
    EXPECT_TRUE(bytes.contains("\tcreator=\"A&amp;B &quot;&lt;x&gt;&quot; &#xCC28;\" \r\n"))
        << bytes.toStdString();
    for (const char c : bytes)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "the file stays ASCII";
}

TEST(GpxWriterTest, NothingWrittenCases)
{
    QTemporaryDir dir;
    CDataFileParser parser;
    // An empty fix list returns 0 and creates no file.
    EXPECT_EQ(parser.WriteGpx(dir.filePath("none.gpx"), {}), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("none.gpx")));
    // A missing parent folder and a path that is a folder each return 0 rather than throwing.
    EXPECT_EQ(parser.WriteGpx(dir.filePath("missing/x.gpx"), { OneFix() }), 0);
    ASSERT_TRUE(QDir().mkdir(dir.filePath("folder.gpx")));
    EXPECT_EQ(parser.WriteGpx(dir.filePath("folder.gpx"), { OneFix() }), 0);
}

TEST(GpxWriterTest, ReplacesAnOlderFileAndAFailedWriteKeepsIt)
{
    QTemporaryDir dir;
    CDataFileParser parser;
    const QString path = dir.filePath("old.gpx");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older content");
    }
    // An existing file is replaced entirely, not appended to.
    EXPECT_EQ(parser.WriteGpx(path, { OneFix() }), 1);
    EXPECT_EQ(MaskHeaderTime(ReadAll(path)), kOneFixFile);

    // A card that fills up while the file is written (files capped at 64 bytes, for anyone, root
    // included): the write fails after the target was found writable: an exception, and the old
    // file intact.
    const QString fullPath = dir.filePath(QStringLiteral("full.gpx"));
    {
        QFile f(fullPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
        f.write("keep me");
    }
    // The lambda's result becomes the child's exit code: 0 when WriteGpx threw FileException, 1
    // when it returned normally.
    const int code = ExitCodeOfCappedChild(64, [&] {
        try {
            parser.WriteGpx(fullPath, { OneFix() });
        } catch (const platform::FileException&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "1: no exception";
    // After the failed write the earlier content is intact, and no leftover file sits beside it:
    // the folder holds only old.gpx and full.gpx.
    EXPECT_EQ(ReadAll(fullPath), QByteArray("keep me"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

} // namespace

TEST(GpxWriterTest, CoordinatesBeyondADoublesRangeAreWrittenAsNumbers)
{
    tagGPSINFO far = OneFix();
    // +∞ and -∞ come out as the digits of the largest finite double, positive and negative, never
    // as "inf".
    far.latitude = std::numeric_limits<double>::infinity(); // "1e309" in a data file reads so
    far.longitude = -std::numeric_limits<double>::infinity();
    const QByteArray gpx
        = CDataFileParser::BuildGpx({ far }, QStringLiteral("Quorvel"), QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(gpx.contains("inf")) << gpx.constData();
    EXPECT_TRUE(gpx.contains("<trkpt lat=\"179769313486231570"));
    EXPECT_TRUE(gpx.contains("lon=\"-179769313486231570"));
}

TEST(GpxWriterTest, ASpeedTooLargeForTheConversionStillWritesANumber)
{
    tagGPSINFO huge = OneFix();
    // The true result, 1e308 × 1852 / 3600 ≈ 5.14e307, fits a double, so only an intermediate
    // value can overflow; the written text must parse back to that ratio within 1e-12.
    huge.speedKnots = 1e308; // the product with 1852 overflows a double
    const QByteArray gpx
        = CDataFileParser::BuildGpx({ huge }, QStringLiteral("Quorvel"), QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(gpx.contains("inf")) << gpx.constData();
    // The offset of 7 skips the "<speed>" tag itself.
    const qsizetype at = gpx.indexOf("<speed>") + 7;
    bool ok = false;
    const double mps = QByteArray(gpx.mid(at, gpx.indexOf("</speed>") - at)).toDouble(&ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(mps / 1e308, 1852.0 / 3600.0, 1e-12);
}
