#include "views/ReportFonts.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>

namespace ReportFonts
{

namespace
{

// A Korean-capable font whose line (ascent + descent) is at most cellHeight pixels, as a font
// asked for by its cell height.
QFont CellFont(int cellHeight)
{
    QFont font(QStringLiteral("NanumGothicCoding"));
    font.setPixelSize(cellHeight);
    const int height = QFontMetrics(font).height();
    if (height > cellHeight)
        font.setPixelSize(std::max(1, cellHeight * cellHeight / height));
    return font;
}

// The font whose space glyph stands for the blanks: one whose space maps to U+0020 alone.
QRawFont SpaceFont(qreal pixelSize)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    return QRawFont::fromFont(font);
}

} // namespace

const QFont& Title()
{
    static const QFont font = CellFont(32);
    return font;
}

const QFont& Row()
{
    static const QFont font = CellFont(16);
    return font;
}

void DrawText(QPainter& dc, const QRectF& rect, Qt::Alignment alignment, const QString& text)
{
    // Laid out as drawText lays out one line without wrapping.
    QTextLayout layout(text, dc.font(), dc.device());
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(rect.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    qreal x = rect.x();
    if (alignment & Qt::AlignHCenter)
        x += (rect.width() - line.horizontalAdvance()) / 2;
    const QPointF origin(x, rect.y());

    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> space = font.glyphIndexesForString(QStringLiteral(" "));
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<quint32> shown;
        QList<QPointF> shownAt;
        QList<QPointF> blanksAt;
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            if (!space.isEmpty() && glyphs[i] == space.first()) {
                blanksAt << positions[i];
            } else {
                shown << glyphs[i];
                shownAt << positions[i];
            }
        }
        if (!shown.isEmpty()) {
            QGlyphRun visible = run;
            visible.setGlyphIndexes(shown);
            visible.setPositions(shownAt);
            dc.drawGlyphRun(origin, visible);
        }
        if (blanksAt.isEmpty())
            continue;
        const QRawFont blankFont = SpaceFont(font.pixelSize());
        const QList<quint32> blank = blankFont.glyphIndexesForString(QStringLiteral(" "));
        if (blank.isEmpty())
            continue;
        QGlyphRun blanks;
        blanks.setRawFont(blankFont);
        blanks.setGlyphIndexes(QList<quint32>(blanksAt.size(), blank.first()));
        blanks.setPositions(blanksAt);
        dc.drawGlyphRun(origin, blanks);
    }
}

} // namespace ReportFonts
