/*
 * Builds and paints the G-sensor graph. ComputeCurves turns timed samples into per-axis polylines
 * and their extremes, and ComposePanel turns the caller's lookups for the current position into
 * texts. The Draw functions paint all of this with any QPainter. Each Draw call paints over what
 * is already there, so the panel and marker go on top of the background and curves. The fonts,
 * gradient strip and black pen are built once on first use and then shared by every call. Each
 * Draw function saves and restores the painter's state around its changes.
 */
#include "views/GraphPainter.h"

#include "platform/NumberFormat.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <limits>

namespace graph
{

namespace
{

// Two pixel sizes with their ascents, kept together so that texts can be placed by the top of
// their cell.
struct GraphFonts {
    QFont panel;
    QFont scale;
    int panelAscent = 0;
    int scaleAscent = 0;
};

QFont MakeFont(int pixelHeight)
{
    QFont font(QStringLiteral("NanumGothicCoding"));
    font.setPixelSize(pixelHeight);
    return font;
}

const GraphFonts& Fonts()
{
    // Built on the first call only; every later call returns the same fonts and metrics.
    static const GraphFonts fonts = [] {
        GraphFonts f;
        f.panel = MakeFont(12);
        f.scale = MakeFont(10);
        f.panelAscent = QFontMetrics(f.panel).ascent();
        f.scaleAscent = QFontMetrics(f.scale).ascent();
        return f;
    }();
    return fonts;
}

// The background picture: a narrow vertical grey gradient, stretched over the whole client area.
const QImage& GradientStrip()
{
    static const QImage strip = [] {
        constexpr int kHeight = 172;
        QImage image(1, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y) {
            // The grey falls from 252 at the top row to 252 - 44 = 208 at row 171. Row 85 gets 252
            // - 3740 / 171 = 231.
            const int grey = 252 - 44 * y / (kHeight - 1);
            image.setPixel(0, y, qRgb(grey, grey, grey));
        }
        return image;
    }();
    return strip;
}

// Texts are placed by the top of their cell, as the layout's coordinates give them.
void DrawTextAt(QPainter& p, int x, int top, int ascent, const QString& text)
{
    // drawText takes a baseline, so adding the ascent turns the cell's top into that baseline.
    p.drawText(x, top + ascent, text);
}

const QPen& DefaultPen()
{
    static const QPen pen(Qt::black, 1);
    return pen;
}

} // namespace

AxisCurves ComputeCurves(const GraphGeometry& g, unsigned zoom, std::int64_t syncMs, std::int64_t durationMs,
    const std::vector<tagACCELINFO>& samples, const std::vector<SampleTime>& times)
{
    AxisCurves curves;
    // The early return keeps the reset extremes (maximum -2, minimum 2), and the panel's extremes
    // are drawn from those values.
    if (!g.HasPlot() || durationMs <= 0)
        return curves;
    for (auto& axis : curves.points)
        axis.reserve(static_cast<int>(times.size()));
    for (const SampleTime& t : times) {
        // Samples outside the recording's range are skipped entirely: they are not counted,
        // plotted, or included in the extremes.
        const std::optional<int> x = SampleX(g, t.ms - syncMs, durationMs);
        if (!x)
            continue;
        ++curves.plotted;
        // The index comes from the caller's times and has to lie within samples; it is not checked
        // here.
        const tagACCELINFO& s = samples[static_cast<std::size_t>(t.index)];
        const std::array<float, 3> v { s.x, s.y, s.z };
        for (int a = 0; a < 3; ++a) {
            // A NaN value only drops its point, because it fails both comparisons below and so
            // leaves the extremes alone. A pinned y still adds a point, while the extremes keep
            // the raw value.
            if (const std::optional<int> y = SampleY(g, v[a], zoom))
                curves.points[a].append(QPoint(*x, *y));
            if (v[a] > curves.maxima[a])
                curves.maxima[a] = v[a];
            if (v[a] < curves.minima[a])
                curves.minima[a] = v[a];
        }
    }
    return curves;
}

QString FormatHeading(const QString& compass, double course)
{
    // Compass name, then the course to two decimals with a degree sign, in parentheses.
    return compass + QLatin1Char('(') + platform::FormatFixedQ(course, 2) + QChar(0x00B0) + QLatin1Char(')');
}

QString FormatClock(std::int64_t ms)
{
    // Whole seconds rounded down, so that a time before 1970 still shows 0..999 milliseconds.
    std::int64_t seconds = ms / 1000;
    std::int64_t millis = ms - seconds * 1000;
    // For -1500 ms, division gives -1 s and -500 ms, which is corrected to -2 s and 500 ms.
    if (millis < 0) {
        --seconds;
        millis += 1000;
    }
    // Only the local time of day is used; the date is dropped.
    const QTime clock = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).time();
    return QString::asprintf(
        "%02d:%02d:%02d.%03d", clock.hour(), clock.minute(), clock.second(), static_cast<int>(millis));
}

std::int64_t PositionMediaTime(std::int64_t mediaTime, std::int64_t position, std::int64_t frameTime)
{
    // Without a positive frame time, or when position * frameTime would overflow, the picture's
    // time is used unchanged.
    if (frameTime <= 0 || position < 0 || position >= std::numeric_limits<std::int64_t>::max() / frameTime)
        return mediaTime;
    const std::int64_t start = position * frameTime;
    // At frameTime 333333, position 3 starts at 999999. A media time of 1200000 lies inside that
    // frame and is kept, while 2000000 falls back to 999999.
    return mediaTime >= start && mediaTime - start < frameTime ? mediaTime : start;
}

PanelTexts ComposePanel(const PanelInput& in)
{
    PanelTexts texts;
    if (in.sample) {
        texts.values = { FormatSignedValue(in.sample->x), FormatSignedValue(in.sample->y),
            FormatSignedValue(in.sample->z) };
    }
    if (in.showFrame) {
        texts.frame = QString::number(static_cast<std::int32_t>(in.position)) + QLatin1Char('/')
            + QString::number(static_cast<std::int32_t>(in.frameCount));
    }
    if (in.record && in.record->loaded) {
        // The index is checked against this record's fixes; one out of range leaves the speed and
        // heading blank.
        if (in.fixIndex >= 0 && static_cast<std::size_t>(in.fixIndex) < in.record->fixes.size()) {
            const tagGPSINFO& fix = in.record->fixes[static_cast<std::size_t>(in.fixIndex)];
            texts.speed = fix.speedText;
            texts.heading = FormatHeading(fix.headingText, fix.course);
        }
        if (in.syncMs && in.mediaTime)
            texts.time = FormatClock(
                *in.syncMs + PositionMediaTime(*in.mediaTime, in.position, in.frameTime) / 10000);
    }
    return texts;
}

void DrawBackground(QPainter& p, const GraphGeometry& g, unsigned zoom)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The 1-pixel-wide strip is stretched over the whole client area; smooth scaling is turned off
    // for this.
    p.drawImage(QRect(0, 0, g.width, g.height), GradientStrip());

    const QPen& axisPen = DefaultPen();
    const QPen gridPen(kGridColour, 1, Qt::DotLine);
    const int left = kPlotLeft;
    const int right = kPlotLeft + g.W;
    const int top = kPlotTop;
    const int bottom = kPlotTop + g.H;

    p.setPen(axisPen);
    p.drawLine(left, g.y0, right, g.y0);
    p.drawLine(left, top, left, bottom);

    for (int i = 1; i <= kGridColumns; ++i) {
        const int x = g.GridX(i);
        // Each column switches pens: a dotted grid line over the plot's full height, then a solid
        // 6-pixel tick across the zero line.
        p.setPen(gridPen);
        p.drawLine(x, top, x, bottom);
        p.setPen(axisPen);
        p.drawLine(x, g.y0 + 3, x, g.y0 - 3);
    }
    for (int j = 1; j <= kGridRowsPerHalf; ++j) {
        const int d = g.GridDy(j);
        p.setPen(gridPen);
        p.drawLine(left, g.y0 - d, right, g.y0 - d);
        p.drawLine(left, g.y0 + d, right, g.y0 + d);
        p.setPen(axisPen);
        // These ticks run from 177 to 183, across the left axis at kPlotLeft.
        p.drawLine(177, g.y0 - d, 183, g.y0 - d);
        p.drawLine(177, g.y0 + d, 183, g.y0 + d);
    }

    const GraphFonts& fonts = Fonts();
    p.setFont(fonts.panel);
    static const std::array<QString, 3> heads { QStringLiteral("X"), QStringLiteral("Y"),
        QStringLiteral("Z") };
    for (int a = 0; a < 3; ++a) {
        p.setPen(kAxisColours[a]);
        DrawTextAt(p, 72 + 32 * a, 20, fonts.panelAscent, heads[a]);
    }
    static const std::array<QString, 7> labels { QStringLiteral("현재 :"), QStringLiteral("최대 :"),
        QStringLiteral("최소 :"), QStringLiteral("속도 :"), QStringLiteral("방향 :"),
        QStringLiteral("시간 :"), QStringLiteral("프레임:") };
    p.setPen(axisPen);
    // The label rows fall at 38, 56, 74, 92, 110, 128 and 146. DrawCurves and DrawPanel write
    // their values on these same rows, so the label order has to match them.
    for (int k = 1; k <= 7; ++k)
        DrawTextAt(p, 12, 20 + kPanelRowStep * k, fonts.panelAscent, labels[static_cast<std::size_t>(k - 1)]);

    p.setFont(fonts.scale);
    DrawTextAt(p, 165, g.y0 - 5, fonts.scaleAscent, QStringLiteral("0"));
    for (int k = 1; k <= kGridRowsPerHalf; ++k) {
        DrawTextAt(p, 150, g.ScaleTextY(k, +1), fonts.scaleAscent, FormatScaleValue(k, zoom, false));
        DrawTextAt(p, 150, g.ScaleTextY(k, -1), fonts.scaleAscent, FormatScaleValue(k, zoom, true));
    }
    p.restore();
}

void DrawCurves(QPainter& p, const AxisCurves& curves, bool showExtremes)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const GraphFonts& fonts = Fonts();
    p.setFont(fonts.panel);
    for (int a = 0; a < 3; ++a) {
        p.setPen(QPen(kAxisColours[a], 1, Qt::SolidLine));
        const QPolygon& line = curves.points[a];
        // A polyline needs two points, so a single plotted sample is drawn as a point.
        if (line.size() >= 2)
            p.drawPolyline(line);
        else if (line.size() == 1)
            p.drawPoint(line.front());
    }
    if (showExtremes) {
        for (int a = 0; a < 3; ++a) {
            p.setPen(kAxisColours[a]);
            // The maxima go on row 56 and the minima on row 74, one 32-pixel column per axis.
            DrawTextAt(p, 50 + 32 * a, 56, fonts.panelAscent, FormatSignedValue(curves.maxima[a]));
            DrawTextAt(p, 50 + 32 * a, 74, fonts.panelAscent, FormatSignedValue(curves.minima[a]));
        }
    }
    p.restore();
}

void DrawPanel(QPainter& p, const PanelTexts& texts)
{
    p.save();
    const GraphFonts& fonts = Fonts();
    p.setFont(fonts.panel);
    for (int a = 0; a < 3; ++a) {
        // A missing sample leaves its value columns empty, so only the static picture shows there.
        if (texts.values[a].isEmpty())
            continue;
        p.setPen(kAxisColours[a]);
        DrawTextAt(p, 50 + 32 * a, 38, fonts.panelAscent, texts.values[a]);
    }
    p.setPen(DefaultPen());
    if (!texts.frame.isEmpty())
        DrawTextAt(p, 55, 146, fonts.panelAscent, texts.frame);
    if (!texts.speed.isEmpty())
        DrawTextAt(p, 50, 92, fonts.panelAscent, texts.speed);
    if (!texts.heading.isEmpty())
        DrawTextAt(p, 50, 110, fonts.panelAscent, texts.heading);
    if (!texts.time.isEmpty())
        DrawTextAt(p, 50, 128, fonts.panelAscent, texts.time);
    p.restore();
}

void DrawMarker(QPainter& p, const GraphGeometry& g, int x)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kMarkerColour, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    const int top = kPlotTop;
    const int bottom = kPlotTop + g.H;
    const QPoint outline[]
        = { { x - 4, top }, { x - 4, bottom }, { x + 4, bottom }, { x + 4, top }, { x - 4, top } };
    p.drawPolyline(outline, 5);
    p.restore();
}

void DrawMagnifier(QPainter& p, const QImage& source, int cx, int cy)
{
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect from(cx - 20, cy - 15, 40, 30);
    const QRect to(cx - 80, cy - 60, 160, 120);
    // The 40 x 30 source rectangle and the 160 x 120 target are both centred on (cx, cy). With
    // smooth scaling off, each source pixel becomes a 4 x 4 block.
    p.drawImage(to, source, from);
    p.setPen(QPen(kAxisColours[0], 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(to);
    p.restore();
}

} // namespace graph
