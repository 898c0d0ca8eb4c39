#pragma once
// The texts of the printed report: the recording kind and weekday names, the clock of a view
// (the data file's sync time plus the player's media time, in local time), and the text rows of
// the summary block and of a frame page's information box. No drawing here: the rows are
// numbered and the print view places row k at y = 37 x k + 20 of its block.

#include "catalogue/DataFileInfo.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ReportTexts
{

// "상시", "이벤트", ... for the kind codes 0 to 6; "알수없음" for any other.
QString KindText(int kind);
// "일요일" for 0 (Sunday) to "토요일" for 6; empty for anything else.
QString WeekdayText(int weekday);

// The wall clock of a view broken down in local time.
struct Clock {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 0; // 0 = Sunday
};

// The clock of a view showing media time `mediaTime` (100-ns units) of a recording whose frame 0
// was taken at `syncTime`: sync instant (ms) + media time / 10000, then that second in local
// time. Nothing when the sync time is no calendar time or the result cannot be broken down.
std::optional<Clock> MakeClock(const SYSTEMTIME& syncTime, std::int64_t mediaTime);
// The same from a clock in milliseconds since 1970.
std::optional<Clock> BreakDownMs(std::int64_t clockMs);

struct Row {
    int row;
    QString text;
    friend bool operator==(const Row&, const Row&) = default;
};

// The y of row k inside a block (title 32 high, 5 between rows).
constexpr int RowY(int row)
{
    return 37 * row + 20;
}

// The text after the last path separator.
QString FileNameOf(const QString& path);

// Rows 2 to 6 of the summary block. clock is that of the first printed view; without it (no
// usable sync time, no media time) the date and time rows say "알수 없음" as for a recording
// without data.
std::vector<Row> SummaryRows(const tagDATAFILEINFO& info, const std::optional<Clock>& clock,
    const QString& mediaPath, const QString& dataPath);

// What a frame page knows of its view's position.
struct FramePosition {
    std::optional<std::int64_t> frame; // the player's current frame, when it could tell
    std::int64_t frameCount = 0;
    // Indices the frame-to-sample and frame-to-fix tables give for the frame, -1 for none; an
    // index outside the record's samples or fixes counts as none.
    int sampleIndex = -1;
    int fixIndex = -1;
};

// Rows of a frame page's information box (rows 2 to 11, some left out).
std::vector<Row> FrameRows(
    const tagDATAFILEINFO& info, const std::optional<Clock>& clock, const FramePosition& position);

// printf("%+1.2f") in the C locale, whatever the process's numeric locale.
QString FormatSigned2(double value);

} // namespace ReportTexts
