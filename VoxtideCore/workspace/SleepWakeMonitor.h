#pragma once

#include <QObject>

// Tells when the computer woke from sleep.
//
// Main thread only.
class SleepWakeMonitor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SleepWakeMonitor)

public:
    using QObject::QObject;
    ~SleepWakeMonitor() override = default;

    virtual void start() = 0;

Q_SIGNALS:
    void didWake();
};
