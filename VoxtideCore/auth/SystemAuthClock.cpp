#include "auth/AuthClock.h"

#include <QTimer>

namespace {

class QtTimer final : public AuthClock::Timer
{
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> fire)
    {
        m_timer.setSingleShot(true);
        // A refresh may wait a week; a coarse timer would drift by minutes over that.
        m_timer.setTimerType(Qt::PreciseTimer);
        // Queued, so that `fire` may destroy this timer: the call then no longer runs
        // inside the timer's own signal.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(fire), Qt::QueuedConnection);
        // QTimer takes an int of milliseconds; longer waits than about 24 days never occur.
        m_timer.start(std::max<std::chrono::milliseconds>(delay, std::chrono::milliseconds(0)));
    }

private:
    QTimer m_timer;
};

} // namespace

QDateTime SystemAuthClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<AuthClock::Timer> SystemAuthClock::schedule(std::chrono::milliseconds delay,
                                                             std::function<void()> fire)
{
    return std::make_unique<QtTimer>(delay, std::move(fire));
}
