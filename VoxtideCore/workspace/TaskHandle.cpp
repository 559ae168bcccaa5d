#include "workspace/TaskHandle.h"

#include "realtime/RealtimeWaiter.h"

#include <QTimer>

#include <algorithm>
#include <vector>

struct TaskHandle::State
{
    bool cancelled = false;
    std::vector<RealtimeWaiter> sleepers;
};

TaskHandle TaskHandle::make()
{
    TaskHandle handle;
    handle.m_state = std::make_shared<State>();
    return handle;
}

void TaskHandle::cancel() const
{
    if (!m_state || m_state->cancelled)
        return;
    m_state->cancelled = true;
    for (const RealtimeWaiter &sleeper : std::exchange(m_state->sleepers, {}))
        sleeper.finish();
}

bool TaskHandle::isCancelled() const
{
    return m_state && m_state->cancelled;
}

void TaskHandle::checkCancelled() const
{
    if (isCancelled())
        throw TaskCancelled();
}

QCoro::Task<bool> TaskHandle::sleep(std::chrono::milliseconds duration) const
{
    const RealtimeWaiter waiter;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [waiter] { waiter.finish(); });
    timer.start(std::max(duration, std::chrono::milliseconds(0)));
    co_return co_await wait(waiter);
}

QCoro::Task<bool> TaskHandle::wait(RealtimeWaiter waiter) const
{
    // The state, not `this`: the handle the call was made on may be gone when the wait ends.
    const std::shared_ptr<State> state = m_state ? m_state : std::make_shared<State>();
    if (state->cancelled)
        co_return false;

    // A cancel finishes the sleeper, a copy of the waiter, whichever comes first.
    state->sleepers.push_back(waiter);
    co_await waiter;

    std::erase(state->sleepers, waiter);
    co_return !state->cancelled;
}
