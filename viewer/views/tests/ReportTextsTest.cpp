/*
 * Tests the helpers that turn a recording's data into the report's Korean text rows: names for
 * recording kinds and weekdays, a calendar clock made from a sync time plus media time, the
 * summary and per-frame rows with their row numbers, signed number formatting, row positions and
 * file names. ScopedTz and ScopedNumericLocale pin the time zone and numeric locale, so results do
 * not depend on the host. Sync, LoadedRecord and MondayClock build the shared inputs; the rows
 * tests feed them to SummaryRows and FrameRows and compare whole row vectors.
 */
#include "views/ReportTexts.h"

#include "testing/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace ReportTexts
{
// Readable rows in failure messages.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.row << ": " << row.text.toStdString();
}
} // namespace ReportTexts

namespace
{

using ReportTexts::Row;

// Fills the fields one by one with plain casts and no range checks, so invalid months or hours
// such as 13 or 24 reach MakeClock as given. The year is passed as stored, e.g. 12, and the tests
// below expect MakeClock to read it as 2012.
SYSTEMTIME Sync(int yy, int month, int day, int hour, int minute, int second, int ms)
{
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(yy);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
}

TEST(ReportTexts, KindTexts)
{
    // Kinds 0 to 6 have names; every other value, negative or large, gives the same unknown text.
    const std::pair<int, const char16_t*> cases[] = { { 0, u"상시" }, { 1, u"이벤트" }, { 2, u"사용자" },
        { 3, u"오디오" }, { 4, u"주차이벤트" }, { 5, u"주차모션" }, { 6, u"주차오디오" }, { -1, u"알수없음" },
        { 7, u"알수없음" }, { -2, u"알수없음" }, { 1000, u"알수없음" } };
    for (const auto& [kind, text] : cases)
        EXPECT_EQ(ReportTexts::KindText(kind), QString::fromUtf16(text)) << kind;
}

TEST(ReportTexts, WeekdayOfEachDayOfAWeek)
{
    // 23:59:59.999 is the last millisecond of each day, so a zone offset wrongly applied would
    // move the date and with it the weekday; weekday 0 is Sunday.
    ScopedTz tz("Asia/Seoul");
    // 22 to 28 January 2012 ran from Sunday to Saturday.
    const char16_t* names[] = { u"일요일", u"월요일", u"화요일", u"수요일", u"목요일", u"금요일", u"토요일" };
    for (int i = 0; i < 7; ++i) {
        const auto clock = ReportTexts::MakeClock(Sync(12, 1, 22 + i, 23, 59, 59, 999), 0);
        ASSERT_TRUE(clock.has_value());
        EXPECT_EQ(clock->weekday, i);
        EXPECT_EQ(ReportTexts::WeekdayText(clock->weekday), QString::fromUtf16(names[i]));
    }
    // Indices outside 0 to 6 give an empty string, not a name.
    EXPECT_TRUE(ReportTexts::WeekdayText(-1).isEmpty());
    EXPECT_TRUE(ReportTexts::WeekdayText(7).isEmpty());
}

TEST(ReportTexts, ClockAddsTheMediaTimeInMilliseconds)
{
    // The same expectations hold in every zone, so the clock follows the sync time's own wall time
    // and is not shifted by the zone's offset.
    for (const char* zone : { "UTC", "Asia/Seoul", "America/New_York" }) {
        ScopedTz tz(zone);
        // 13:14:15.250 plus 12.345 6789 s of media time (the sub-millisecond part is dropped).
        auto clock = ReportTexts::MakeClock(Sync(12, 1, 23, 13, 14, 15, 250), 123456789);
        ASSERT_TRUE(clock.has_value()) << zone;
        EXPECT_EQ(clock->year, 2012);
        EXPECT_EQ(clock->month, 1);
        EXPECT_EQ(clock->day, 23);
        EXPECT_EQ(clock->hour, 13);
        EXPECT_EQ(clock->minute, 14);
        // The media time is in 100 ns units: 123456789 is 12.345 s once the sub-millisecond part
        // is dropped, and 15.250 s + 12.345 s = 27.595 s gives second 27 and millisecond 595.
        EXPECT_EQ(clock->second, 27);
        EXPECT_EQ(clock->millisecond, 595);
        EXPECT_EQ(clock->weekday, 1);

        // Across midnight into the next month and year.
        clock = ReportTexts::MakeClock(Sync(12, 12, 31, 23, 59, 59, 900), 2000000);
        // 2000000 units are 200 ms: 23:59:59.900 + 0.200 s rolls over to 00:00:00.100 on 1 January
        // 2013.
        ASSERT_TRUE(clock.has_value());
        EXPECT_EQ(std::make_tuple(clock->year, clock->month, clock->day, clock->hour, clock->millisecond),
            std::make_tuple(2013, 1, 1, 0, 100));
    }
}

TEST(ReportTexts, SyncTimeThatIsNoCalendarTimeGivesNoClock)
{
    ScopedTz tz("UTC");
    // Month 13, month 0 and hour 24 are refused rather than carried into the next field.
    EXPECT_FALSE(ReportTexts::MakeClock(Sync(12, 13, 1, 0, 0, 0, 0), 0).has_value());
    EXPECT_FALSE(ReportTexts::MakeClock(Sync(12, 0, 1, 0, 0, 0, 0), 0).has_value());
    EXPECT_FALSE(ReportTexts::MakeClock(Sync(12, 1, 1, 24, 0, 0, 0), 0).has_value());
}

// Sample 0 is left default and sample 1 holds the values, so a sampleIndex of 1 picks the real
// reading; the single fix sits at index 0, and kind 1 names an event recording.
tagDATAFILEINFO LoadedRecord()
{
    tagDATAFILEINFO info;
    info.loaded = 1;
    info.kind = 1;
    info.syncTime = Sync(12, 1, 23, 13, 14, 15, 250);
    tagACCELINFO a;
    a.x = 0.1f;
    a.y = -0.25f;
    a.z = 1.0f;
    info.samples = { tagACCELINFO {}, a };
    tagGPSINFO fix;
    fix.latitudeText = QStringLiteral("37.500000");
    fix.longitudeText = QStringLiteral("127.000000");
    fix.speedText = QStringLiteral("19 Km/h");
    fix.headingText = QStringLiteral(u"남동");
    fix.course = 123;
    info.fixes = { fix };
    return info;
}

// Millisecond 5 shows the three-digit padding, as in 27.005.
ReportTexts::Clock MondayClock()
{
    ReportTexts::Clock c;
    c.year = 2012;
    c.month = 1;
    c.day = 23;
    c.hour = 13;
    c.minute = 14;
    c.second = 27;
    c.millisecond = 5;
    c.weekday = 1;
    return c;
}

TEST(ReportTexts, SummaryRowsOfALoadedRecording)
{
    const std::vector<Row> rows = ReportTexts::SummaryRows(LoadedRecord(), MondayClock(),
        QStringLiteral("/card/EVENT/20120123_131415E.avi"),
        QStringLiteral("/card/EVENT/data/20120123_131415E.dat"));
    // The summary's date row carries no weekday, unlike the frame rows, and both paths are reduced
    // to their file names.
    const std::vector<Row> expected = { { 2, QStringLiteral(u"날짜 : 2012년 01월 23일") },
        { 3, QStringLiteral(u"시간 : 13시 14분 27.005초") },
        { 4, QStringLiteral(u"재생 파일 : 20120123_131415E.avi") },
        { 5, QStringLiteral(u"데이터 파일 : 20120123_131415E.dat") },
        { 6, QStringLiteral(u"녹화 방식 : 이벤트") } };
    EXPECT_EQ(rows, expected);
}

TEST(ReportTexts, SummaryRowsWithoutDataOrClock)
{
    // Without a loaded record the date and time are unknown even when a clock is given, and an
    // empty data path leaves nothing after the colon.
    const std::vector<Row> expected = { { 2, QStringLiteral(u"날짜 : 알수 없음") },
        { 3, QStringLiteral(u"시간 : 알수 없음") }, { 4, QStringLiteral(u"재생 파일 : x.mp4") },
        { 5, QStringLiteral(u"데이터 파일 : ") }, { 6, QStringLiteral(u"녹화 방식 : 알수없음") } };
    // A recording without a data file.
    EXPECT_EQ(ReportTexts::SummaryRows(tagDATAFILEINFO {}, MondayClock(), QStringLiteral("/card/x.mp4"), {}),
        expected);
    // Loaded, but no clock could be had: the same unknown date and time.
    tagDATAFILEINFO noKind = LoadedRecord();
    // Kind -1 makes the kind row read as unknown, so both calls must give the same rows.
    noKind.kind = -1;
    EXPECT_EQ(ReportTexts::SummaryRows(noKind, std::nullopt, QStringLiteral("x.mp4"), {}), expected);
}

TEST(ReportTexts, FrameRowsWithSensorAndGps)
{
    ReportTexts::FramePosition pos;
    pos.frame = 25;
    pos.frameCount = 750;
    pos.sampleIndex = 1;
    pos.fixIndex = 0;
    // Each header row is followed by its value rows: accelerometer at 5 and 6, GPS at 7 and 8 to
    // 11, and the course is shown to two decimals after the heading text.
    const std::vector<Row> expected = { { 2, QStringLiteral(u"날짜 : 2012년 01월 23일 월요일") },
        { 3, QStringLiteral(u"시간 : 13시 14분 27.005초") },
        { 4, QStringLiteral(u"프레임 번호 : 25  /  750") }, { 5, QStringLiteral(u"<<< 가속 센서 정보 >>>") },
        { 6, QStringLiteral(u"가속 센서 : X = +0.10, Y = -0.25, Z = +1.00") },
        { 7, QStringLiteral(u"<<< GPS 정보 >>>") }, { 8, QStringLiteral(u"GPS 좌표(위도) : 37.500000") },
        { 9, QStringLiteral(u"GPS 좌표(경도) : 127.000000") }, { 10, QStringLiteral(u"GPS 속도 : 19 Km/h") },
        { 11, QStringLiteral(u"GPS 방향 : 남동(123.00°)") } };
    EXPECT_EQ(ReportTexts::FrameRows(LoadedRecord(), MondayClock(), pos), expected);
}

TEST(ReportTexts, FrameRowsWithoutMatchesSayThereIsNoInformation)
{
    const QString noAccel = QStringLiteral(u"<<< 가속 센서 정보가 없습니다. >>>");
    const QString noGps = QStringLiteral(u"<<< GPS 정보가 없습니다. >>>");
    struct Case {
        int sample;
        int fix;
    };
    // No entry, and entries beyond the record's vectors (a table of another recording).
    for (const Case c : { Case { -1, -1 }, Case { 2, 1 }, Case { 100, 7 } }) {
        ReportTexts::FramePosition pos;
        pos.frame = 3;
        pos.frameCount = 10;
        pos.sampleIndex = c.sample;
        pos.fixIndex = c.fix;
        const std::vector<Row> rows = ReportTexts::FrameRows(LoadedRecord(), MondayClock(), pos);
        // Out-of-range indices count as no entry: only five rows remain, and the two notices keep
        // their row numbers 5 and 7.
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[3], (Row { 5, noAccel }));
        EXPECT_EQ(rows[4], (Row { 7, noGps }));
    }

    // A frame before the first sample may still have a fix.
    ReportTexts::FramePosition early;
    // sampleIndex keeps its default, which the expected no-accelerometer row shows matches no
    // sample.
    early.frame = 0;
    early.frameCount = 10;
    early.fixIndex = 0;
    const std::vector<Row> rows = ReportTexts::FrameRows(LoadedRecord(), MondayClock(), early);
    // Three fixed rows, the accelerometer notice, the GPS header and its four value rows make
    // nine.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[3], (Row { 5, noAccel }));
    EXPECT_EQ(rows[4], (Row { 7, QStringLiteral(u"<<< GPS 정보 >>>") }));
}

TEST(ReportTexts, FrameRowsOfARecordingWithoutData)
{
    ReportTexts::FramePosition pos;
    pos.frame = 25;
    pos.frameCount = 750;
    pos.sampleIndex = 1; // ignored: there is no record to index
    pos.fixIndex = 0;
    // Without a record the frame number is written without the spaced slash.
    const std::vector<Row> expected = { { 2, QStringLiteral(u"날짜 : 알수 없음") },
        { 3, QStringLiteral(u"시간 : 알수 없음") }, { 4, QStringLiteral(u"프레임 번호 : 25/750") },
        { 5, QStringLiteral(u"<<< 가속 센서 정보가 없습니다. >>>") },
        { 7, QStringLiteral(u"<<< GPS 정보가 없습니다. >>>") } };
    EXPECT_EQ(ReportTexts::FrameRows(tagDATAFILEINFO {}, MondayClock(), pos), expected);
}

TEST(ReportTexts, FrameNumbersAre32BitAndMayBeUnknown)
{
    ReportTexts::FramePosition pos;
    // Only the low 32 bits are shown: 2^32 + 5 reads as 5, and 2^31 wraps to -2147483648.
    pos.frame = (std::int64_t { 1 } << 32) + 5;
    pos.frameCount = (std::int64_t { 1 } << 31);
    EXPECT_EQ(ReportTexts::FrameRows(LoadedRecord(), MondayClock(), pos)[2].text,
        QStringLiteral(u"프레임 번호 : 5  /  -2147483648"));

    // An unknown frame prints the unknown text in the frame row, and a missing clock gives an
    // unknown date.
    pos.frame.reset();
    pos.frameCount = 9;
    pos.sampleIndex = 1;
    pos.fixIndex = 0;
    const std::vector<Row> rows = ReportTexts::FrameRows(LoadedRecord(), std::nullopt, pos);
    EXPECT_EQ(rows[0].text, QStringLiteral(u"날짜 : 알수 없음"));
    EXPECT_EQ(rows[2].text, QStringLiteral(u"프레임 번호 : 알수 없음  /  9"));
    // Without a frame nothing can be matched to it.
    EXPECT_EQ(rows[3].text, QStringLiteral(u"<<< 가속 센서 정보가 없습니다. >>>"));
}

TEST(ReportTexts, SignedValuesInTheCLocale)
{
    // Two decimals with an explicit sign; -0.0 and -0.004 keep their minus sign after rounding to
    // zero.
    const std::pair<double, const char*> cases[] = { { 0.0, "+0.00" }, { -0.0, "-0.00" }, { -0.004, "-0.00" },
        { 2.5, "+2.50" }, { -1.239, "-1.24" }, { 12.0, "+12.00" } };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ReportTexts::FormatSigned2(value), QString::fromLatin1(text)) << value;

    // A locale with a decimal comma must still give a dot; the check runs only when that locale
    // can be set.
    ScopedNumericLocale german("de_DE.UTF-8");
    if (german.Active()) {
        EXPECT_EQ(ReportTexts::FormatSigned2(-1.239), QStringLiteral("-1.24"));
    }
}

TEST(ReportTexts, RowPositionsAndFileNames)
{
    // Rows are 37 units apart from 20: 20 + 2 × 37 = 94 and 20 + 11 × 37 = 427.
    EXPECT_EQ(ReportTexts::RowY(2), 94);
    EXPECT_EQ(ReportTexts::RowY(11), 427);
    EXPECT_EQ(ReportTexts::FileNameOf(QStringLiteral("/a/b/c.avi")), QStringLiteral("c.avi"));
    EXPECT_EQ(ReportTexts::FileNameOf(QStringLiteral("c.avi")), QStringLiteral("c.avi"));
    // An empty path gives an empty name.
    EXPECT_EQ(ReportTexts::FileNameOf(QString()), QString());
}

} // namespace
