/*
 * Checks CDataFileParser against files written into a per-test temporary folder. It covers what
 * Parse reads from the sync, GPRMC and ACCELERATOR lines and when a file counts as loaded. It also
 * covers how the fields become numbers and display texts, how the working fix keeps values between
 * sentences and between files, the recording kind taken from the path, and the exceptions for
 * unreadable files. Most checks read the result back through Parse and GetInfo. The direct
 * sentence calls made before Parse in some tests leave values in the working fix that the
 * following Parse reads over.
 */
#include "catalogue/DataFileParser.h"
#include "platform/FileException.h"

#include "DataGenerator.h"
#include "testing/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Time 13:14:15.250 and a yymmdd date, read as year 12, month 1, day 23; the comma after the date
// is needed, since a sync line without it leaves the file unloaded.
const char kSync[] = "$SYNCTIME,131415.250,120123,";
// A valid fix at 3733.1234 N, 12658.5678 E, 10.5 knots, course 123.9, with the date as ddmmyy
// (unlike the sync line), giving the same day as kSync.
const char kGprmc[] = "$GPRMC,131415.000,A,3733.1234,N,12658.5678,E,10.5,123.9,230112,,,A*6C";
// A sample at 13:14:15.100; the comma after z is needed for the sample to be kept, as the loading
// cases below show.
const char kAccel[] = "$ACCELERATOR,131415.100,120123,0.01,-0.98,0.12,";

class DataFileParserTest : public ::testing::Test
{
protected:
    // Stores the given bytes under `name` in the fixture's folder and returns the full path for
    // Parse.
    QString Write(const QString& name, const std::string& bytes)
    {
        const QString path = m_dir.filePath(name);
        datagen::WriteFile(path.toStdString(), bytes);
        return path;
    }
    // Deleted with its files when the fixture is destroyed, so each test starts with an empty
    // folder.
    QTemporaryDir m_dir;
};

// The one record that kSync, kGprmc and kAccel must give, whatever line ends or numeric locale
// were used to write and read them.
void ExpectTheSampleFile(const tagDATAFILEINFO& info)
{
    EXPECT_EQ(info.loaded, 1);
    EXPECT_EQ(info.kind, -1); // "f.dat" matches no naming rule
    // SYSTEMTIME order is year, month, day of week, day, hour, minute, second, milliseconds; the
    // year stays two-digit.
    const SYSTEMTIME expectedSync { 12, 1, 0, 23, 13, 14, 15, 250 };
    EXPECT_EQ(info.syncTime, expectedSync);
    // ASSERT ends the check here, so fixes[0] is never read from an empty list.
    ASSERT_EQ(info.fixes.size(), 1u);
    const tagGPSINFO& f = info.fixes[0];
    // Degrees plus minutes / 60: 37 + 33.1234 / 60 = 37.5520567, printed with six decimals as the
    // latitudeText below.
    EXPECT_DOUBLE_EQ(f.latitude, 37 + 33.1234 / 60);
    EXPECT_DOUBLE_EQ(f.longitude, 126 + 58.5678 / 60);
    EXPECT_DOUBLE_EQ(f.rawLatitude, 3733.1234);
    EXPECT_DOUBLE_EQ(f.rawLongitude, 12658.5678);
    EXPECT_EQ(f.latitudeText, "37.552057");
    EXPECT_EQ(f.longitudeText, "126.976130");
    EXPECT_DOUBLE_EQ(f.speedKnots, 10.5);
    // 10.5 knots * 1.852 = 19.446 km/h, shown without its fraction; 10 knots gives 18.52 and is
    // shown as 18 in HemispheresAndSpeed.
    EXPECT_EQ(f.speedText, "19 Km/h");
    // Course 123.9 keeps only 123, which falls in the 112.5 to 135 degree sector of the 16-point
    // compass.
    EXPECT_EQ(f.course, 123.0);
    EXPECT_EQ(f.headingText, QString::fromUtf8("동남동"));
    // The two-digit year is printed after a fixed "20", so the date field 230112 becomes
    // 2012/01/23.
    EXPECT_EQ(f.dateText, "2012/01/23");
    EXPECT_EQ(f.timeText, "13:14:15");
    EXPECT_EQ(f.status, 'A');
    // The fix time's fraction .000 gives 0 ms, while sync and sample keep 250 and 100.
    const SYSTEMTIME expectedFix { 12, 1, 0, 23, 13, 14, 15, 0 };
    EXPECT_EQ(f.time, expectedFix);
    ASSERT_EQ(info.samples.size(), 1u);
    const tagACCELINFO& s = info.samples[0];
    const SYSTEMTIME expectedSample { 12, 1, 0, 23, 13, 14, 15, 100 };
    EXPECT_EQ(s.time, expectedSample);
    EXPECT_FLOAT_EQ(s.x, 0.01f);
    EXPECT_FLOAT_EQ(s.y, -0.98f);
    EXPECT_FLOAT_EQ(s.z, 0.12f);
}

TEST_F(DataFileParserTest, ReadsSyncFixAndSample)
{
    // CR LF line ends; the locale test writes LF only and expects the same record.
    const QString path = Write("f.dat", std::string(kSync) + "\r\n" + kGprmc + "\r\n" + kAccel + "\r\n");
    CDataFileParser parser;
    EXPECT_EQ(parser.Parse(path), 1);
    ExpectTheSampleFile(parser.GetInfo());
}

TEST_F(DataFileParserTest, NumbersDoNotFollowTheNumericLocale)
{
    // A German numeric locale writes decimals with a comma, yet the fields must still be read with
    // a point as the decimal separator.
    ScopedNumericLocale german("de_DE.UTF-8");
    if (!german.Active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const QString path = Write("f.dat", std::string(kSync) + "\n" + kGprmc + "\n" + kAccel + "\n");
    CDataFileParser parser;
    EXPECT_EQ(parser.Parse(path), 1);
    ExpectTheSampleFile(parser.GetInfo());
}

// Parse gives 1 only when the first line is a valid sync line and at least one more line follows;
// each case varies one part of that.
TEST_F(DataFileParserTest, WhenAFileCountsAsLoaded)
{
    struct Case {
        const char* name;
        std::string content;
        int loaded;
        std::size_t fixes;
        std::size_t samples;
    };
    const std::string sync = std::string(kSync) + "\r\n";
    // One empty line after the sync line is enough to count as loaded, but a bare line end is not.
    // A sync line that is not first, or that lacks the comma after its date, leaves the file
    // unloaded. Other tags and a second sync add nothing, and a V fix is counted like an A fix.
    const Case cases[] = {
        { "sync only", sync, 0, 0, 0 },
        { "empty", "", 0, 0, 0 },
        { "gprmc first", std::string(kGprmc) + "\r\n" + sync + kAccel, 0, 0, 0 },
        { "sync without comma after the date", "$SYNCTIME,131415.250,120123\r\n" + std::string(kGprmc), 0, 0,
            0 },
        { "lower-case tags count",
            "$synctime,131415.250,120123,\r\n$gprmc,1,A,1,N,1,E,1,1,010112,\r\n$Accelerator,1,2,3,4,5,\r\n",
            1, 1, 1 },
        { "accelerator without comma after z", sync + "$ACCELERATOR,131415.100,120123,0.01,-0.98,0.12", 1, 0,
            0 },
        { "an empty line still follows", sync + "\r\n", 1, 0, 0 },
        { "other tags and a second sync", sync + "$GPGGA,1,2,3\r\n" + sync, 1, 0, 0 },
        { "void fixes are fixes", sync + "$GPRMC,131415.000,V,,,,,,,,,,\r\n" + kGprmc, 1, 2, 0 },
        { "no trailing line end", sync + kAccel, 1, 0, 1 },
    };
    // One parser for all cases, so each Parse must clear the fixes, samples and sync time of the
    // case before.
    CDataFileParser parser;
    for (const Case& c : cases) {
        // The same name each time; its trailing E gives kind 1 whenever the file loads.
        const QString path = Write("20120123_131415E.dat", c.content);
        EXPECT_EQ(parser.Parse(path), c.loaded) << c.name;
        const tagDATAFILEINFO info = parser.GetInfo();
        EXPECT_EQ(info.loaded, c.loaded) << c.name;
        EXPECT_EQ(info.kind, c.loaded ? 1 : -1) << c.name; // an unloaded record is fully reset
        EXPECT_EQ(info.fixes.size(), c.fixes) << c.name;
        EXPECT_EQ(info.samples.size(), c.samples) << c.name;
        if (!c.loaded) {
            EXPECT_EQ(info.syncTime, SYSTEMTIME {}) << c.name;
        }
    }
    // An empty path gives 0 without raising and resets kind to -1, although the case before left
    // kind 1.
    EXPECT_EQ(parser.Parse(QString()), 0);
    EXPECT_EQ(parser.GetInfo().kind, -1);
}

TEST_F(DataFileParserTest, SentenceTypes)
{
    // The tag must open the line and be followed by a comma; any letter case matches, and a
    // leading space or a missing comma gives -1.
    const std::pair<const char*, int> cases[] = {
        { "$SYNCTIME,", 0 },
        { "$gprmc,x", 1 },
        { "$ACCELERATOR,", 2 },
        { "$AccelErator,1", 2 },
        { "$GPRMC", -1 },
        { "", -1 },
        { "$GPGGA,1", -1 },
        { " $GPRMC,", -1 },
    };
    for (const auto& [line, type] : cases)
        EXPECT_EQ(CDataFileParser::GetSentenceType(QString::fromLatin1(line)), type) << line;
}

// The time field is hhmmss plus an optional fraction read to milliseconds from its first three
// digits, padded on the right: .5 gives 500, .25 gives 250, .1234 gives 123. Missing or non-digit
// pairs give 0, and 996161 keeps 99:61:61, which GetInstantMs later refuses.
TEST_F(DataFileParserTest, TimeFields)
{
    struct Case {
        const char* field;
        SYSTEMTIME expected; // only hour..milliseconds are checked
    };
    const Case cases[] = {
        { "131415", { 0, 0, 0, 0, 13, 14, 15, 0 } },
        { "131415.1234", { 0, 0, 0, 0, 13, 14, 15, 123 } },
        { "131415.5", { 0, 0, 0, 0, 13, 14, 15, 500 } },
        { "131415.25", { 0, 0, 0, 0, 13, 14, 15, 250 } },
        { "131415.123", { 0, 0, 0, 0, 13, 14, 15, 123 } },
        { "131415.", { 0, 0, 0, 0, 13, 14, 15, 0 } },
        { "1314", { 0, 0, 0, 0, 13, 14, 0, 0 } },
        { "", { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "996161", { 0, 0, 0, 0, 99, 61, 61, 0 } }, // no range checks while reading
        { "ab1415", { 0, 0, 0, 0, 0, 14, 15, 0 } },
    };
    for (const Case& c : cases) {
        CDataFileParser parser;
        // ParseSyncTime returns 1 for every field here, the empty and non-numeric ones included.
        ASSERT_EQ(
            parser.ParseSyncTime(QStringLiteral("$SYNCTIME,%1,120123,").arg(QLatin1String(c.field))), 1);
        // The sync time lives in the parser's record; read it back through a one-line file.
        QTemporaryDir dir;
        const QString path = dir.filePath("t.dat");
        // The "x" line is the second line Parse needs to count the file as loaded.
        datagen::WriteFile(path.toStdString(), std::string("$SYNCTIME,") + c.field + ",120123,\r\nx\r\n");
        ASSERT_EQ(parser.Parse(path), 1);
        const SYSTEMTIME t = parser.GetInfo().syncTime;
        EXPECT_EQ(t.wHour, c.expected.wHour) << c.field;
        EXPECT_EQ(t.wMinute, c.expected.wMinute) << c.field;
        EXPECT_EQ(t.wSecond, c.expected.wSecond) << c.field;
        EXPECT_EQ(t.wMilliseconds, c.expected.wMilliseconds) << c.field;
        EXPECT_EQ(t.wYear, 12);
        EXPECT_EQ(t.wMonth, 1);
        EXPECT_EQ(t.wDay, 23);
        // The day of week is not derived from the date; it stays 0.
        EXPECT_EQ(t.wDayOfWeek, 0);
    }
}

TEST_F(DataFileParserTest, CourseToCompassName)
{
    // Sectors are 22.5 degrees wide around each point, applied to the whole-degree course: 11.9
    // becomes 11 and stays north, 12 is the next point, and 348 and 349 lie either side of 348.75.
    // Values below 0 or past 360, up to 1e12, give north.
    const std::pair<const char*, const char*> cases[] = {
        { "359.9", "북" }, { "11.9", "북" }, { "12", "북북동" }, { "304", "북서" }, { "0", "북" },
        { "-5", "북" }, { "349", "북" }, { "348", "북북서" }, { "33", "북북동" }, { "34", "북동" },
        { "90", "동" }, { "123.9", "동남동" }, { "180", "남" }, { "270", "서" }, { "400", "북" },
        { "1e12", "북" }, // huge values clamp, no overflow
    };
    for (const auto& [course, name] : cases) {
        CDataFileParser parser;
        // This call only fills the working fix; the heading checked comes from the file read next,
        // whose one GPRMC carries the same course.
        parser.ParseGprmc(QStringLiteral("$GPRMC,,,,,,,,%1,,").arg(QLatin1String(course)));
        QTemporaryDir dir;
        const QString path = dir.filePath("c.dat");
        // Seven empty fields put the value in the course position, with a comma after it so it is
        // read.
        datagen::WriteFile(path.toStdString(), std::string(kSync) + "\r\n$GPRMC,,,,,,,," + course + ",,\r\n");
        ASSERT_EQ(parser.Parse(path), 1);
        EXPECT_EQ(parser.GetInfo().fixes.at(0).headingText, QString::fromUtf8(name)) << course;
    }
}

TEST_F(DataFileParserTest, EmptyGprmcFieldsAndEarlyEnds)
{
    // Fix 1 has every field empty; fix 3 ends after its status field.
    const QString path = Write("e.dat",
        std::string(kSync) + "\r\n" + kGprmc + "\r\n" + "$GPRMC,,,,,,,,,,\r\n" + kGprmc + "\r\n"
            + "$GPRMC,101010.5,V,12\r\n");
    CDataFileParser parser;
    ASSERT_EQ(parser.Parse(path), 1);
    const auto fixes = parser.GetInfo().fixes;
    ASSERT_EQ(fixes.size(), 4u);
    const tagGPSINFO& empty = fixes[1];
    EXPECT_EQ(empty.latitude, 0.0);
    EXPECT_TRUE(std::signbit(empty.latitude)); // an empty hemisphere counts as south/west
    EXPECT_EQ(empty.longitude, 0.0);
    EXPECT_EQ(empty.rawLatitude, 0.0);
    EXPECT_EQ(empty.speedKnots, 0.0);
    EXPECT_EQ(empty.course, 0.0);
    EXPECT_EQ(empty.status, 'V');
    // The negative zero keeps its sign when printed with six decimals.
    EXPECT_EQ(empty.latitudeText, "-0.000000");
    EXPECT_EQ(empty.longitudeText, "-0.000000");
    EXPECT_EQ(empty.speedText, "0 Km/h");
    // An empty course reads as 0, which is north.
    EXPECT_EQ(empty.headingText, QString::fromUtf8("북"));
    // Empty date and time fields leave only the separators and the fixed "20" in the texts, and
    // zero the whole time.
    EXPECT_EQ(empty.dateText, "20//");
    EXPECT_EQ(empty.timeText, "::");
    EXPECT_EQ(empty.time, SYSTEMTIME {});

    // A sentence that ends early keeps what the previous one left: only time and status changed
    // (the latitude field "12" has no comma after it and is not read).
    const tagGPSINFO& early = fixes[3];
    EXPECT_EQ(early.timeText, "10:10:10");
    EXPECT_EQ(early.time.wMilliseconds, 500);
    EXPECT_EQ(early.status, 'V');
    EXPECT_EQ(early.latitudeText, "37.552057");
    EXPECT_EQ(early.dateText, "2012/01/23");
    EXPECT_EQ(early.time.wYear, 12);
}

TEST_F(DataFileParserTest, HemispheresAndSpeed)
{
    struct Case {
        const char* fields; // lat,NS,lon,EW,speed
        const char* latText;
        const char* lonText;
        const char* speedText;
    };
    // Row 2: lower-case n and e count as south and west. Row 3: 3730 needs no fraction, and 100
    // knots gives 185.2, shown as 185. Row 4: leading spaces are skipped and "abc" reads as 0,
    // while 1e400, beyond a double, clamps the speed text to 2147483647, the largest 32-bit int.
    const Case cases[] = {
        { "3730.0000,S,12700.0000,W,10", "-37.500000", "-127.000000", "18 Km/h" },
        { "3730.0000,n,12700.0000,e,0.5", "-37.500000", "-127.000000", "0 Km/h" }, // only exact N and E
        { "3730,N,12700,E,100", "37.500000", "127.000000", "185 Km/h" },
        { "  3730,N,abc,E,1e400", "37.500000", "0.000000", "2147483647 Km/h" }, // huge speed clamps
    };
    for (const Case& c : cases) {
        CDataFileParser parser;
        QTemporaryDir dir;
        const QString path = dir.filePath("h.dat");
        datagen::WriteFile(
            path.toStdString(), std::string(kSync) + "\r\n$GPRMC,131415,A," + c.fields + ",0,230112,\r\n");
        ASSERT_EQ(parser.Parse(path), 1);
        const tagGPSINFO f = parser.GetInfo().fixes.at(0);
        EXPECT_EQ(f.latitudeText, c.latText) << c.fields;
        EXPECT_EQ(f.longitudeText, c.lonText) << c.fields;
        EXPECT_EQ(f.speedText, c.speedText) << c.fields;
        // The sign of the number matches the sign shown in the text.
        EXPECT_EQ(f.latitude < 0, c.latText[0] == '-') << c.fields;
    }
}

TEST_F(DataFileParserTest, WorkingRecordsCarryAcrossFilesUntilReset)
{
    CDataFileParser parser;
    ASSERT_EQ(parser.Parse(Write("a.dat", std::string(kSync) + "\r\n" + kGprmc + "\r\n")), 1);
    // The next file's fix reaches only the time field: the numbers come from the previous file,
    // the texts were reset by Parse.
    ASSERT_EQ(parser.Parse(Write("b.dat", std::string(kSync) + "\r\n$GPRMC,101010,\r\n")), 1);
    const tagGPSINFO f = parser.GetInfo().fixes.at(0);
    EXPECT_EQ(f.timeText, "10:10:10");
    EXPECT_DOUBLE_EQ(f.latitude, 37 + 33.1234 / 60);
    EXPECT_EQ(f.latitudeText, "37");
    EXPECT_EQ(f.longitudeText, "127");
    EXPECT_EQ(f.speedText, "0 Km");
    EXPECT_EQ(f.dateText, " ");
    EXPECT_EQ(f.status, 'V');
}

TEST_F(DataFileParserTest, RecordingKindFromTheName)
{
    // The kind follows the letter just before ".dat": N or C gives 0, E 1, F 2, A 3, and
    // lower-case n counts as N. With "parking" in a folder name, in any letter case, S gives 4, M
    // 5 and A 6, while N and F keep their kinds. Other letters and an empty path give -1.
    const std::pair<const char*, int> cases[] = {
        { "/card/data/20120123_131415N.dat", 0 },
        { "/card/data/20120123_131415E.dat", 1 },
        { "/card/data/20120123_131415F.dat", 2 },
        { "/card/data/20120123_131415A.dat", 3 },
        { "/card/data/20120123_131415n.dat", 0 },
        { "/card/PARKING/data/20120123_131415S.dat", 4 },
        { "/card/parking/data/20120123_131415M.dat", 5 },
        { "/card/Parking/data/20120123_131415A.dat", 6 },
        { "/card/PARKING/data/20120123_131415N.dat", 0 },
        { "/card/PARKING/data/20120123_131415F.dat", 2 },
        { "/card/PARKING/data/E0120123_131415X.dat", -1 },
        { "/card/data/C0120123_131415F.dat", 2 },
        { "/card/data/C.dat", 0 },
        { "/card/data/E.dat", 1 },
        { "/card/data/x.dat", -1 },
        { "/card/data/20120123_131415X.dat", -1 },
        { "/card/my_parking_lot/20120123_131415S.dat", 4 },
        { "20120123_131415E.dat", 1 },
        { "", -1 },
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(CDataFileParser::GetRecordingKind(QString::fromLatin1(path)), kind) << path;
}

TEST_F(DataFileParserTest, UnreadableFileRaisesAndKeepsOnlyTheKind)
{
    // A folder under a data-file name exists but cannot be read as a file: Parse raises, and the
    // record keeps only the kind from its trailing E.
    const QString folderAsFile = m_dir.filePath("20120123_131415E.dat");
    ASSERT_TRUE(QDir().mkdir(folderAsFile));
    CDataFileParser parser;
    EXPECT_THROW(parser.Parse(folderAsFile), platform::FileException);
    const tagDATAFILEINFO info = parser.GetInfo();
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.loaded, 0);
    EXPECT_TRUE(info.fixes.empty());
    // A missing file raises as well, unlike the empty path, which gives 0.
    EXPECT_THROW(parser.Parse(m_dir.filePath("missing.dat")), platform::FileException);
}

TEST_F(DataFileParserTest, GeneratedFileRoundTrip)
{
    // Sixty seconds of generated data give 60 fixes and 600 samples, so ten samples a second, the
    // last at .900 of its second.
    datagen::DataFileSpec spec;
    spec.seconds = 60;
    const QString path = Write("g.dat", datagen::MakeDataFile(spec));
    CDataFileParser parser;
    ASSERT_EQ(parser.Parse(path), 1);
    const tagDATAFILEINFO info = parser.GetInfo();
    EXPECT_EQ(info.fixes.size(), 60u);
    EXPECT_EQ(info.samples.size(), 600u);
    EXPECT_EQ(info.fixes.back().timeText, "13:15:14");
    EXPECT_EQ(info.samples.back().time.wMilliseconds, 900);
}

} // namespace
