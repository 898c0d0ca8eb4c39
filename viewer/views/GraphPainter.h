#pragma once
// Drawing of the G-sensor graph onto any QPainter: the static picture (gradient, grid, scale,
// row labels, curves, maxima and minima) that the view keeps between rebuilds, and the texts and
// marker of the position that every paint adds. Nothing here knows the widget, so a snapshot
// for the printed report and a test can draw the same picture.

#include "catalogue/DataFileInfo.h"
#include "views/GraphGeometry.h"
#include "views/SampleTable.h"

#include <QColor>
#include <QPolygon>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QImage;
class QPainter;

namespace graph
{

// Axis colours (X, Y, Z) of curves and texts; the magnifier's frame uses the X colour.
inline const std::array<QColor, 3> kAxisColours { QColor(77, 77, 255), QColor(255, 127, 0),
    QColor(35, 142, 35) };
inline const QColor kGridColour(192, 192, 192);
inline const QColor kMarkerColour(255, 0, 0);
constexpr int kPanelRowStep = 18;
constexpr float kResetMaximum = -2.0f;
constexpr float kResetMinimum = 2.0f;

// The plotted curves of one recording and the extremes of what was plotted.
struct AxisCurves {
    std::array<QPolygon, 3> points; // X, Y, Z in sample order
    std::array<float, 3> maxima { kResetMaximum, kResetMaximum, kResetMaximum };
    std::array<float, 3> minima { kResetMinimum, kResetMinimum, kResetMinimum };
    int plotted = 0; // samples inside the recording's time range
};

// The curves of `samples` whose converted times are `times` (stored order; unconvertible ones
// left out): a sample is plotted when 0 <= t - syncMs <= durationMs. Without a plot or a
// duration nothing is plotted and the extremes keep their reset values.
AxisCurves ComputeCurves(const GraphGeometry& g, unsigned zoom, std::int64_t syncMs, std::int64_t durationMs,
    const std::vector<tagACCELINFO>& samples, const std::vector<SampleTime>& times);

// The texts of the position panel; an empty text is not drawn.
struct PanelTexts {
    std::array<QString, 3> values; // current X, Y, Z
    QString speed;
    QString heading;
    QString time;
    QString frame;
};

// What the panel is made from, already looked up by the caller.
struct PanelInput {
    const tagDATAFILEINFO* record = nullptr; // the current recording's record, null without one
    const tagACCELINFO* sample = nullptr; // the position's sample, null without one
    int fixIndex = -1; // the position's entry in the map's frame-to-fix table, -1 without one
    std::optional<std::int64_t> syncMs; // the record's sync time, when it converted
    std::optional<std::int64_t> mediaTime; // the shown picture's media time (100 ns), when read
    bool showFrame = false; // the frame row (a current recording, or always in a snapshot)
    std::int64_t position = 0;
    std::int64_t frameCount = 0;
    std::int64_t frameTime = 0; // 100 ns per frame
};
PanelTexts ComposePanel(const PanelInput& in);

// The media time (100 ns) whose clock the time row shows for position: the picture's own time
// while the picture on show is the position's frame (its time lies within that frame), else the
// start of the position's frame. A player that stands elsewhere (on the last picture it showed
// when fast play reached the end, or pane 0 of a grid held back from the end position) does not
// tell the position's time. Without a usable frame time the picture's time is taken as it is.
std::int64_t PositionMediaTime(std::int64_t mediaTime, std::int64_t position, std::int64_t frameTime);

// "동남동(123.00°)": the compass name and the course with two decimals.
QString FormatHeading(const QString& compass, double course);
// "hh:mm:ss.mmm" of a wall clock in milliseconds since 1970, in local time.
QString FormatClock(std::int64_t ms);

// The static picture: gradient over the whole area, axes, grid, scale and row labels.
void DrawBackground(QPainter& p, const GraphGeometry& g, unsigned zoom);
// The curves, and the texts of the maxima and minima when the recording has samples.
void DrawCurves(QPainter& p, const AxisCurves& curves, bool showExtremes);
void DrawPanel(QPainter& p, const PanelTexts& texts);
void DrawMarker(QPainter& p, const GraphGeometry& g, int x);
// Four times the 40 x 30 pixels of `source` around (cx, cy), centred there, with a dashed frame.
void DrawMagnifier(QPainter& p, const QImage& source, int cx, int cy);

} // namespace graph
