/*
 * Lets a test announce a wake through wake(), which emits whether or not start() was called;
 * start() only sets a flag.
 */
#pragma once

#include "workspace/SleepWakeMonitor.h"

// A wake from sleep that the test announces.
class FakeSleepWakeMonitor final : public SleepWakeMonitor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeSleepWakeMonitor)

public:
    using SleepWakeMonitor::SleepWakeMonitor;

    void start() override { m_started = true; }
    [[nodiscard]] bool isStarted() const { return m_started; }

    void wake() { Q_EMIT didWake(); }

private:
    bool m_started = false;
};
