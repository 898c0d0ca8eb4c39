#include "views/ReportFonts.h"

#include <QFontMetrics>
#include <QPainter>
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

// The font whose space glyph stands for the blanks of a text in font: one whose space maps to
// U+0020 alone.
QFont BlankFont(const QFont& font)
{
    QFont blank(QStringLiteral("Liberation Sans"));
    if (font.pixelSize() > 0)
        blank.setPixelSize(font.pixelSize());
    else
        blank.setPointSizeF(font.pointSizeF());
    return blank;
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
    qreal left = rect.x();
    if (alignment & Qt::AlignHCenter)
        left += (rect.width() - line.horizontalAdvance()) / 2;
    const qreal baseline = rect.y() + line.ascent();

    // The words in the painter's font and each blank in the blank's font, in the text's order and
    // each where the whole line puts it.
    const QFont textFont = dc.font();
    const QFont blankFont = BlankFont(textFont);
    qsizetype start = 0;
    while (start < text.size()) {
        const bool blank = text.at(start) == QLatin1Char(' ');
        qsizetype end = start + 1;
        while (!blank && end < text.size() && text.at(end) != QLatin1Char(' '))
            ++end;
        dc.setFont(blank ? blankFont : textFont);
        dc.drawText(QPointF(left + line.cursorToX(int(start)), baseline), text.mid(start, end - start));
        start = end;
    }
    dc.setFont(textFont);
}

} // namespace ReportFonts
