/*
 * Keeps time as one elapsed count, from which both the date and the monotonic time are derived. A
 * sleep stores the elapsed value it is due at, and moving time on finishes the waiters that are
 * due through wakeDue().
 */
#include "workspace/ManualWorkbenchClock.h"

#include <algorithm>

ManualWorkbenchClock::ManualWorkbenchClock(QDateTime start)
    : m_start(std::move(start))
{
}

ManualWorkbenchClock::~ManualWorkbenchClock()
{
    // A sleeper must not wait for a clock that is gone: it ends as if its time had come.
    for (const Sleep &sleep : std::exchange(m_sleeps, {}))
        sleep.waiter.finish();
}

QDateTime ManualWorkbenchClock::now() const
{
    return m_start.addMSecs(m_elapsed.count());
}

std::chrono::steady_clock::time_point ManualWorkbenchClock::monotonicNow() const
{
    return std::chrono::steady_clock::time_point(m_elapsed);
}

QCoro::Task<bool> ManualWorkbenchClock::sleep(TaskHandle handle, std::chrono::milliseconds duration)
{
    // An already cancelled sleep is recorded nowhere, so sleepsBegun() and pendingSleeps() do not
    // show it.
    if (handle.isCancelled())
        return handle.wait(RealtimeWaiter());
    const std::chrono::milliseconds length = std::max(duration, std::chrono::milliseconds(0));
    m_sleepsBegun.push_back(length);
    const RealtimeWaiter waiter;
    // A sleep of 500 ms begun at 200 ms is due at 700 ms. One of zero or negative length is due
    // now, yet still waits for the next advance, even one of 0 ms.
    m_sleeps.push_back(Sleep{m_elapsed + length, waiter});
    return handle.wait(waiter);
}

qsizetype ManualWorkbenchClock::pendingSleeps() const
{
    return std::ranges::count_if(m_sleeps, [](const Sleep &sleep) { return !sleep.waiter.isFinished(); });
}

void ManualWorkbenchClock::advance(std::chrono::milliseconds duration)
{
    m_elapsed += std::max(duration, std::chrono::milliseconds(0));
    wakeDue();
}

bool ManualWorkbenchClock::advanceToNextSleep()
{
    // Finished waiters go first, or time would move to the end of a sleep that nobody waits for.
    std::erase_if(m_sleeps, [](const Sleep &sleep) { return sleep.waiter.isFinished(); });
    if (m_sleeps.empty())
        return false;
    const auto earliest = std::ranges::min_element(m_sleeps, {}, &Sleep::due);
    m_elapsed = std::max(m_elapsed, earliest->due);
    wakeDue();
    return true;
}

void ManualWorkbenchClock::wakeDue()
{
    // The stable sort lets sleeps due at the same moment end in the order they began.
    std::ranges::stable_sort(m_sleeps, {}, &Sleep::due);
    while (!m_sleeps.empty() && m_sleeps.front().due <= m_elapsed) {
        // Copied because the erase destroys the entry that holds it.
        const RealtimeWaiter waiter = m_sleeps.front().waiter;
        m_sleeps.erase(m_sleeps.begin());
        waiter.finish();
    }
    std::erase_if(m_sleeps, [](const Sleep &sleep) { return sleep.waiter.isFinished(); });
}
