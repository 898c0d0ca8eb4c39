#include "platform/PopupMenu.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

namespace platform
{

namespace
{
PopupMenuInterceptor* g_interceptor = nullptr;
}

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
    // Let the owner fill in and enable the items first, as a real menu's aboutToShow would.
    if (g_interceptor) {
        Q_EMIT menu->aboutToShow();
        QAction* chosen = g_interceptor->Answer({ menu, menu->title(), globalPos, owner });
        Q_EMIT menu->aboutToHide();
        if (chosen)
            chosen->trigger();
        return chosen;
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        qWarning("pop-up menu not shown on the offscreen platform: %s", qPrintable(menu->title()));
        return nullptr;
    }
    return menu->exec(globalPos);
}

} // namespace platform
