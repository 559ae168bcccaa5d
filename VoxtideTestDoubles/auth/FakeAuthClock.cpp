/*
 * Runs scheduled calls from inside advance(), one at a time, moving both clocks up to each call's
 * moment first. Due times are on the wall clock, so setNow() changes how far off a pending call
 * is, while elapsed time moves in advance() alone. Destroying the handle from schedule() cancels
 * its call.
 */
#include "auth/FakeAuthClock.h"

class FakeAuthClock::FakeTimer final : public AuthClock::Timer
{
public:
    FakeTimer(std::weak_ptr<FakeAuthClock *> clock, quint64 id)
        : m_clock(std::move(clock))
        , m_id(id)
    {
    }
    ~FakeTimer() override
    {
        if (const auto clock = m_clock.lock())
            (*clock)->cancel(m_id);
    }

private:
    std::weak_ptr<FakeAuthClock *> m_clock;
    quint64 m_id;
};

FakeAuthClock::FakeAuthClock(QDateTime start)
    : m_now(std::move(start))
    , m_self(std::make_shared<FakeAuthClock *>(this))
{
}

// m_self is declared last and so destroyed first: a timer owned by a pending call then finds the
// clock gone and leaves m_pending alone.
FakeAuthClock::~FakeAuthClock() = default;

std::unique_ptr<AuthClock::Timer> FakeAuthClock::schedule(std::chrono::milliseconds delay, std::function<void()> fire)
{
    const quint64 id = ++m_nextId;
    const std::chrono::milliseconds bounded = std::max(delay, std::chrono::milliseconds(0));
    // A negative delay is due at once, but pendingDelays() still reports it as asked.
    m_pending.emplace(id, Pending{m_now.addMSecs(bounded.count()), delay, std::move(fire)});
    return std::make_unique<FakeTimer>(m_self, id);
}

void FakeAuthClock::advance(std::chrono::milliseconds by)
{
    const QDateTime end = m_now.addMSecs(by.count());
    const std::chrono::milliseconds elapsedEnd = m_elapsed + std::max(by, std::chrono::milliseconds(0));
    for (;;) {
        auto next = m_pending.end();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->second.due <= end && (next == m_pending.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_pending.end())
            break;
        // Elapsed time is worked back from the end: advancing 1000 ms with a call due after 300
        // gives 1000 - 700 = 300. The max keeps a call that is already overdue from turning it
        // back.
        m_elapsed = std::max(m_elapsed, elapsedEnd - std::chrono::milliseconds(next->second.due.msecsTo(end)));
        m_now = std::max(m_now, next->second.due);
        std::function<void()> fire = std::move(next->second.fire);
        m_pending.erase(next);
        fire();
    }
    m_elapsed = elapsedEnd;
    m_now = end;
}

std::vector<std::chrono::milliseconds> FakeAuthClock::pendingDelays() const
{
    std::vector<std::chrono::milliseconds> delays;
    for (const auto &[id, pending] : m_pending)
        delays.push_back(pending.requested);
    return delays;
}
