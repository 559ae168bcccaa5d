#pragma once

#include <QTimer>

#include <coroutine>
#include <exception>
#include <memory>

// One suspended caller of the session controller (a ready wait or a stop), resumed exactly
// once. The controller keeps a copy in its slot and finishes it; the coroutine awaits
// another copy. The coroutine resumes from the event loop, never inside the controller's
// own handling, and it resumes even if the controller is gone by then. Main thread only.
class RealtimeWaiter final
{
public:
    RealtimeWaiter()
        : m_state(std::make_shared<State>())
    {
    }

    // Resumes the waiting coroutine normally, or by throwing `error`. Later calls do nothing.
    void finish(std::exception_ptr error = nullptr) const
    {
        if (m_state->finished)
            return;
        m_state->finished = true;
        m_state->error = std::move(error);
        if (m_state->handle) {
            QTimer::singleShot(0, [state = m_state] {
                std::exchange(state->handle, nullptr).resume();
            });
        }
    }

    [[nodiscard]] bool isFinished() const { return m_state->finished; }

    friend bool operator==(const RealtimeWaiter &a, const RealtimeWaiter &b) { return a.m_state == b.m_state; }

private:
    struct State
    {
        std::coroutine_handle<> handle;
        bool finished = false;
        std::exception_ptr error;
    };

    struct Awaiter
    {
        std::shared_ptr<State> state;

        [[nodiscard]] bool await_ready() const noexcept { return state->finished; }
        void await_suspend(std::coroutine_handle<> handle) const noexcept { state->handle = handle; }
        void await_resume() const
        {
            if (state->error)
                std::rethrow_exception(state->error);
        }
    };

public:
    [[nodiscard]] Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    std::shared_ptr<State> m_state;
};
