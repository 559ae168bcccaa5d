#pragma once

#include "auth/AuthClock.h"

#include <map>
#include <vector>

// A clock for tests: time stands still until advance() moves it, and delayed calls fire
// during advance() in the order of their due times. Main thread only.
class FakeAuthClock final : public AuthClock
{
public:
    explicit FakeAuthClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    ~FakeAuthClock() override;

    [[nodiscard]] QDateTime now() const override { return m_now; }
    [[nodiscard]] std::unique_ptr<Timer> schedule(std::chrono::milliseconds delay,
                                                  std::function<void()> fire) override;
    // Moved by advance() only: a wall-clock adjustment does not move it.
    [[nodiscard]] std::chrono::milliseconds elapsed() const override { return m_elapsed; }

    // Moves time forward by `by`, firing every call that falls due on the way (a call
    // scheduled by a firing call fires too when it falls due within the same advance).
    void advance(std::chrono::milliseconds by);
    // Moves the wall clock without firing anything, as a clock adjustment would.
    void setNow(QDateTime now) { m_now = std::move(now); }

    // The delays of the pending calls, as they were asked for, oldest first.
    [[nodiscard]] std::vector<std::chrono::milliseconds> pendingDelays() const;
    [[nodiscard]] std::size_t pendingCount() const { return m_pending.size(); }

private:
    class FakeTimer;
    struct Pending
    {
        QDateTime due;
        std::chrono::milliseconds requested;
        std::function<void()> fire;
    };

    void cancel(quint64 id) { m_pending.erase(id); }

    QDateTime m_now;
    std::chrono::milliseconds m_elapsed{0};
    quint64 m_nextId = 0;
    std::map<quint64, Pending> m_pending; // by id, so by scheduling order
    std::shared_ptr<FakeAuthClock *> m_self;
};
