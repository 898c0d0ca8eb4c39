#pragma once
// The static splitter of the main window's layout. Every view it creates is registered under a
// small id (1, 2, 3, ... per splitter, never reused), so that the frame can find a view by
// splitter and id; a pane may hold several views of which one is shown (carrying the pane's id)
// while the others stay hidden (id 0); the bars can be locked against the mouse; and the owner
// sets the gap between panes and the border.

#include "platform/SplitterWnd.h"

#include <QPointer>

#include <map>

class CMultiViewSplitter : public platform::SplitterWnd
{
    Q_OBJECT
public:
    explicit CMultiViewSplitter(QWidget* parent = nullptr);
    ~CMultiViewSplitter() override;

    // Row in the low 16 bits, column in the high 16 bits.
    static DWORD PaneKey(int row, int column)
    {
        return static_cast<DWORD>(row & 0xFFFF) | (static_cast<DWORD>(column & 0xFFFF) << 16);
    }

    void SetGapAndBorder(int gap, int border);
    void SetLocked(int locked) { m_locked = locked; }
    int IsLocked() const { return m_locked; }

    // Creates a view in the pane and shows it; its id, or -1 (the pane then shows its previous
    // view again and no id is used up).
    int AddView(int row, int column, const platform::ViewFactory& view, QSize initialSize,
        platform::CreateContext* context);
    // Makes view id the pane's shown view (the view shown before is not hidden here).
    void ShowView(int row, int column, int id);
    // Hides the pane's shown view; its id, or -1 when the pane shows nothing.
    int HideCurrentView(int row, int column);
    QWidget* GetCurrentView(int row, int column, int* id = nullptr) const;
    QWidget* GetView(int id) const;

    int GapX() const { return m_cxSplitterGap; }
    int BorderX() const { return m_cxBorder; }

protected:
    void OnLButtonDown(QMouseEvent* event) override;
    void OnMouseMove(QMouseEvent* event) override;
    BOOL OnSetCursor(QPoint pos) override;

private:
    std::map<DWORD, int> m_shownViews;
    std::map<int, QPointer<QWidget>> m_views;
    int m_nextId = 1;
    int m_locked = 0;
};
