/*
 * Reads the current time in UTC and passes delayed callbacks on to m_timers, returning the timer
 * it makes.
 */
#include "auth/AuthClock.h"

QDateTime SystemAuthClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<AuthClock::Timer> SystemAuthClock::schedule(std::chrono::milliseconds delay,
                                                             std::function<void()> fire)
{
    return m_timers.schedule(delay, std::move(fire));
}
