/*
 * Holds the recordings list's rows in a vector and serves them to a table view by role. SetRows
 * and Clear reset the whole model, so attached views drop their indexes and selection.
 * SetThumbnail and SetCurrentRow instead signal only the cells they change. The current row is
 * kept apart from the rows and survives a reset. Every cell of a row shares the same tooltip,
 * background, foreground and alignment, while text and picture depend on the column.
 */
#include "views/ContentListModel.h"

ContentListModel::ContentListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// m_currentRow is left as it is; the caller sets it again after a refill.
void ContentListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ContentListModel::SetRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// An index outside the rows is ignored, so after Clear every late thumbnail is dropped. Only the
// image cell's DecorationRole is signalled, so only that cell repaints.
void ContentListModel::SetThumbnail(int row, const QPixmap& thumbnail)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[static_cast<std::size_t>(row)].thumbnail = thumbnail;
    const QModelIndex cell = index(row, ColumnImage);
    Q_EMIT dataChanged(cell, cell, { Qt::DecorationRole });
}

const ContentListModel::Row* ContentListModel::RowAt(int row) const
{
    return row >= 0 && row < rowCount() ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

// Both the old and the new row repaint their background across all three columns. Either may be -1
// or out of range and is then skipped: moving from 2 to 5 signals rows 2 and 5, and moving from -1
// to 0 signals row 0 only.
void ContentListModel::SetCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    const int old = m_currentRow;
    m_currentRow = row;
    for (const int changed : { old, row }) {
        if (changed >= 0 && changed < rowCount())
            Q_EMIT dataChanged(index(changed, 0), index(changed, ColumnCount - 1), { Qt::BackgroundRole });
    }
}

// For current row 5, row 5 is yellow, row 4 (even) is the first blue and row 3 (odd) is the
// second.
QColor ContentListModel::RowColour(int row, int currentRow)
{
    if (row == currentRow)
        return QColor(255, 255, 0);
    return row % 2 == 0 ? QColor(192, 224, 240) : QColor(224, 244, 244);
}

// A valid parent gets no children, which keeps the model a flat table.
int ContentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ContentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// A row index outside the vector yields an empty variant for every role.
QVariant ContentListModel::data(const QModelIndex& index, int role) const
{
    const Row* row = RowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == ColumnKind)
            return row->kind;
        if (index.column() == ColumnContents)
            return row->contents;
        return {};
    case Qt::DecorationRole:
        if (index.column() == ColumnImage && !row->thumbnail.isNull())
            return row->thumbnail;
        return {};
    case Qt::ToolTipRole:
        return row->mediaPath;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::BackgroundRole:
        return RowColour(index.row(), m_currentRow);
    case Qt::ForegroundRole:
        return QColor(0, 0, 0);
    default:
        return {};
    }
}

QVariant ContentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColumnImage:
        return QStringLiteral("IMG");
    case ColumnKind:
        return QStringLiteral(u"녹화형식");
    case ColumnContents:
        return QStringLiteral("Contents List");
    default:
        return {};
    }
}

// Cells can be selected but never edited.
Qt::ItemFlags ContentListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
