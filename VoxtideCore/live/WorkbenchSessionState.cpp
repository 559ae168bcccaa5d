/*
 * Ties isRecording to its effects, which run inside the write itself: false releases the stop
 * waiters, and a real turnover then sends its signal.
 */
#include "live/WorkbenchSessionState.h"

WorkbenchSessionState::WorkbenchSessionState(QObject *parent)
    : WorkbenchStateArea(parent)
{
    isRecording.observe([this](bool wasRecording) {
        const bool recording = isRecording.get();
        if (!recording)
            resumeStopSettlementWaiters();
        if (recording && !wasRecording)
            Q_EMIT recordingStarted();
        else if (!recording && wasRecording)
            Q_EMIT recordingEnded();
    });
}

RealtimeWaiter WorkbenchSessionState::addStopSettlementWaiter()
{
    RealtimeWaiter waiter;
    // Copies of a waiter share one state, so finishing the stored copy resumes whoever awaits the
    // returned one.
    m_stopSettlementWaiters.push_back(waiter);
    return waiter;
}

void WorkbenchSessionState::resumeStopSettlementWaiters()
{
    // Emptied first: a waiter resumed here that waits again joins the next round.
    for (const RealtimeWaiter &waiter : std::exchange(m_stopSettlementWaiters, {}))
        waiter.finish();
}
