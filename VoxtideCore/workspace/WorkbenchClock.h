#pragma once

#include "workspace/TaskHandle.h"

#include <QDateTime>

#include <QCoroTask>

#include <chrono>

// The time the workbench model lives by: the wall clock of its dates (when a connection
// was lost, when a recording ended), a monotonic clock for its deadlines, and the sleeps
// of its background work (the reconnect back-off, the session clock, the conflict
// retries, the delayed saves). SystemWorkbenchClock is the real one; tests move a
// ManualWorkbenchClock by hand so that a two-hour reconnect runs in no time.
//
// Main thread only.
class WorkbenchClock
{
public:
    virtual ~WorkbenchClock() = default;

    // Wall-clock time, UTC.
    [[nodiscard]] virtual QDateTime now() const = 0;
    [[nodiscard]] virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;
    // Sleeps `duration` (none when negative) on `handle`: false when the handle was
    // cancelled first or meanwhile, and then it returns at once. Resumes from the event
    // loop, also when the clock is gone by then.
    [[nodiscard]] virtual QCoro::Task<bool> sleep(TaskHandle handle, std::chrono::milliseconds duration) = 0;
};
