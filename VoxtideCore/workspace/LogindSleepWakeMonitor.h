#pragma once

#include "workspace/SleepWakeMonitor.h"

#include <QString>

// Wake from sleep as systemd-logind announces it: its "PrepareForSleep" signal with
// false, sent once the system is back. Without a system bus (or logind) nothing is
// ever reported.
class LogindSleepWakeMonitor final : public SleepWakeMonitor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogindSleepWakeMonitor)

public:
    // An empty address means the system bus; tests give a private bus of their own.
    explicit LogindSleepWakeMonitor(QString busAddress = {}, QObject *parent = nullptr);
    ~LogindSleepWakeMonitor() override;

    void start() override;

    static constexpr const char *service = "org.freedesktop.login1";
    static constexpr const char *path = "/org/freedesktop/login1";
    static constexpr const char *interface = "org.freedesktop.login1.Manager";

private Q_SLOTS:
    void prepareForSleep(bool start);

private:
    QString m_busAddress;
    QString m_connectionName; // of a private bus connection; empty for the system bus
    bool m_started = false;
};
