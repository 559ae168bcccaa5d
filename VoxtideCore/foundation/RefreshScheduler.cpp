#include "foundation/RefreshScheduler.h"

#include <QMetaObject>

RefreshScheduler::RefreshScheduler(QObject *owner, std::function<void()> refresh)
    : QObject(owner)
    , m_refresh(std::move(refresh))
{
}

RefreshScheduler::~RefreshScheduler() = default;

void RefreshScheduler::schedule()
{
    if (m_isScheduled)
        return;
    m_isScheduled = true;
    QMetaObject::invokeMethod(this, &RefreshScheduler::runQueued, Qt::QueuedConnection);
}

void RefreshScheduler::flush()
{
    runQueued();
}

void RefreshScheduler::runQueued()
{
    // A flushed refresh leaves its queued call behind, which finds nothing to do.
    if (!m_isScheduled)
        return;
    // Cleared first: a change the refresh itself makes queues the next one.
    m_isScheduled = false;
    ++m_runCount;
    m_refresh();
}
