/*
 * Maps caller-chosen timer ids onto Qt timers of this QObject. Two maps are kept in step, so that
 * a Qt timer event can be turned back into the caller's id for the handler.
 */
#include "platform/TimerSet.h"

#include <QTimerEvent>

namespace platform
{

TimerSet::TimerSet(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

TimerSet::~TimerSet()
{
    KillAll();
}

UINT_PTR TimerSet::SetTimer(UINT_PTR id, UINT elapseMs)
{
    // Stopping the old timer first is what makes a repeated id replace a timer rather than add
    // one.
    KillTimer(id);
    // A precise timer keeps short periods (frame stepping uses a few milliseconds) honest.
    const int qtId = startTimer(static_cast<int>(elapseMs), Qt::PreciseTimer);
    // startTimer returns 0 when it fails; no mapping is recorded then.
    if (qtId == 0)
        return 0;
    m_byId[id] = qtId;
    m_byQt[qtId] = id;
    return id;
}

BOOL TimerSet::KillTimer(UINT_PTR id)
{
    auto it = m_byId.find(id);
    if (it == m_byId.end())
        return FALSE;
    killTimer(it->second);
    m_byQt.erase(it->second);
    m_byId.erase(it);
    return TRUE;
}

void TimerSet::KillAll()
{
    for (const auto& [id, qtId] : m_byId)
        killTimer(qtId);
    m_byId.clear();
    m_byQt.clear();
}

bool TimerSet::IsActive(UINT_PTR id) const
{
    return m_byId.count(id) != 0;
}

void TimerSet::timerEvent(QTimerEvent* event)
{
    auto it = m_byQt.find(event->timerId());
    if (it == m_byQt.end()) {
        // Timers not started through SetTimer go to QObject's own handling.
        QObject::timerEvent(event);
        return;
    }
    if (m_handler)
        m_handler(it->second);
}

} // namespace platform
