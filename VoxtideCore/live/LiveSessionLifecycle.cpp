/*
 * Guards the session's stage changes and counts the stops still finishing behind it. The counters
 * are separate from the stage because a new start may begin after handOver while earlier stops
 * still owe their settle or wrapUp.
 */
#include "live/LiveSessionLifecycle.h"

bool LiveSessionLifecycle::beginStart()
{
    if (m_stage != Stage::idle)
        return false;
    m_stage = Stage::starting;
    ++m_starts;
    return true;
}

void LiveSessionLifecycle::endStart(bool running)
{
    // A stop may begin during a start; the start's late end must then leave the stopping stage
    // alone.
    if (m_stage == Stage::starting)
        m_stage = running ? Stage::running : Stage::idle;
}

bool LiveSessionLifecycle::beginStop()
{
    if (m_stage == Stage::stopping)
        return false;
    m_stage = Stage::stopping;
    ++m_stopsSettling;
    return true;
}

void LiveSessionLifecycle::handOver()
{
    if (m_stage == Stage::stopping)
        m_stage = Stage::idle;
    ++m_stopsWrappingUp;
}

void LiveSessionLifecycle::settle()
{
    Q_ASSERT(m_stopsSettling > 0);
    --m_stopsSettling;
}

void LiveSessionLifecycle::wrapUp()
{
    Q_ASSERT(m_stopsWrappingUp > 0);
    --m_stopsWrappingUp;
}
