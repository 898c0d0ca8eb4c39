#pragma once
// Static splitter: a fixed grid of panes, each pane being the child window that carries the
// pane's id (IdFromRowCol: AFX_IDW_PANE_FIRST + 16 x row + column). Rows and columns have an
// ideal and a minimum size; RecalcLayout places the panes inside the splitter less its border on
// every side: each row (likewise each column) but the last gets its ideal size while there is
// room (0 when the ideal size is below the minimum, what is left when it does not fit), a gap
// follows every row but the last, and the last row takes what remains, down to 0. The bars in
// the gaps can be dragged to change the ideal sizes.

#include "platform/CreateContext.h"
#include "platform/WindowMessages.h"

#include <QWidget>

#include <vector>

namespace platform
{

class SplitterWnd : public QWidget
{
    Q_OBJECT
public:
    struct RowColInfo {
        int idealSize = 0;
        int minSize = 0;
        int curSize = 0;
        int pos = 0; // offset inside the splitter
    };

    explicit SplitterWnd(QWidget* parent = nullptr);
    ~SplitterWnd() override;

    // Makes this a rows x columns static splitter, child of parent (of its client area when
    // parent is a platform::Window), carrying control id id.
    BOOL CreateStatic(QWidget* parent, int rows, int columns, DWORD style = WS_CHILD | WS_VISIBLE,
        UINT id = AFX_IDW_PANE_FIRST);
    // Creates the view of pane (row, column); the initial size becomes the column's ideal width
    // and the row's ideal height. FALSE when the pane already has a view or creation fails.
    virtual BOOL CreateView(
        int row, int column, const ViewFactory& view, QSize initialSize, CreateContext* context);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    void SetRowInfo(int row, int ideal, int min);
    void SetColumnInfo(int column, int ideal, int min);
    void GetRowInfo(int row, int& cur, int& min) const;
    void GetColumnInfo(int column, int& cur, int& min) const;
    const RowColInfo& RowInfo(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    const RowColInfo& ColumnInfo(int column) const { return m_columns.at(static_cast<size_t>(column)); }

    virtual void RecalcLayout();
    int IdFromRowCol(int row, int column) const;
    QWidget* GetPane(int row, int column) const;

    // The sizing rule on its own: sizes and positions of the rows (or columns) of infos inside
    // an extent, starting at offset start.
    static void LayoutRowCol(std::vector<RowColInfo>& infos, int extent, int gap, int start);

protected:
    // Mouse handling of the bars; overridable so that a splitter can lock them.
    virtual void OnLButtonDown(QMouseEvent* event);
    virtual void OnMouseMove(QMouseEvent* event);
    virtual void OnLButtonUp(QMouseEvent* event);
    // Chooses the cursor for a point; FALSE when nothing was chosen.
    virtual BOOL OnSetCursor(QPoint pos);
    virtual void OnEraseBkgnd(QPainter& painter);

    // Which bar lies under a point: a column bar (between column i and i + 1) or a row bar.
    struct BarHit {
        bool column = false;
        int index = -1;
    };
    BarHit HitTestBar(QPoint pos) const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    int m_cxSplitterGap = 6;
    int m_cySplitterGap = 6;
    int m_cxBorder = 2;
    int m_cyBorder = 2;

private:
    std::vector<RowColInfo> m_rows;
    std::vector<RowColInfo> m_columns;
    BarHit m_tracking;
};

} // namespace platform
