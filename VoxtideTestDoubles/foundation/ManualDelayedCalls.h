#pragma once

#include "foundation/DelayedCalls.h"

#include <QtGlobal>

#include <map>
#include <memory>

// Delayed calls on a clock that stands still until the test moves it: calls fire during
// advance(), in the order of their due times (a call scheduled by a firing call fires too
// when it falls due within the same advance). Main thread only.
class ManualDelayedCalls final : public DelayedCalls
{
public:
    ManualDelayedCalls();
    ~ManualDelayedCalls() override;
    ManualDelayedCalls(const ManualDelayedCalls &) = delete;
    ManualDelayedCalls &operator=(const ManualDelayedCalls &) = delete;

    [[nodiscard]] std::unique_ptr<Pending> schedule(std::chrono::milliseconds delay,
                                                    std::function<void()> fire) override;
    [[nodiscard]] std::chrono::milliseconds elapsed() const override { return m_now; }

    // Moves time on by `by`, firing every call that falls due on the way.
    void advance(std::chrono::milliseconds by);

private:
    class ManualPending;
    struct Call
    {
        std::chrono::milliseconds due;
        std::function<void()> fire;
    };

    void cancel(quint64 id) { m_pending.erase(id); }

    std::chrono::milliseconds m_now{0};
    quint64 m_nextId = 0;
    std::map<quint64, Call> m_pending; // by id, so by scheduling order
    // Lets a handle that outlives this object see that it is gone.
    std::shared_ptr<ManualDelayedCalls *> m_self;
};
