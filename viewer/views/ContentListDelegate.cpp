#include "views/ContentListDelegate.h"

#include <QPainter>
#include <QPixmap>

void ContentListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
    if (option.state & QStyle::State_Selected) {
        // The selection tints the row instead of hiding its colour, so the current recording
        // stays recognisable while selected.
        QColor tint = option.palette.color(QPalette::Active, QPalette::Highlight);
        tint.setAlpha(110);
        painter->fillRect(option.rect, tint);
    }
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QPixmap>()) {
        const QPixmap pixmap = decoration.value<QPixmap>();
        QRect target(QPoint(0, 0), pixmap.size());
        target.moveCenter(option.rect.center());
        painter->drawPixmap(target, pixmap);
    } else {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            painter->setFont(option.font);
            painter->setPen(QColor(0, 0, 0));
            const QRect area = option.rect.adjusted(2, 0, -2, 0);
            // Plain text: names from the card are never read as markup.
            painter->drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        }
    }
    painter->restore();
}
