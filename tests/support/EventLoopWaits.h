#pragma once

// Waiting in tests without fixed sleeps: a test either runs what the code under test has
// already queued on this thread, or runs the event loop until the condition it checks next
// holds, failing with a message after a timeout long enough that only a condition that never
// comes reaches it.

#include "support/PendingEvents.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

// Runs the event loop until `holds` is true, checking it every couple of milliseconds, so
// that a condition another thread makes true is seen as well.
[[nodiscard]] inline ::testing::AssertionResult waitUntil(const std::function<bool()> &holds,
                                                          std::chrono::milliseconds timeout = conditionTimeout)
{
    if (holds())
        return ::testing::AssertionSuccess();
    const QDeadlineTimer deadline(timeout);
    QEventLoop loop;
    QTimer check;
    bool held = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (holds()) {
            held = true;
            loop.quit();
        } else if (deadline.hasExpired()) {
            loop.quit();
        }
    });
    check.start(2);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (held || holds())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the condition did not hold within " << timeout.count() << " ms";
}

// Runs the event loop for a fixed time. Only for proving that something does NOT happen: a
// condition the test waits for goes through waitUntil instead.
inline void spinFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits until no animation with an end runs in `root` (endless ones, such as a spinner, are
// left running), so that what is drawn next is where the animations were going.
[[nodiscard]] inline ::testing::AssertionResult waitForAnimations(const QObject &root,
                                                                  std::chrono::milliseconds timeout = conditionTimeout)
{
    processPendingEvents();
    const auto finished = [&] {
        for (const QAbstractAnimation *animation : root.findChildren<QAbstractAnimation *>())
            if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() >= 0)
                return false;
        return true;
    };
    if (waitUntil(finished, timeout)) {
        processPendingEvents();
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "animations were still running after " << timeout.count() << " ms";
}
