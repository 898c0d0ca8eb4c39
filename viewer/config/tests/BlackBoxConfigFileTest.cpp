/*
 * Checks BlackBoxConfigFile against a byte-exact copy of the recorder's configuration file. kHead,
 * ValueLines and kTail rebuild the expected text as the comment block, six value lines, the fixed
 * lines and a final passphrase line, with every line ending in CRLF. Parameterised suites drive
 * Format with chosen values and Parse with single line forms, and GermanNumbers repeats the number
 * handling under a decimal-comma locale. File tests work in temporary folders and check that a
 * failed Write or WriteClock leaves the older file and no stray file behind. The failure cases are
 * a missing or read-only folder, a symbolic link, a bad passphrase and a file-size cap. Clock
 * tests check the header, the date line and the update folder path.
 */
#include "config/BlackBoxConfigFile.h"
#include "platform/FileException.h"
#include "testing/CappedChild.h"
#include "testing/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The comment block of the recorder's file as the recorder's documentation shows it (lines 1-57).
const QByteArray kHead
    = "#################################################################################\r\n"
      "#\t\t\t\t\tZD300 Black box Configuration file \r\n"
      "#################################################################################\r\n"
      "#\tCITY_INDEX\r\n"
      "#\t\tcity index\r\n"
      "#\t\tsee the pc viewer program\r\n"
      "#\t\tex) South Korea ===> 116\r\n"
      "#\t\t\tUnited Kingdom ===> 225\r\n"
      "#\tTIMEZONE_INFO\r\n"
      "#\t\tdifference from GMT...\r\n"
      "#\t\tex)\tSEOUL\t===> +9\r\n"
      "#\t\t\tLA\t\t===> -8\r\n"
      "#\tRECORD_MODE\r\n"
      "#\t\t0 - VGA 30 FPS\r\n"
      "#\t\t1 - D1 20 FPS\r\n"
      "#\t\t2 - HD\r\n"
      "#\tWITH_AUDIO\r\n"
      "#\t\t0 - FALSE\r\n"
      "#\t\t1 - TRUE\r\n"
      "#\tOVERLAY_INFO\r\n"
      "#\t\t 0 - Nothing to do\r\n"
      "#\t\t 1 - Datetime info\r\n"
      "#\t\t 2 - G-Sensor data\r\n"
      "#\t\t 3 - Datetime info + G-Sensor data\r\n"
      "#\t\t 4 - GPS Data(Km/h)\r\n"
      "#\t\t 5 - Datetime info + GPS Data(Km/h)\r\n"
      "#\t\t 6 - G-Sensor data + GPS Data(Km/h)\r\n"
      "#\t\t 7 - Datetime info + G-Sensor data + GPS Data\r\n"
      "#        8 - GPS Data(Mile/h)\r\n"
      "#\t\t 9 - Datetime info + GPS Data(Mile/h)\r\n"
      "#\t\t10 - G-Sensor data + GPS Data(Mile/h)\r\n"
      "#\t\t11 - Datetime info + G-Sensor data + GPS Data(Mile/h)\r\n"
      "#\tG_SENSITIVITY\r\n"
      "#\t\t0 ~ 100 range\r\n"
      "#\t\tValue means degree of change of the G Acceleration sensor.\r\n"
      "#\t\t\tHigher value, Lower sensitivity.\r\n"
      "#\t\t\tLower value, Higher sensitivity.\r\n"
      "#\t\t\tIf value is 0(zero), then blackbox will never create event-file.\r\n"
      "#\tDAYLIGHT_SAVING_TIME\r\n"
      "#\t\t0 - OFF\r\n"
      "#\t\t1 - ON\r\n"
      "#   AVIFILE_INTERVAL\r\n"
      "#\t\t0 ~ 15 range\r\n"
      "#\t\tValue means each avi file's minutes.\r\n"
      "#\tREC_QUALITY\r\n"
      "#\t\t0 - LOW QUALITY\r\n"
      "#\t\t1 - NORMAL QUALITY\r\n"
      "#\t\t2 - HIGH QUALITY\r\n"
      "#\tREC_FRAMERATE\r\n"
      "#\t\t0 - FULL FRAMERATE\r\n"
      "#\t\t1 - HALF FRAMERATE\r\n"
      "#\t\t2 - QUATER FRAMERATE\r\n"
      "#\tOPTIONS_#\r\n"
      "#\t\tfor future use\r\n"
      "#################################################################################\r\n"
      "\r\n"
      "\r\n";

// Lines 64-77; line 78 carries the passphrase.
const QByteArray kTail = "DAYLIGHT_SAVING_TIME=0\r\n"
                         "AVIFILE_INTERVAL=1\r\n"
                         "REC_QUALITY=2\r\n"
                         "REC_FRAMERATE=0\r\n"
                         "\r\n"
                         "# Options below are not used yet.\r\n"
                         "OPTIONS_0=0\r\n"
                         "OPTIONS_1=0\r\n"
                         "OPTIONS_2=0\r\n"
                         "OPTIONS_3=0\r\n"
                         "OPTIONS_4=0\r\n"
                         "OPTIONS_5=0\r\n"
                         "ssid=Quorvel_Blackbox\r\n"
                         "channel=4\r\n";

// Top and bottom rule of the clock file's header; the clock test requires every '#' line there,
// this one included, to be 70 characters long.
const QByteArray kClockRule = "######################################################################";

// Builds the six value lines in the file's fixed key order, each ended by CRLF. Arguments are
// pasted in verbatim, so the offset must already be in its six-decimal form, for example
// "9.000000" for 9.0.
QByteArray ValueLines(const char* city, const char* tz, const char* mode, const char* audio,
    const char* overlay, const char* sens)
{
    return QByteArray("CITY_INDEX=") + city + "\r\nTIMEZONE_INFO=" + tz + "\r\nRECORD_MODE=" + mode
        + "\r\nWITH_AUDIO=" + audio + "\r\nOVERLAY_INFO=" + overlay + "\r\nG_SENSITIVITY=" + sens + "\r\n";
}

using testfiles::ReadAll;

// Plants a file's bytes directly, without going through BlackBoxConfigFile. WriteOnly replaces any
// older content, and the result is true only if the open worked and every byte was written.
bool WriteRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Switches LC_NUMERIC to German for the scope (decimal comma); reports whether that worked.
class GermanNumbers
{
public:
    // Locale names differ between systems, so three spellings are tried and the first one accepted
    // stays. When none is installed, setlocale changes nothing and active() stays false.
    GermanNumbers()
    {
        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE" }) {
            if (std::setlocale(LC_NUMERIC, name)) {
                m_active = true;
                break;
            }
        }
    }
    // Resets to "C", the locale a C program starts in, so the tests that follow see numbers with a
    // decimal point again.
    ~GermanNumbers() { std::setlocale(LC_NUMERIC, "C"); }
    bool active() const { return m_active; }

private:
    bool m_active = false;
};

// A default-constructed BlackBoxSettings must give the recorder's template: city 116, offset
// 9.000000, mode 2, audio on, overlay 7 and sensitivity 50.
TEST(BlackBoxConfigFileTest, DefaultsGiveTheRecordersTemplateByteForByte)
{
    const QByteArray bytes = BlackBoxConfigFile::Format(BlackBoxSettings {}, "59027316");
    const QByteArray expected
        = kHead + ValueLines("116", "9.000000", "2", "1", "7", "50") + kTail + "wpa_passphrase=59027316\r\n";
    EXPECT_EQ(bytes, expected);
    // 57 head lines, 6 value lines, 14 tail lines and the passphrase line make 78. Equal counts of
    // LF and CRLF prove that every LF follows a CR.
    EXPECT_EQ(bytes.count("\r\n"), 78);
    EXPECT_EQ(bytes.count('\n'), 78); // no bare LF anywhere
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Every byte must be 7-bit ASCII, the passphrase included.
    for (const char c : bytes)
        EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << "non-ASCII byte";
}

// One Format case: the settings and the six value lines they must produce. The head, the tail and
// the passphrase are fixed by the test.
struct FormatCase {
    BlackBoxSettings values;
    QByteArray expectedValueLines;
};

// Names a failing case in gtest output by its first value line only, for example CITY_INDEX=14,
// cutting at the first CR.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.expectedValueLines.left(c.expectedValueLines.indexOf('\r')).constData();
}

class BlackBoxConfigFormatTest : public ::testing::TestWithParam<FormatCase>
{
};

// The same settings are formatted twice. The second run, under a decimal-comma locale, must still
// give a point, so 8.750000 and not 8,750000. GTEST_SKIP drops only this second half, because the
// first check has already been counted.
TEST_P(BlackBoxConfigFormatTest, WritesValuesInTheirFixedForms)
{
    const FormatCase& c = GetParam();
    const QByteArray expected = kHead + c.expectedValueLines + kTail + "wpa_passphrase=secretpass\r\n";
    EXPECT_EQ(BlackBoxConfigFile::Format(c.values, "secretpass"), expected);

    GermanNumbers german;
    if (!german.active())
        GTEST_SKIP() << "German locale not installed";
    EXPECT_EQ(BlackBoxConfigFile::Format(c.values, "secretpass"), expected) << "under a decimal-comma locale";
}

// The offset is always written in fixed notation with six decimals, so 1e-7 becomes 0.000000.
// Integers are written as given even when out of range. INT_MIN is spelled -2147483647 - 1 because
// the literal 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Values, BlackBoxConfigFormatTest,
    ::testing::Values(
        FormatCase { { 14, 8.75, 0, 0, 1, 1 }, ValueLines("14", "8.750000", "0", "0", "1", "1") },
        FormatCase { { 233, -4.5, 1, 2, 6, 100 }, ValueLines("233", "-4.500000", "1", "2", "6", "100") },
        FormatCase { { 225, 0.0, 2, 1, 0, 0 }, ValueLines("225", "0.000000", "2", "1", "0", "0") },
        FormatCase { { 151, 5.75, 2, 1, 7, 50 }, ValueLines("151", "5.750000", "2", "1", "7", "50") },
        // Values the dialog cannot produce go back to the recorder exactly as they were read.
        FormatCase { { 300, -12.25, 7, 5, 9, 150 }, ValueLines("300", "-12.250000", "7", "5", "9", "150") },
        FormatCase { { -1, 1e-7, -3, -2147483647 - 1, 2147483647, -50 },
            ValueLines("-1", "0.000000", "-3", "-2147483648", "2147483647", "-50") }));

// The name becomes the gtest test name through the lambda at the end of the suite, so it must stay
// a unique identifier made of letters and digits.
struct ParseCase {
    const char* name;
    QByteArray text;
    BlackBoxSettings expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class BlackBoxConfigParseTest : public ::testing::TestWithParam<ParseCase>
{
};

// Parse only overwrites the keys it finds, so starting from the defaults shows which lines it
// ignored. The offset is compared within a few ULPs rather than for exact equality.
TEST_P(BlackBoxConfigParseTest, ReadsKeyLinesOnTopOfTheDefaults)
{
    const ParseCase& c = GetParam();
    BlackBoxSettings values;
    BlackBoxConfigFile::Parse(c.text, values);
    EXPECT_EQ(values.cityIndex, c.expected.cityIndex);
    EXPECT_DOUBLE_EQ(values.timezoneInfo, c.expected.timezoneInfo);
    EXPECT_EQ(values.recordMode, c.expected.recordMode);
    EXPECT_EQ(values.withAudio, c.expected.withAudio);
    EXPECT_EQ(values.overlayInfo, c.expected.overlayInfo);
    EXPECT_EQ(values.gSensitivity, c.expected.gSensitivity);
}

// Stands for "nothing was read" in the cases below.
const BlackBoxSettings D {}; // the defaults

// The defaults match those of BlackBoxSettings {} (116, 9.0, 2, 1, 7, 50), so each case states
// only the fields it changes.
BlackBoxSettings With(int city, double tz = 9.0, int mode = 2, int audio = 1, int overlay = 7, int sens = 50)
{
    return BlackBoxSettings { city, tz, mode, audio, overlay, sens };
}

// Rules the cases pin down: keys match exactly and case-sensitively after optional blanks, so a
// '#', a CR or a missing '=' makes the line ignored, and the last duplicate wins. An empty value
// keeps the old one, while blanks only, or no leading number as with "=5" after a second '=', give
// 0. Integers clamp at the int limits, and the offset takes a point but not a comma. Worked
// example: 78 zeros and a 7 are 79 characters and read 7, but 79 zeros and a 7 keep only the zeros
// and read 0.
INSTANTIATE_TEST_SUITE_P(Lines, BlackBoxConfigParseTest,
    ::testing::Values(ParseCase { "CommentsOnly", "# CITY_INDEX\r\n#\tTIMEZONE_INFO=3\r\n\r\n", D },
        ParseCase { "EmptyFile", "", D },
        ParseCase { "AllSix",
            "CITY_INDEX=12\r\nTIMEZONE_INFO=5.5\r\nRECORD_MODE=0\r\nWITH_AUDIO=2\r\nOVERLAY_INFO=3\r\n"
            "G_SENSITIVITY=20\r\n",
            With(12, 5.5, 0, 2, 3, 20) },
        ParseCase { "KeysAreCaseSensitive", "city_index=3\r\nCity_Index=4\r\n", D },
        ParseCase { "BlanksAroundKeyAndValue", "  CITY_INDEX = 12\t\r\n", With(12) },
        ParseCase { "NothingAfterEqualsKeepsValue", "CITY_INDEX=40\r\nCITY_INDEX=\r\n", With(40) },
        ParseCase { "BlanksOnlyReadAsZero", "CITY_INDEX=   \r\n", With(0) },
        ParseCase { "TrailingGarbage", "CITY_INDEX=12abc\r\n", With(12) },
        ParseCase { "NoNumber", "RECORD_MODE=abc\r\n", With(116, 9.0, 0) },
        ParseCase { "CommentKey", "#CITY_INDEX=5\r\n", D },
        ParseCase { "BlankThenHash", " #CITY_INDEX=5\r\n", D },
        ParseCase { "LineStartingWithCr", "\rCITY_INDEX=5\r\n", D },
        ParseCase { "NoEquals", "CITY_INDEX 5\r\n", D },
        ParseCase { "UnknownKeysIgnored", "AVIFILE_INTERVAL=5\r\nssid=x\r\nCITY_INDEXX=3\r\n", D },
        ParseCase { "LastDuplicateWins", "CITY_INDEX=3\r\nCITY_INDEX=7\r\nCITY_INDEX=9\r\n", With(9) },
        ParseCase { "LfOnlyAndNoFinalLineEnd", "CITY_INDEX=3\nWITH_AUDIO=0\nG_SENSITIVITY=70",
            With(3, 9.0, 2, 0, 7, 70) },
        ParseCase { "SecondEqualsBelongsToValue", "CITY_INDEX==5\r\n", With(0) },
        ParseCase { "SignsAndOutOfRange",
            "CITY_INDEX=+250\r\nRECORD_MODE=7\r\nWITH_AUDIO=-5\r\nOVERLAY_INFO=9\r\nG_SENSITIVITY=150\r\n",
            With(250, 9.0, 7, -5, 9, 150) },
        ParseCase { "OverflowClamps", "CITY_INDEX=99999999999\r\nRECORD_MODE=-99999999999\r\n",
            With(2147483647, 9.0, -2147483647 - 1) },
        ParseCase { "OffsetWithPointOnly", "TIMEZONE_INFO= -4.5e0 \r\n", With(116, -4.5) },
        ParseCase { "OffsetStopsAtComma", "TIMEZONE_INFO=5,75\r\n", With(116, 5.0) },
        // Only decimal numbers count: "nan", "inf" and hexadecimal have no leading decimal number
        // (hexadecimal reads as its leading 0).
        ParseCase { "NanIsNoNumber", "TIMEZONE_INFO=nan\r\n", With(116, 0.0) },
        ParseCase { "InfIsNoNumber", "TIMEZONE_INFO=-inf\r\n", With(116, 0.0) },
        ParseCase { "HexReadsAsLeadingZero", "TIMEZONE_INFO=0x1p3\r\n", With(116, 0.0) },
        ParseCase { "OffsetForms", "TIMEZONE_INFO=+.5E1xyz\r\n", With(116, 5.0) },
        ParseCase { "OffsetWithIncompleteExponent", "TIMEZONE_INFO=-3.5e+\r\n", With(116, -3.5) },
        ParseCase { "OffsetSignOnly", "TIMEZONE_INFO=-.\r\n", With(116, 0.0) },
        // A number too large for a double would go back to the card as "inf": the value stays.
        ParseCase { "OverflowingOffsetIgnored", "TIMEZONE_INFO=1e999\r\n", D },
        // Only the first 79 characters of a value count.
        ParseCase {
            "Value79Chars", "G_SENSITIVITY=" + QByteArray(78, '0') + "7\r\n", With(116, 9.0, 2, 1, 7, 7) },
        ParseCase {
            "Value80Chars", "G_SENSITIVITY=" + QByteArray(79, '0') + "7\r\n", With(116, 9.0, 2, 1, 7, 0) }),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Parsing must not follow LC_NUMERIC: with a decimal-comma locale active, 5.75 must still read as
// 5.75 and not stop at 5.
TEST(BlackBoxConfigFileTest, OffsetReadsWithPointUnderGermanLocale)
{
    GermanNumbers german;
    if (!german.active())
        GTEST_SKIP() << "German locale not installed";
    BlackBoxSettings values;
    BlackBoxConfigFile::Parse("TIMEZONE_INFO=5.75\r\n", values);
    EXPECT_DOUBLE_EQ(values.timezoneInfo, 5.75);
}

// Read reports a missing file, and a folder under the file's name, by throwing
// platform::FileException, and the settings it was given must come out unchanged.
TEST(BlackBoxConfigFileTest, ReadOfMissingFileThrowsAndKeepsValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BlackBoxSettings values = With(3, 2.0, 1, 0, 1, 10);
    const BlackBoxSettings before = values;
    EXPECT_THROW(
        BlackBoxConfigFile::Read(dir.filePath("zd300_blackbox.conf"), values), platform::FileException);
    EXPECT_EQ(values, before);
    // A folder in place of the file cannot be read either.
    ASSERT_TRUE(QDir(dir.path()).mkdir("zd300_blackbox.conf"));
    EXPECT_THROW(
        BlackBoxConfigFile::Read(dir.filePath("zd300_blackbox.conf"), values), platform::FileException);
    EXPECT_EQ(values, before);
}

// The older file's other keys, its ssid and its passphrase are not carried over, because Write
// produces the whole template with the new values. The folder listing, hidden files included, must
// show no temporary file. Reading back gives the same settings, since 8.75 survives six decimals
// exactly.
TEST(BlackBoxConfigFileTest, WriteThenReadRoundTripsAndResetsFixedKeys)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("zd300_blackbox.conf");
    ASSERT_TRUE(WriteRaw(path, "CITY_INDEX=3\r\nAVIFILE_INTERVAL=5\r\nssid=Other\r\nwpa_passphrase=old\r\n"));
    const BlackBoxSettings values = With(14, 8.75, 1, 2, 5, 80);
    const auto r = BlackBoxConfigFile::Write(path, values, "59027316");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes,
        kHead + ValueLines("14", "8.750000", "1", "2", "5", "80") + kTail + "wpa_passphrase=59027316\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "zd300_blackbox.conf" });

    BlackBoxSettings back;
    BlackBoxConfigFile::Read(path, back);
    EXPECT_EQ(back, values);
}

// Write does not create missing folders: the open fails and the configuration folder stays absent.
TEST(BlackBoxConfigFileTest, WriteIntoMissingFolderFailsWithoutCreatingIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r
        = BlackBoxConfigFile::Write(dir.filePath("configuration/zd300_blackbox.conf"), {}, "59027316");
    EXPECT_EQ(r.status, BlackBoxConfigFile::WriteStatus::OpenFailed);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("configuration")));
}

TEST(BlackBoxConfigFileTest, FailedWriteKeepsTheOlderFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sub = dir.filePath("configuration");
    ASSERT_TRUE(QDir().mkdir(sub));
    const QString path = sub + "/zd300_blackbox.conf";
    ASSERT_TRUE(WriteRaw(path, "CITY_INDEX=3\r\n"));

    // A read-only folder: only where permissions are honoured (not for root).
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
    // Writing a probe file shows whether the read-only mode is enforced. Root ignores it, in which
    // case the probe is removed and the first check is skipped.
    QFile probe(sub + "/probe");
    const bool permissionsIgnored = probe.open(QIODevice::WriteOnly);
    if (permissionsIgnored)
        probe.remove();
    if (!permissionsIgnored) {
        const auto r = BlackBoxConfigFile::Write(path, {}, "59027316");
        EXPECT_EQ(r.status, BlackBoxConfigFile::WriteStatus::OpenFailed);
        EXPECT_EQ(ReadAll(path), QByteArray("CITY_INDEX=3\r\n"));
    }
    // Write permission comes back before the second part, and before QTemporaryDir removes the
    // folder at the end.
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A card that fills up part-way through the new file, for anyone.
    const int code = ExitCodeOfCappedChild(16, [&] {
        const auto r = BlackBoxConfigFile::Write(path, {}, "59027316");
        return r.status == BlackBoxConfigFile::WriteStatus::OpenFailed ? 0 : 1;
    });
    // Exit code 0 means Write reported OpenFailed. The checks after it show that the older file
    // and the folder's contents stayed as they were.
    EXPECT_EQ(code, 0) << "1: the write was not reported as failed";
    EXPECT_EQ(ReadAll(path), QByteArray("CITY_INDEX=3\r\n"));
    EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList { "zd300_blackbox.conf" });
}

// Caps the size of any file this process writes, as a full card would; writes past the cap fail
// with EFBIG instead of ending the process.
class FileSizeCap
{
public:
    // SIGXFSZ is ignored before the soft limit is lowered. Otherwise a write past the limit would
    // end the process; with the signal ignored, the write fails with EFBIG instead. The old limit
    // and handler are saved for the destructor, and only rlim_cur changes while the hard limit
    // stays.
    explicit FileSizeCap(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit capped = m_old;
        capped.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap()
    {
        // The limit is lifted before the handler comes back, so no later write can raise SIGXFSZ
        // while the default action is in place.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

TEST(BlackBoxConfigFileTest, WriteThatRunsOutOfRoomKeepsTheOlderFilesAndReportsFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("zd300_blackbox.conf");
    ASSERT_TRUE(WriteRaw(path, "CITY_INDEX=3\r\n"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("update"));
    const QString clock = BlackBoxConfigFile::ClockFilePath(dir.path());
    ASSERT_TRUE(WriteRaw(clock, "old clock"));

    BlackBoxConfigFile::WriteOutcome config;
    BlackBoxConfigFile::WriteOutcome clockResult;
    {
        // Both writes happen inside this scope, so the cap ends before the old files are read
        // back. 100 bytes is far below both the 78-line configuration file and the five-line clock
        // header.
        FileSizeCap cap(100); // both files are longer than this
        ASSERT_TRUE(cap.active());
        config = BlackBoxConfigFile::Write(path, {}, "59027316");
        clockResult = BlackBoxConfigFile::WriteClock(clock, QDate(2012, 1, 23), QTime(13, 14, 15));
    }
    EXPECT_EQ(config.status, BlackBoxConfigFile::WriteStatus::OpenFailed);
    EXPECT_FALSE(clockResult.ok());
    EXPECT_EQ(ReadAll(path), QByteArray("CITY_INDEX=3\r\n"));
    EXPECT_EQ(ReadAll(clock), QByteArray("old clock"));
    // No temporary file is left behind on the card.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "zd300_blackbox.conf" });
    // The update folder must still hold only the older clock file.
    EXPECT_EQ(
        QDir(dir.filePath("update")).entryList(QDir::Files | QDir::Hidden), QStringList { "date_time.cfg" });

    // With room again both go through.
    EXPECT_TRUE(BlackBoxConfigFile::Write(path, {}, "59027316").ok());
    // With the cap gone both writes succeed, so the failed attempts left nothing behind that
    // blocks the next write.
    EXPECT_TRUE(BlackBoxConfigFile::WriteClock(clock, QDate(2012, 1, 23), QTime(13, 14, 15)).ok());
}

TEST(BlackBoxConfigFileTest, NeverWritesThroughSymbolicLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString victim = dir.filePath("victim.txt");
    ASSERT_TRUE(WriteRaw(victim, "precious"));
    ASSERT_TRUE(QDir().mkdir(dir.filePath("card")));

    // A link in place of the file.
    const QString linkFile = dir.filePath("card/zd300_blackbox.conf");
    // The configuration path is a link to a file outside the card, and both writers must refuse it
    // rather than follow it.
    ASSERT_TRUE(QFile::link(victim, linkFile));
    EXPECT_FALSE(BlackBoxConfigFile::Write(linkFile, {}, "59027316").ok());
    EXPECT_FALSE(BlackBoxConfigFile::WriteClock(linkFile, QDate(2012, 1, 23), QTime(13, 14, 15)).ok());
    EXPECT_EQ(ReadAll(victim), QByteArray("precious"));
    // The link itself must still be a link, not replaced by a regular file.
    EXPECT_TRUE(QFileInfo(linkFile).isSymLink());

    // A link in place of the folder.
    ASSERT_TRUE(QDir().mkdir(dir.filePath("elsewhere")));
    // Here the configuration and update folders are links into another folder. Writes through them
    // must fail and leave that folder empty.
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("card/configuration")));
    EXPECT_FALSE(
        BlackBoxConfigFile::Write(dir.filePath("card/configuration/zd300_blackbox.conf"), {}, "59027316")
            .ok());
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("card/update")));
    EXPECT_FALSE(BlackBoxConfigFile::WriteClock(
        BlackBoxConfigFile::ClockFilePath(dir.filePath("card")), QDate(2012, 1, 23), QTime(13, 14, 15))
                     .ok());
    EXPECT_TRUE(QDir(dir.filePath("elsewhere")).isEmpty());
}

TEST(BlackBoxConfigFileTest, PassphraseMustBePrintableAsciiOf8To63)
{
    struct Case {
        QString text;
        bool valid;
    };
    // Valid means 8 to 63 characters, each printable ASCII from blank to '~'. Control characters,
    // DEL, non-ASCII text and the empty string are rejected. The DEL case is split into two
    // literals because \x takes every following hex digit, and "\x7fc" would swallow the 'c'.
    const Case cases[] = {
        { "59027316", true },
        { "1234567", false },
        { QString(63, u'x'), true },
        { QString(64, u'x'), false },
        { "with blank and ~!", true },
        { "line\nbreak1", false },
        { "carriage\rreturn", false },
        { "tab\tinside", false },
        { QString::fromUtf8("비밀번호비밀번호"), false },
        { "del\x7f"
          "char1",
            false },
        { "", false },
    };
    // A failure prints the case's length rather than the passphrase text.
    for (const Case& c : cases)
        EXPECT_EQ(BlackBoxConfigFile::IsValidPassphrase(c.text), c.valid) << c.text.size();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("zd300_blackbox.conf");
    ASSERT_TRUE(WriteRaw(path, "old"));
    // A CR LF inside the passphrase would add a CITY_INDEX line to the file. Write must refuse it
    // with InvalidPassphrase and leave the older file untouched.
    const auto r = BlackBoxConfigFile::Write(path, {}, "12345678\r\nCITY_INDEX=1");
    EXPECT_EQ(r.status, BlackBoxConfigFile::WriteStatus::InvalidPassphrase);
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
}

TEST(BlackBoxConfigFileTest, ClockFileHasHeaderAndDateTimeLine)
{
    const QByteArray expected = kClockRule
        + "\r\n"
          "# Date time information                                              #\r\n"
          "# YYYY_MM_DD_hh_mm_ss                                                #\r\n"
          "# ex) 2012/01/23 13:14:15 --> 2012_01_23_13_14_15                    #\r\n"
        + kClockRule + "\r\n2012_01_23_13_14_15\r\n";
    EXPECT_EQ(BlackBoxConfigFile::FormatClock(QDate(2012, 1, 23), QTime(13, 14, 15)), expected);
    // Splitting on LF leaves each CR at the end of its line, hence 71 for a 70-character header
    // line.
    for (const QByteArray& line : expected.split('\n')) {
        if (line.startsWith('#')) {
            EXPECT_EQ(line.size(), 71) << line.constData(); // 70 characters and the CR
        }
    }
    // Year, month, day, hour, minute and second are zero-padded to fixed widths, so year 987
    // becomes 0987.
    EXPECT_TRUE(BlackBoxConfigFile::FormatClock(QDate(987, 12, 1), QTime(0, 5, 9))
                    .endsWith("\r\n0987_12_01_00_05_09\r\n"));

    // active() is not checked here: without the German locale, the last comparison simply repeats
    // the first.
    GermanNumbers german;
    EXPECT_EQ(BlackBoxConfigFile::FormatClock(QDate(2012, 1, 23), QTime(13, 14, 15)), expected);
}

TEST(BlackBoxConfigFileTest, ClockFileGoesIntoAnExistingUpdateFolderOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clock = BlackBoxConfigFile::ClockFilePath(dir.path());
    EXPECT_EQ(clock, dir.path() + "/update/date_time.cfg");
    // A trailing slash on the card root must give the same path.
    EXPECT_EQ(BlackBoxConfigFile::ClockFilePath(dir.path() + "/"), clock);

    // The clock file goes only into an existing update folder, so WriteClock must fail here
    // without creating one.
    EXPECT_FALSE(BlackBoxConfigFile::WriteClock(clock, QDate(2012, 1, 23), QTime(13, 14, 15)).ok());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("update")));

    ASSERT_TRUE(QDir(dir.path()).mkdir("update"));
    ASSERT_TRUE(WriteRaw(clock, "old clock"));
    // An existing clock file is replaced, old text and all.
    const auto r = BlackBoxConfigFile::WriteClock(clock, QDate(2026, 12, 16), QTime(23, 59, 58));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(ReadAll(clock).endsWith("#\r\n2026_12_16_23_59_58\r\n"));
}

} // namespace
