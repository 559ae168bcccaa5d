#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

// Wall-clock time and delayed calls for the sign-in code, injectable so that tests can
// move time by hand. Main thread only.
class AuthClock
{
public:
    // A pending delayed call; destroying it cancels the call.
    class Timer
    {
    public:
        virtual ~Timer() = default;
    };

    virtual ~AuthClock() = default;

    [[nodiscard]] virtual QDateTime now() const = 0;

    // Calls `fire` once, on the main thread, after `delay` (0 or more), unless the returned
    // timer is destroyed first. `fire` may destroy the timer.
    [[nodiscard]] virtual std::unique_ptr<Timer> schedule(std::chrono::milliseconds delay,
                                                          std::function<void()> fire) = 0;
};

// The system clock and Qt timers.
class SystemAuthClock final : public AuthClock
{
public:
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] std::unique_ptr<Timer> schedule(std::chrono::milliseconds delay,
                                                  std::function<void()> fire) override;
};
