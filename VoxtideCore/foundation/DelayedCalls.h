#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Calls made once after a delay: the watches and time-outs of a service, injectable so that
// tests move time by hand (ManualDelayedCalls) instead of waiting for it. QtDelayedCalls is
// the real one.
//
// Main thread only.
class DelayedCalls
{
public:
    // A call still to come; destroying it cancels the call.
    class Pending
    {
    public:
        virtual ~Pending() = default;
    };

    virtual ~DelayedCalls() = default;

    // Calls `fire` once, on the main thread, after `delay` (none when negative), unless the
    // returned handle is destroyed first. `fire` may destroy the handle.
    [[nodiscard]] virtual std::unique_ptr<Pending> schedule(std::chrono::milliseconds delay,
                                                            std::function<void()> fire) = 0;

    // Time on the clock that times the calls, from an arbitrary start: only differences
    // mean anything. It never goes back.
    [[nodiscard]] virtual std::chrono::milliseconds elapsed() const = 0;
};

// Qt's timers.
class QtDelayedCalls final : public DelayedCalls
{
public:
    [[nodiscard]] std::unique_ptr<Pending> schedule(std::chrono::milliseconds delay,
                                                    std::function<void()> fire) override;
    [[nodiscard]] std::chrono::milliseconds elapsed() const override;
};
