/*
 * Implements the static splitter grid on a QWidget. CreateStatic sizes the row and column tables,
 * and CreateView adds one child per cell under the id IdFromRowCol gives. RecalcLayout runs on
 * every resize and drag, turns ideal sizes into positions and moves the panes. A press over a gap
 * starts tracking a bar, each move rewrites the ideal size of the row or column before it, and the
 * release applies the last position and ends tracking. Panes are found again only by id, so a
 * cell's pane is whichever child carries that id.
 */
#include "platform/SplitterWnd.h"

#include "platform/ControlId.h"
#include "platform/Window.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace platform
{

SplitterWnd::SplitterWnd(QWidget* parent)
    : QWidget(parent)
{
}

SplitterWnd::~SplitterWnd() = default;

BOOL SplitterWnd::CreateStatic(QWidget* parent, int rows, int columns, DWORD style, UINT id)
{
    // At most 16 rows and columns, since IdFromRowCol spaces rows 16 ids apart: a 17th column of
    // row r would take the id of row r + 1, column 0.
    if (!parent || rows < 1 || columns < 1 || rows > 16 || columns > 16)
        return FALSE;
    if (auto* window = qobject_cast<Window*>(parent))
        parent = window->Client();
    setParent(parent);
    SetDlgCtrlID(this, static_cast<int>(id));
    // Calling it again resets every size and position to 0.
    m_rows.assign(static_cast<size_t>(rows), RowColInfo {});
    m_columns.assign(static_cast<size_t>(columns), RowColInfo {});
    setMouseTracking(true);
    if (style & WS_VISIBLE)
        show();
    return TRUE;
}

BOOL SplitterWnd::CreateView(
    int row, int column, const ViewFactory& view, QSize initialSize, CreateContext* context)
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount() || !view)
        return FALSE;
    const int id = IdFromRowCol(row, column);
    // Each cell holds one view; an id already in use means the cell is filled.
    if (GetDlgItem(this, id))
        return FALSE;
    QWidget* widget = view(this, context);
    if (!widget)
        return FALSE;
    // The factory may have given the widget another parent, but the pane must be a direct child
    // for GetPane and RecalcLayout to find it.
    if (widget->parentWidget() != this)
        widget->setParent(this);
    SetDlgCtrlID(widget, id);
    // Sets the ideal size of the whole column and row, replacing what an earlier view in that
    // column or row set.
    m_columns[static_cast<size_t>(column)].idealSize = initialSize.width();
    m_rows[static_cast<size_t>(row)].idealSize = initialSize.height();
    widget->show();
    return TRUE;
}

void SplitterWnd::SetRowInfo(int row, int ideal, int min)
{
    // at() throws std::out_of_range for an index outside the grid.
    auto& info = m_rows.at(static_cast<size_t>(row));
    info.idealSize = ideal;
    info.minSize = min;
}

void SplitterWnd::SetColumnInfo(int column, int ideal, int min)
{
    auto& info = m_columns.at(static_cast<size_t>(column));
    info.idealSize = ideal;
    info.minSize = min;
}

void SplitterWnd::GetRowInfo(int row, int& cur, int& min) const
{
    cur = m_rows.at(static_cast<size_t>(row)).curSize;
    min = m_rows.at(static_cast<size_t>(row)).minSize;
}

void SplitterWnd::GetColumnInfo(int column, int& cur, int& min) const
{
    cur = m_columns.at(static_cast<size_t>(column)).curSize;
    min = m_columns.at(static_cast<size_t>(column)).minSize;
}

int SplitterWnd::IdFromRowCol(int row, int column) const
{
    return AFX_IDW_PANE_FIRST + row * 16 + column;
}

QWidget* SplitterWnd::GetPane(int row, int column) const
{
    return GetDlgItem(this, IdFromRowCol(row, column));
}

void SplitterWnd::LayoutRowCol(std::vector<RowColInfo>& infos, int extent, int gap, int start)
{
    // Example: extent 100, gap 6, start 2, three entries with ideals 30 and 50: the first gets 30
    // at 2, the second 50 at 38, and the last the remaining 8 at 94. A negative extent counts as
    // 0.
    int remaining = std::max(extent, 0);
    int pos = start;
    for (size_t i = 0; i < infos.size(); ++i) {
        const bool last = i + 1 == infos.size();
        // The last entry asks for everything, so it absorbs whatever remains.
        int want = INT_MAX;
        if (!last)
            want = infos[i].idealSize < infos[i].minSize ? 0 : std::max(infos[i].idealSize, 0);
        const int cur = std::min(want, remaining);
        infos[i].curSize = cur;
        infos[i].pos = pos;
        remaining -= cur;
        pos += cur;
        if (!last) {
            // A gap shrinks too when room runs out, so no position passes the extent.
            const int g = std::min(gap, remaining);
            remaining -= g;
            pos += g;
        }
    }
}

void SplitterWnd::RecalcLayout()
{
    // Nothing to lay out before CreateStatic has run.
    if (m_rows.empty() || m_columns.empty())
        return;
    LayoutRowCol(m_columns, width() - 2 * m_cxBorder, m_cxSplitterGap, m_cxBorder);
    LayoutRowCol(m_rows, height() - 2 * m_cyBorder, m_cySplitterGap, m_cyBorder);
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            if (QWidget* pane = GetPane(r, c)) {
                const auto& col = m_columns[static_cast<size_t>(c)];
                const auto& row = m_rows[static_cast<size_t>(r)];
                pane->setGeometry(col.pos, row.pos, col.curSize, row.curSize);
            }
        }
    }
    // Repaints the background that shows in the gaps and the border.
    update();
}

SplitterWnd::BarHit SplitterWnd::HitTestBar(QPoint pos) const
{
    // Columns are tested first, so where a column bar crosses a row bar the column bar wins; a bar
    // spans from the end of entry i to the start of entry i + 1.
    for (size_t i = 0; i + 1 < m_columns.size(); ++i) {
        const int left = m_columns[i].pos + m_columns[i].curSize;
        if (pos.x() >= left && pos.x() < m_columns[i + 1].pos)
            return { true, static_cast<int>(i) };
    }
    for (size_t i = 0; i + 1 < m_rows.size(); ++i) {
        const int top = m_rows[i].pos + m_rows[i].curSize;
        if (pos.y() >= top && pos.y() < m_rows[i + 1].pos)
            return { false, static_cast<int>(i) };
    }
    return {};
}

void SplitterWnd::OnLButtonDown(QMouseEvent* event)
{
    // Only the left button starts a drag; any other button clears the tracking.
    m_tracking = event->button() == Qt::LeftButton ? HitTestBar(event->position().toPoint()) : BarHit {};
}

void SplitterWnd::OnMouseMove(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Without a drag, motion (mouse tracking is on since CreateStatic) only updates the cursor.
    if (m_tracking.index < 0) {
        OnSetCursor(p);
        return;
    }
    // The bar follows the pointer: the pane before it gets the new ideal size.
    if (m_tracking.column) {
        auto& info = m_columns[static_cast<size_t>(m_tracking.index)];
        // Example: with a column at pos 2 and the pointer at x 150, the ideal becomes 148; below
        // the minimum, the layout collapses that column to 0.
        info.idealSize = std::max(0, p.x() - info.pos);
    } else {
        auto& info = m_rows[static_cast<size_t>(m_tracking.index)];
        info.idealSize = std::max(0, p.y() - info.pos);
    }
    RecalcLayout();
}

void SplitterWnd::OnLButtonUp(QMouseEvent* event)
{
    if (m_tracking.index >= 0) {
        // The release position is applied like a last move before tracking ends.
        OnMouseMove(event);
        m_tracking = {};
    }
}

BOOL SplitterWnd::OnSetCursor(QPoint pos)
{
    const BarHit hit = HitTestBar(pos);
    if (hit.index < 0) {
        unsetCursor();
        return FALSE;
    }
    setCursor(hit.column ? Qt::SplitHCursor : Qt::SplitVCursor);
    return TRUE;
}

void SplitterWnd::OnEraseBkgnd(QPainter& painter)
{
    // The panes cover their cells, so this fill shows only in the gaps and the border.
    painter.fillRect(rect(), QColor(0xD6, 0xDD, 0xE6));
}

void SplitterWnd::mousePressEvent(QMouseEvent* event)
{
    OnLButtonDown(event);
}

void SplitterWnd::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event);
}

void SplitterWnd::mouseReleaseEvent(QMouseEvent* event)
{
    OnLButtonUp(event);
}

void SplitterWnd::resizeEvent(QResizeEvent* event)
{
    // Base handling runs first, then the panes follow the new size.
    QWidget::resizeEvent(event);
    RecalcLayout();
}

void SplitterWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnEraseBkgnd(painter);
}

} // namespace platform
