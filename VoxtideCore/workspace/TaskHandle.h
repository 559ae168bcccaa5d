#pragma once

#include "realtime/RealtimeWaiter.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>

// Thrown by work that noticed its TaskHandle was cancelled. Never shown to the user.
class TaskCancelled final : public std::exception
{
public:
    [[nodiscard]] const char *what() const noexcept override { return "the task was cancelled"; }
};

// The handle of one piece of background work the workbench model started (a delayed
// notice clear, a debounced save, a reconnect wait). QCoro tasks cannot be cancelled
// from outside, so the work checks its handle after every suspension: cancelling the
// handle makes that check fail and ends a sleep of the work at once. Copies share one
// state; an empty handle (the default) stands for "no task".
//
// Main thread only.
class TaskHandle final
{
public:
    TaskHandle() = default;

    // A handle for new work.
    [[nodiscard]] static TaskHandle make();

    [[nodiscard]] bool isValid() const { return m_state != nullptr; }
    explicit operator bool() const { return isValid(); }

    void cancel() const;
    [[nodiscard]] bool isCancelled() const;
    // Throws TaskCancelled once cancelled.
    void checkCancelled() const;

    // Sleeps `duration` (none when negative); false when the handle was cancelled first
    // or meanwhile. The sleeping coroutine resumes from the event loop either way, also
    // when everything else holding the handle is gone.
    [[nodiscard]] QCoro::Task<bool> sleep(std::chrono::milliseconds duration) const;
    // The same for a wait that `waiter` ends: false when the handle was cancelled first or
    // meanwhile (the waiter is then left as it is).
    [[nodiscard]] QCoro::Task<bool> wait(RealtimeWaiter waiter) const;

    friend bool operator==(const TaskHandle &a, const TaskHandle &b) { return a.m_state == b.m_state; }

private:
    struct State;
    std::shared_ptr<State> m_state;
};
