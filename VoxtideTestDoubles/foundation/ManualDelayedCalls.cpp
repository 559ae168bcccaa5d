/*
 * Keeps calls in a map by id and runs them from advance() on a clock of its own that starts at
 * zero. schedule() returns a handle whose destruction cancels the call; the handle reaches this
 * object through a weak pointer, so it may outlive it.
 */
#include "foundation/ManualDelayedCalls.h"

#include <algorithm>

class ManualDelayedCalls::ManualPending final : public DelayedCalls::Pending
{
public:
    ManualPending(std::weak_ptr<ManualDelayedCalls *> calls, quint64 id)
        : m_calls(std::move(calls))
        , m_id(id)
    {
    }
    ~ManualPending() override
    {
        if (const auto calls = m_calls.lock())
            (*calls)->cancel(m_id);
    }

private:
    std::weak_ptr<ManualDelayedCalls *> m_calls;
    quint64 m_id;
};

ManualDelayedCalls::ManualDelayedCalls()
    : m_self(std::make_shared<ManualDelayedCalls *>(this))
{
}

ManualDelayedCalls::~ManualDelayedCalls() = default;

std::unique_ptr<DelayedCalls::Pending> ManualDelayedCalls::schedule(std::chrono::milliseconds delay,
                                                                    std::function<void()> fire)
{
    const quint64 id = ++m_nextId;
    // A negative delay counts as zero: the call waits for the next advance(), and even advance(0)
    // fires it.
    m_pending.emplace(id, Call{m_now + std::max(delay, std::chrono::milliseconds(0)), std::move(fire)});
    return std::make_unique<ManualPending>(m_self, id);
}

void ManualDelayedCalls::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds end = m_now + std::max(by, std::chrono::milliseconds(0));
    // The map is searched again after each call, since a call may schedule or cancel others. With
    // calls 100 ms out that each schedule one 50 ms later, advance(160) fires at 100 and 150.
    for (;;) {
        // The earliest call due by the end; of two due at once, the one scheduled first.
        const auto next = std::ranges::min_element(m_pending, {}, [](const auto &entry) { return entry.second.due; });
        if (next == m_pending.end() || next->second.due > end)
            break;
        m_now = std::max(m_now, next->second.due);
        std::function<void()> fire = std::move(next->second.fire);
        // Moved out and erased before it runs, so a call that destroys its own handle does not
        // destroy the function being run.
        m_pending.erase(next);
        fire();
    }
    m_now = end;
}
