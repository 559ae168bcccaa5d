#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

// Lets asynchronous work on one thread through one at a time, in the order it asked: the
// holder of a pass runs, the others wait at enter() until the pass before theirs is
// dropped. For a check-then-act over the network (list, then create what is missing) that
// two callers must not interleave.
//
// Thread contract: one thread, with an event loop; a waiter resumes from that loop, never
// inside the releasing code. A waiter keeps the gate's queue alive, so it is let through
// (and must check what it works on) even when the gate's owner went away meanwhile.
class AsyncSerialGate final
{
    struct State
    {
        bool held = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

public:
    // Holding it is being let through; dropping it lets the next one in.
    class Pass final
    {
    public:
        Pass() = default;
        explicit Pass(std::weak_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        Pass(Pass &&other) noexcept
            : m_state(std::exchange(other.m_state, {}))
        {
        }
        Pass &operator=(Pass &&other) noexcept
        {
            if (this != &other) {
                release();
                m_state = std::exchange(other.m_state, {});
            }
            return *this;
        }
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;
        ~Pass() { release(); }

    private:
        void release()
        {
            const std::shared_ptr<State> state = std::exchange(m_state, {}).lock();
            if (!state)
                return;
            if (state->waiting.empty()) {
                state->held = false;
                return;
            }
            // The gate stays held: it passes straight to the first waiter.
            const std::coroutine_handle<> next = state->waiting.front();
            state->waiting.pop_front();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
        }

        std::weak_ptr<State> m_state;
    };

    class Entry final
    {
    public:
        explicit Entry(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        [[nodiscard]] bool await_ready() const noexcept
        {
            if (m_state->held)
                return false;
            m_state->held = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) const { m_state->waiting.push_back(waiter); }
        [[nodiscard]] Pass await_resume() const noexcept { return Pass(m_state); }

    private:
        std::shared_ptr<State> m_state;
    };

    // co_await it for a pass.
    [[nodiscard]] Entry enter() { return Entry(m_state); }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
