/*
 * Suspends on a timer between checks, so the calling thread's event loop keeps running.
 */
#include "foundation/PollUntil.h"

#include <QCoroTimer>

QCoro::Task<bool> pollUntil(std::function<bool()> condition, std::chrono::milliseconds timeout,
                            std::chrono::milliseconds interval)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so even a zero timeout checks once.
        if (condition())
            co_return true;
        if (timeout.count() >= 0 && std::chrono::steady_clock::now() >= deadline)
            co_return false;
        co_await QCoro::sleepFor(interval);
    }
}
