#pragma once

// Running what the code under test has queued on this thread, without waiting for anything
// else to arrive.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>

// How long a test waits for a condition before it fails: long enough that only a condition
// that never comes reaches it, even on a loaded machine.
inline constexpr std::chrono::milliseconds conditionTimeout = std::chrono::seconds(10);

namespace EventLoopWaits::detail {

// Counts the events delivered on this thread, so that a turn of the loop knows whether it
// did anything.
class EventCounter final : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *) override
    {
        ++delivered;
        return false;
    }
    long delivered = 0;
};

} // namespace EventLoopWaits::detail

// Runs what this thread has queued already (queued calls, posted events, deferred deletions,
// timers that are due) and whatever that queues in turn, until a turn of the loop finds
// nothing to do. It never waits for anything to arrive: work another thread still has to
// hand over needs waitUntil.
inline void processPendingEvents()
{
    auto *dispatcher = QAbstractEventDispatcher::instance();
    EventLoopWaits::detail::EventCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    const QDeadlineTimer deadline(conditionTimeout);
    for (;;) {
        const long before = counter.delivered;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool dispatched = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
        if (!dispatched && counter.delivered == before)
            break;
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "events kept coming for " << conditionTimeout.count() << " ms";
            break;
        }
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}

