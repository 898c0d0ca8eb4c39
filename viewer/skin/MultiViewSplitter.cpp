/*
 * Creates views in the panes of a splitter and records each under an id that grows by one. The id
 * is handed out only when creation succeeds. The splitter remembers which id each pane shows.
 * AddView hides the pane's current view, creates the new one and registers it, then shows it.
 * Showing and hiding move the pane's control id between views, and a hidden view gets control id
 * 0. While the splitter is locked, mouse and cursor handling skips the splitter base and goes to
 * plain QWidget behaviour.
 */
#include "skin/MultiViewSplitter.h"

#include "platform/ControlId.h"

#include <QMouseEvent>

CMultiViewSplitter::CMultiViewSplitter(QWidget* parent)
    : platform::SplitterWnd(parent)
{
    // One-pixel gaps and borders stay in force until SetGapAndBorder.
    m_cxSplitterGap = m_cySplitterGap = 1;
    m_cxBorder = m_cyBorder = 1;
}

CMultiViewSplitter::~CMultiViewSplitter() = default;

void CMultiViewSplitter::SetGapAndBorder(int gap, int border)
{
    m_cxSplitterGap = m_cySplitterGap = gap;
    m_cxBorder = m_cyBorder = border;
}

int CMultiViewSplitter::AddView(int row, int column, const platform::ViewFactory& view, QSize initialSize,
    platform::CreateContext* context)
{
    // Hiding before creation leaves the new view as the only one carrying the pane's control id;
    // on failure the old view is shown again.
    const int oldId = HideCurrentView(row, column);
    if (!CreateView(row, column, view, initialSize, context)) {
        if (oldId != -1)
            ShowView(row, column, oldId);
        return -1;
    }
    // m_nextId advances only after success, so a failed AddView uses up no id.
    const int id = m_nextId;
    QWidget* created = GetPane(row, column);
    // QPointer turns null when the view widget is destroyed, and GetView then returns null.
    m_views.emplace(id, created); // an existing entry would be kept; ids are never reused
    ShowView(row, column, id);
    if (isVisible())
        repaint();
    else
        update();
    ++m_nextId;
    return id;
}

void CMultiViewSplitter::ShowView(int row, int column, int id)
{
    // The id is recorded even when no such view exists; the show step is then skipped.
    m_shownViews[PaneKey(row, column)] = id;
    if (QWidget* view = GetView(id)) {
        platform::SetDlgCtrlID(view, IdFromRowCol(row, column));
        view->show();
    }
}

int CMultiViewSplitter::HideCurrentView(int row, int column)
{
    int id = -1;
    QWidget* view = GetCurrentView(row, column, &id);
    if (!view)
        return -1;
    // Control id 0 keeps lookups by pane id from finding a hidden view.
    platform::SetDlgCtrlID(view, 0);
    view->hide();
    return id;
}

QWidget* CMultiViewSplitter::GetCurrentView(int row, int column, int* id) const
{
    const auto it = m_shownViews.find(PaneKey(row, column));
    if (it == m_shownViews.end())
        return nullptr;
    if (id)
        *id = it->second;
    return GetView(it->second);
}

QWidget* CMultiViewSplitter::GetView(int id) const
{
    const auto it = m_views.find(id);
    return it == m_views.end() ? nullptr : it->second.data();
}

void CMultiViewSplitter::OnLButtonDown(QMouseEvent* event)
{
    // Locked: the press never reaches the splitter, so no bar drag starts.
    if (m_locked)
        QWidget::mousePressEvent(event);
    else
        platform::SplitterWnd::OnLButtonDown(event);
}

void CMultiViewSplitter::OnMouseMove(QMouseEvent* event)
{
    if (m_locked) {
        unsetCursor(); // the plain cursor, never a split cursor
        QWidget::mouseMoveEvent(event);
    } else
        platform::SplitterWnd::OnMouseMove(event);
}

BOOL CMultiViewSplitter::OnSetCursor(QPoint pos)
{
    if (m_locked) {
        unsetCursor();
        return FALSE;
    }
    return platform::SplitterWnd::OnSetCursor(pos);
}
