#pragma once

#include "realtime/RealtimeWaiter.h"
#include "workspace/WorkbenchClock.h"

#include <QTimeZone>

#include <chrono>
#include <vector>

// A clock that stands still until the test moves it. Both of its clocks advance together;
// a sleep ends when advance() reaches its end (or its handle is cancelled), never by
// itself. The sleeps' lengths are kept in the order they began, so a test can read a
// back-off table off them.
//
// Main thread only; the sleeping coroutines resume from the event loop after advance().
class ManualWorkbenchClock final : public WorkbenchClock
{
public:
    explicit ManualWorkbenchClock(QDateTime start = QDateTime(QDate(2026, 9, 14), QTime(9, 0), QTimeZone::utc()));
    ~ManualWorkbenchClock() override;
    ManualWorkbenchClock(const ManualWorkbenchClock &) = delete;
    ManualWorkbenchClock &operator=(const ManualWorkbenchClock &) = delete;

    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] std::chrono::steady_clock::time_point monotonicNow() const override;
    [[nodiscard]] QCoro::Task<bool> sleep(TaskHandle handle, std::chrono::milliseconds duration) override;

    // Moves time on by `duration` and ends, earliest first, every sleep due by then.
    void advance(std::chrono::milliseconds duration);
    // Moves time on to the end of the earliest pending sleep and ends it (with any other
    // due at the same moment); false when nothing sleeps.
    bool advanceToNextSleep();

    [[nodiscard]] std::chrono::milliseconds elapsed() const { return m_elapsed; }
    // Sleeps still waiting for their time; a cancelled one no longer counts.
    [[nodiscard]] qsizetype pendingSleeps() const;
    // The length of every sleep begun, oldest first.
    [[nodiscard]] const std::vector<std::chrono::milliseconds> &sleepsBegun() const { return m_sleepsBegun; }

private:
    struct Sleep
    {
        std::chrono::milliseconds due;
        RealtimeWaiter waiter;
    };

    void wakeDue();

    QDateTime m_start;
    std::chrono::milliseconds m_elapsed{0};
    std::vector<Sleep> m_sleeps;
    std::vector<std::chrono::milliseconds> m_sleepsBegun;
};
