#include "platform/PopupMenu.h"

#include "platform/Command.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

namespace platform
{

namespace
{
PopupMenuInterceptor* g_interceptor = nullptr;

// The update rules of a menu and of every popup in it, through the owner's command route.
void UpdateTree(QMenu* menu, CommandTarget* target)
{
    UpdateCommandUI(menu, target);
    for (QAction* action : menu->actions()) {
        if (action->menu())
            UpdateTree(action->menu(), target);
    }
}
} // namespace

PopupMenuInterceptor::PopupMenuInterceptor()
    : m_previous(g_interceptor)
{
    g_interceptor = this;
}

PopupMenuInterceptor::~PopupMenuInterceptor()
{
    g_interceptor = m_previous;
}

QAction* PopupMenuInterceptor::Answer(PopupMenuRecord record)
{
    m_records.push_back(std::move(record));
    if (m_choices.empty())
        return nullptr;
    QAction* choice = m_choices.front();
    m_choices.pop_front();
    return choice;
}

QAction* TrackPopupMenu(QMenu* menu, QPoint globalPos, QWidget* owner)
{
    if (!menu)
        return nullptr;
    // An owner that answers commands enables and checks the items first, and gets the command of
    // the chosen one.
    CommandTarget* target = dynamic_cast<CommandTarget*>(owner);
    if (target)
        UpdateTree(menu, target);
    QAction* chosen = nullptr;
    if (g_interceptor) {
        // Let the owner fill in and enable the items first, as a real menu's aboutToShow would.
        Q_EMIT menu->aboutToShow();
        chosen = g_interceptor->Answer({ menu, menu->title(), globalPos, owner });
        Q_EMIT menu->aboutToHide();
        if (chosen && !chosen->isEnabled())
            chosen = nullptr; // a disabled item cannot be chosen
        if (chosen)
            chosen->trigger();
    } else if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        qWarning("pop-up menu not shown on the offscreen platform: %s", qPrintable(menu->title()));
        return nullptr;
    } else {
        chosen = menu->exec(globalPos);
    }
    if (chosen && target && CommandId(chosen) != 0)
        ExecuteCommand(chosen, target);
    return chosen;
}

} // namespace platform
