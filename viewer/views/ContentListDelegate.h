#pragma once
// Draws one cell of the recordings list: the row's colour, the selection over it, then the
// thumbnail or the text centred in black.

#include <QStyledItemDelegate>

class ContentListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
