#pragma once
// The rows of the recordings list as the list shows them: a thumbnail, the kind text and the
// start time (or file name), with the recording's media path as the tooltip. Row i always stands
// for recording i of the document; the texts are written when the list is filled.

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>

#include <vector>

class ContentListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColumnImage = 0, ColumnKind = 1, ColumnContents = 2, ColumnCount = 3 };

    struct Row {
        QString kind;
        QString contents;
        QString mediaPath;
        QPixmap thumbnail; // null until the thumbnail arrives
    };

    explicit ContentListModel(QObject* parent = nullptr);

    // Every row removed.
    void Clear();
    void SetRows(std::vector<Row> rows);
    void SetThumbnail(int row, const QPixmap& thumbnail);
    const Row* RowAt(int row) const;
    // The row drawn as the current recording (-1: none).
    void SetCurrentRow(int row);
    int CurrentRow() const { return m_currentRow; }

    // Background of a row: the current recording's, else by even or odd index.
    static QColor RowColour(int row, int currentRow);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Row> m_rows;
    int m_currentRow = -1;
};
