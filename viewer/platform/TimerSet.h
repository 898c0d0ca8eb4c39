#pragma once
// Timers by id for one window: SetTimer(id, ms) starts a repeating timer under an id of the
// caller's choosing, and setting the same id again replaces the running one (new period, the
// count starts over) instead of adding a second timer. Each expiry calls the handler with the id.

#include "platform/WinTypes.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>

namespace platform
{

using UINT_PTR = std::uintptr_t;

class TimerSet : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(UINT_PTR id)>;

    explicit TimerSet(Handler handler, QObject* parent = nullptr);
    ~TimerSet() override;

    // Starts (or restarts) timer id with the period in milliseconds; returns id, or 0 when the
    // platform could not start a timer.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    // Stops timer id; FALSE when no such timer runs.
    BOOL KillTimer(UINT_PTR id);
    void KillAll();
    bool IsActive(UINT_PTR id) const;
    int Count() const { return static_cast<int>(m_byId.size()); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    Handler m_handler;
    std::map<UINT_PTR, int> m_byId; // our id -> Qt timer id
    std::map<int, UINT_PTR> m_byQt; // Qt timer id -> our id
};

} // namespace platform
