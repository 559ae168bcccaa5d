/*
 * Recognises an update demand in an answer on the calling thread, then stores and announces it on
 * the gate's own thread.
 */
#include "api/ClientUpdateGate.h"

#include <QCoreApplication>
#include <QThread>

ClientUpdateGate::ClientUpdateGate(QObject *parent)
    : QObject(parent)
{
}

ClientUpdateGate &ClientUpdateGate::shared()
{
    static ClientUpdateGate *const gate = [] {
        auto *g = new ClientUpdateGate;
        // The first use may come on a worker thread; without the move, queued publications would
        // go to that thread's event loop.
        if (auto *app = QCoreApplication::instance())
            g->moveToThread(app->thread());
        return g;
    }();
    return *gate;
}

void ClientUpdateGate::report(int statusCode, const QByteArray &body)
{
    const auto demand = ClientUpdateRequired::fromResponse(statusCode, body);
    if (!demand)
        return;
    // The reset count is captured now: if it is 0 here and reset() makes it 1 before the call
    // runs, the demand is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, demand = *demand, resets = m_resets.load()] {
            if (resets == m_resets.load())
                publish(demand);
        },
        Qt::QueuedConnection);
}

void ClientUpdateGate::publish(const ClientUpdateRequired &demand)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_required)
        return;
    m_required = demand;
    Q_EMIT requiredChanged();
}

void ClientUpdateGate::reset()
{
    Q_ASSERT(QThread::currentThread() == thread());
    ++m_resets;
    if (!m_required)
        return;
    m_required.reset();
    Q_EMIT requiredChanged();
}
