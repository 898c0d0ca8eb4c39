#pragma once
// Control ids of child windows: a pane's view carries its pane's id, the frame's first pane
// AFX_IDW_PANE_FIRST; 0 means none.

#include <QVariant>
#include <QWidget>

namespace platform
{

inline void SetDlgCtrlID(QWidget* widget, int id)
{
    widget->setProperty("quorvelCtrlId", id);
}
inline int GetDlgCtrlID(const QWidget* widget)
{
    return widget->property("quorvelCtrlId").toInt();
}

// The direct child of parent that carries id, or null.
inline QWidget* GetDlgItem(const QWidget* parent, int id)
{
    if (id == 0)
        return nullptr;
    for (QObject* child : parent->children()) {
        if (child->isWidgetType() && GetDlgCtrlID(static_cast<QWidget*>(child)) == id)
            return static_cast<QWidget*>(child);
    }
    return nullptr;
}

} // namespace platform
