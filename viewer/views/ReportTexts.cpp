/*
 * Builds the report's text rows and the clock they show. MakeClock turns a sync time plus a media
 * offset into a local Clock through BreakDownMs. SummaryRows and FrameRows then combine the file
 * info, that clock and the frame position into rows, each a number paired with a text. Missing or
 * unloaded data falls back to the fixed unknown texts, and the numbers skip where a row is left
 * out.
 */
#include "views/ReportTexts.h"

#include "catalogue/RecordingKind.h"
#include "catalogue/TimeBase.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <ctime>

namespace ReportTexts
{

namespace
{

const QString kUnknownDate = QStringLiteral(u"날짜 : 알수 없음");
const QString kUnknownTime = QStringLiteral(u"시간 : 알수 없음");
const QString kNoAccel = QStringLiteral(u"<<< 가속 센서 정보가 없습니다. >>>");
const QString kNoGps = QStringLiteral(u"<<< GPS 정보가 없습니다. >>>");

QString DateText(const Clock& c)
{
    return QString::asprintf("%04d", c.year) + QStringLiteral(u"년 ") + QString::asprintf("%02d", c.month)
        + QStringLiteral(u"월 ") + QString::asprintf("%02d", c.day) + QStringLiteral(u"일");
}

QString TimeText(const Clock& c)
{
    return QStringLiteral(u"시간 : ") + QString::asprintf("%02d", c.hour) + QStringLiteral(u"시 ")
        + QString::asprintf("%02d", c.minute) + QStringLiteral(u"분 ")
        + QString::asprintf("%02d.%03d", c.second, c.millisecond) + QStringLiteral(u"초");
}

// The 32-bit value a "%d" of the frame number shows.
QString Int32Text(std::int64_t value)
{
    // The value wraps modulo 2^32 and is read as signed: 4294967295 shows -1, and 2^32 + 5 shows
    // 5.
    return QString::number(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

} // namespace

QString KindText(int kind)
{
    return RecordingKind::GetText(kind);
}

QString WeekdayText(int weekday)
{
    static const char16_t* const kNames[]
        = { u"일요일", u"월요일", u"화요일", u"수요일", u"목요일", u"금요일", u"토요일" };
    // An out-of-range weekday gives an empty name, so the date row then ends with the separating
    // space alone.
    if (weekday < 0 || weekday > 6)
        return {};
    return QString::fromUtf16(kNames[weekday]);
}

std::optional<Clock> BreakDownMs(std::int64_t clockMs)
{
    // Division truncates toward zero, so a negative instant such as -1500 ms gives seconds -1 and
    // millisecond -500.
    const std::int64_t seconds = clockMs / 1000;
    const auto t = static_cast<std::time_t>(seconds);
    // Rejects instants whose seconds do not fit in time_t on this platform.
    if (static_cast<std::int64_t>(t) != seconds)
        return std::nullopt;
    std::tm tm {};
    // The fields come from the local time zone; a failing localtime_r leaves the time unknown.
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    Clock c;
    c.year = tm.tm_year + 1900;
    c.month = tm.tm_mon + 1;
    c.day = tm.tm_mday;
    c.hour = tm.tm_hour;
    c.minute = tm.tm_min;
    c.second = tm.tm_sec;
    c.millisecond = static_cast<int>(clockMs - seconds * 1000);
    c.weekday = tm.tm_wday;
    return c;
}

std::optional<Clock> MakeClock(const SYSTEMTIME& syncTime, std::int64_t mediaTime)
{
    std::int64_t syncMs = 0;
    try {
        syncMs = TimeBase::GetInstantMs(syncTime);
    } catch (const platform::Exception&) {
        // A sync time that is no calendar time: the report says the time is unknown.
        return std::nullopt;
    }
    // mediaTime / 10000 is added as milliseconds: 25,000,000 adds 2500 ms. Exceptions other than
    // platform::Exception propagate out of this function.
    return BreakDownMs(syncMs + mediaTime / 10000);
}

QString FileNameOf(const QString& path)
{
    // Only '/' splits the path; with no '/' at all, lastIndexOf gives -1 and the whole path comes
    // back.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::vector<Row> SummaryRows(const tagDATAFILEINFO& info, const std::optional<Clock>& clock,
    const QString& mediaPath, const QString& dataPath)
{
    std::vector<Row> rows;
    // Any loaded value other than 1 counts as not loaded, even when a clock was computed.
    if (info.loaded == 1 && clock) {
        rows.push_back({ 2, QStringLiteral(u"날짜 : ") + DateText(*clock) });
        rows.push_back({ 3, TimeText(*clock) });
    } else {
        rows.push_back({ 2, kUnknownDate });
        rows.push_back({ 3, kUnknownTime });
    }
    rows.push_back({ 4, QStringLiteral(u"재생 파일 : ") + FileNameOf(mediaPath) });
    rows.push_back({ 5, QStringLiteral(u"데이터 파일 : ") + FileNameOf(dataPath) });
    rows.push_back({ 6, QStringLiteral(u"녹화 방식 : ") + KindText(info.kind) });
    return rows;
}

std::vector<Row> FrameRows(
    const tagDATAFILEINFO& info, const std::optional<Clock>& clock, const FramePosition& position)
{
    std::vector<Row> rows;
    const QString frameText = position.frame ? Int32Text(*position.frame) : QStringLiteral(u"알수 없음");
    // An unloaded file gets the unknown date and time, the frame row with a bare '/' separator,
    // and both no-data rows. The clock is ignored here.
    if (info.loaded != 1) {
        rows.push_back({ 2, kUnknownDate });
        rows.push_back({ 3, kUnknownTime });
        rows.push_back({ 4,
            QStringLiteral(u"프레임 번호 : ") + frameText + QLatin1Char('/')
                + Int32Text(position.frameCount) });
        rows.push_back({ 5, kNoAccel });
        rows.push_back({ 7, kNoGps });
        return rows;
    }

    if (clock) {
        rows.push_back({ 2,
            QStringLiteral(u"날짜 : ") + DateText(*clock) + QLatin1Char(' ') + WeekdayText(clock->weekday) });
        rows.push_back({ 3, TimeText(*clock) });
    } else {
        rows.push_back({ 2, kUnknownDate });
        rows.push_back({ 3, kUnknownTime });
    }
    rows.push_back({ 4,
        QStringLiteral(u"프레임 번호 : ") + frameText + QStringLiteral("  /  ")
            + Int32Text(position.frameCount) });

    // A sample is shown only when there is a frame and its index lies inside samples; a negative
    // index means no sample. The GPS fix below follows the same rule.
    const bool haveSample = position.frame && position.sampleIndex >= 0
        && static_cast<std::size_t>(position.sampleIndex) < info.samples.size();
    if (haveSample) {
        const tagACCELINFO& s = info.samples[static_cast<std::size_t>(position.sampleIndex)];
        rows.push_back({ 5, QStringLiteral(u"<<< 가속 센서 정보 >>>") });
        rows.push_back({ 6,
            QStringLiteral(u"가속 센서 : X = ") + FormatSigned2(s.x) + QStringLiteral(", Y = ")
                + FormatSigned2(s.y) + QStringLiteral(", Z = ") + FormatSigned2(s.z) });
    } else {
        rows.push_back({ 5, kNoAccel });
    }

    const bool haveFix = position.frame && position.fixIndex >= 0
        && static_cast<std::size_t>(position.fixIndex) < info.fixes.size();
    if (haveFix) {
        const tagGPSINFO& fix = info.fixes[static_cast<std::size_t>(position.fixIndex)];
        rows.push_back({ 7, QStringLiteral(u"<<< GPS 정보 >>>") });
        rows.push_back({ 8, QStringLiteral(u"GPS 좌표(위도) : ") + fix.latitudeText });
        rows.push_back({ 9, QStringLiteral(u"GPS 좌표(경도) : ") + fix.longitudeText });
        rows.push_back({ 10, QStringLiteral(u"GPS 속도 : ") + fix.speedText });
        rows.push_back({ 11,
            QStringLiteral(u"GPS 방향 : ") + fix.headingText + QLatin1Char('(')
                + platform::FormatFixedQ(fix.course, 2) + QStringLiteral(u"°)") });
    } else {
        rows.push_back({ 7, kNoGps });
    }
    return rows;
}

QString FormatSigned2(double value)
{
    const QString text = platform::FormatFixedQ(value, 2);
    // FormatFixedQ's text gets a leading '+' unless it already starts with '-', so zero and
    // positive values also carry a sign.
    return text.startsWith(QLatin1Char('-')) ? text : QLatin1Char('+') + text;
}

} // namespace ReportTexts
