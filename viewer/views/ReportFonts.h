#pragma once
// The printed report's fonts and its one way of drawing a text.
//
// The report's Korean fonts (NanumGothicCoding, in place of 굴림체) map the control codes to the
// same glyph as the space, so a PDF's text would read that glyph as U+0001 and no phrase with a
// blank could be found in it ("QuorvelReport"). DrawText therefore draws the visible glyphs where
// the font lays them out and each space as the space of a font whose space is U+0020: the page
// looks exactly as before (a space shows nothing either way) and its text carries its blanks.

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace ReportFonts
{

// The block titles: a Korean-capable font whose line fits a 32-pixel cell.
const QFont& Title();
// The rows and the other texts: the same face in a 16-pixel cell.
const QFont& Row();

// Draws text in the painter's font on one line from the top of rect, left-aligned or, with
// Qt::AlignHCenter, centred in it, as QPainter::drawText would place it.
void DrawText(QPainter& dc, const QRectF& rect, Qt::Alignment alignment, const QString& text);

} // namespace ReportFonts
