/*
 * Keeps one process-wide gate that decides whether work is queued at once or parked. While it is
 * held, run() parks work in a waiting list, which open() hands to the event loop and reset()
 * discards. hold() arms a single-shot timer that calls open() itself, and every later change of
 * the gate drops that timer first.
 */
#include "foundation/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace {

struct WaitingWork
{
    // Turns null when the context is destroyed, which is how open() knows to skip work parked for
    // it.
    QPointer<QObject> context;
    std::function<void()> work;
};

struct FirstPaintGate
{
    bool held = false;
    std::vector<WaitingWork> waiting;
    // Opens a gate nobody opened; one per hold.
    std::unique_ptr<QTimer> limit;
};

FirstPaintGate &firstPaintGate()
{
    static FirstPaintGate gate;
    return gate;
}

// Stopped, not destroyed here: the caller may be running inside that very timer's call.
void dropLimit(FirstPaintGate &gate)
{
    if (gate.limit) {
        gate.limit->stop();
        // Giving up ownership leaves the pointer null, so a repeated call does nothing.
        gate.limit.release()->deleteLater();
    }
}

void queueFirstPaintWork(QObject *context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace

namespace AfterFirstPaint {

void run(QObject *context, std::function<void()> work)
{
    Q_ASSERT(context != nullptr);
    FirstPaintGate &gate = firstPaintGate();
    if (gate.held)
        gate.waiting.push_back(WaitingWork{context, std::move(work)});
    else
        queueFirstPaintWork(context, std::move(work));
}

void hold(std::chrono::milliseconds limit)
{
    FirstPaintGate &gate = firstPaintGate();
    gate.held = true;
    // A second hold() replaces the first limit: after holds of 5 s and then 2 s, only the 2 s
    // timer runs.
    dropLimit(gate);
    gate.limit = std::make_unique<QTimer>();
    gate.limit->setSingleShot(true);
    QObject::connect(gate.limit.get(), &QTimer::timeout, [] { open(); });
    gate.limit->start(limit);
}

void open()
{
    FirstPaintGate &gate = firstPaintGate();
    gate.held = false;
    dropLimit(gate);
    std::vector<WaitingWork> waiting = std::exchange(gate.waiting, {});
    for (WaitingWork &item : waiting) {
        if (item.context)
            queueFirstPaintWork(item.context, std::move(item.work));
    }
}

bool isHeld()
{
    return firstPaintGate().held;
}

void reset()
{
    FirstPaintGate &gate = firstPaintGate();
    gate.held = false;
    dropLimit(gate);
    gate.waiting.clear();
}

} // namespace AfterFirstPaint
