#include "foundation/DelayedCalls.h"

#include <QTimer>

#include <algorithm>

namespace {

class QtPendingCall final : public DelayedCalls::Pending
{
public:
    QtPendingCall(std::chrono::milliseconds delay, std::function<void()> fire)
    {
        m_timer.setSingleShot(true);
        // A coarse timer may fire up to a twentieth of its delay early; a call comes after it.
        m_timer.setTimerType(Qt::PreciseTimer);
        // Queued, so that `fire` may destroy this handle: the call then no longer runs inside
        // the timer's own signal, and a call still queued goes with the timer.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(fire), Qt::QueuedConnection);
        m_timer.start(std::max(delay, std::chrono::milliseconds(0)));
    }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<DelayedCalls::Pending> QtDelayedCalls::schedule(std::chrono::milliseconds delay,
                                                                std::function<void()> fire)
{
    return std::make_unique<QtPendingCall>(delay, std::move(fire));
}

std::chrono::milliseconds QtDelayedCalls::elapsed() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}
