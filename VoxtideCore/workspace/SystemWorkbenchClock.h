#pragma once

#include "workspace/WorkbenchClock.h"

// The computer's clocks; sleeps are timers of the event loop.
class SystemWorkbenchClock final : public WorkbenchClock
{
public:
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] std::chrono::steady_clock::time_point monotonicNow() const override;
    [[nodiscard]] QCoro::Task<bool> sleep(TaskHandle handle, std::chrono::milliseconds duration) override;
};
