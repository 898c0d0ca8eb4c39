#pragma once
// The user-interface thread's heartbeat: a 2 ms timer whose longest gap between two beats is the
// longest time the thread was kept from its events.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace bench
{

class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Beat(); });
    }
    void Start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(2);
    }
    // The longest gap in milliseconds since Start.
    double Stop()
    {
        Beat();
        m_timer.stop();
        return m_longest;
    }

private:
    void Beat()
    {
        const double now = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

} // namespace bench
