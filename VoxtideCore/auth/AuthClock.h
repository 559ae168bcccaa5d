#pragma once

#include "foundation/DelayedCalls.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

// Wall-clock time and delayed calls for the sign-in code, injectable so that tests can
// move time by hand. Main thread only.
class AuthClock : public DelayedCalls
{
public:
    // A pending delayed call; destroying it cancels the call.
    using Timer = DelayedCalls::Pending;

    [[nodiscard]] virtual QDateTime now() const = 0;
};

// The system clock and Qt's timers (precise ones: a refresh may wait a week, and a coarse
// timer would drift by minutes over that).
class SystemAuthClock final : public AuthClock
{
public:
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] std::unique_ptr<Timer> schedule(std::chrono::milliseconds delay,
                                                  std::function<void()> fire) override;
    [[nodiscard]] std::chrono::milliseconds elapsed() const override { return m_timers.elapsed(); }

private:
    QtDelayedCalls m_timers;
};
