/*
 * Reads wall-clock time in UTC and monotonic time from the steady clock, and leaves sleeping to
 * the task handle.
 */
#include "workspace/SystemWorkbenchClock.h"

QDateTime SystemWorkbenchClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::chrono::steady_clock::time_point SystemWorkbenchClock::monotonicNow() const
{
    return std::chrono::steady_clock::now();
}

QCoro::Task<bool> SystemWorkbenchClock::sleep(TaskHandle handle, std::chrono::milliseconds duration)
{
    return handle.sleep(duration);
}
