#pragma once
// Pop-up menus shown at a point (the caption menus of the main window, context menus). The call
// returns when the menu closes, with the chosen action (already triggered) or null. An owner that
// is a CommandTarget runs its update rules on the items before the menu shows and receives the
// command of the chosen item (a frame routes it to its active view first).
//
// Tests install a PopupMenuInterceptor: every menu is then recorded with its position and owner
// and answered from a script instead of being shown. Without an interceptor on the offscreen
// platform, where nobody could close it, the menu is not shown and nothing is chosen.

#include <QPoint>
#include <QPointer>

#include <deque>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace platform
{

struct PopupMenuRecord {
    QPointer<QMenu> menu;
    QString title; // the menu's title when it was shown
    QPoint pos; // top-left corner, screen coordinates
    QPointer<QWidget> owner;
};

QAction* TrackPopupMenu(QMenu* menu, QPoint globalPos, QWidget* owner);

class PopupMenuInterceptor
{
public:
    PopupMenuInterceptor();
    ~PopupMenuInterceptor();
    PopupMenuInterceptor(const PopupMenuInterceptor&) = delete;
    PopupMenuInterceptor& operator=(const PopupMenuInterceptor&) = delete;

    // Choices handed out in order (null: the menu was dismissed); a chosen action is triggered.
    void PushChoice(QAction* action) { m_choices.push_back(action); }

    const std::vector<PopupMenuRecord>& Records() const { return m_records; }
    int Count() const { return static_cast<int>(m_records.size()); }
    const PopupMenuRecord& Last() const { return m_records.back(); }
    void Clear() { m_records.clear(); }

    QAction* Answer(PopupMenuRecord record);

private:
    PopupMenuInterceptor* m_previous = nullptr;
    std::deque<QPointer<QAction>> m_choices;
    std::vector<PopupMenuRecord> m_records;
};

} // namespace platform
