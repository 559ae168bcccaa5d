#pragma once

#include "workbench/SystemWorkbenchClock.h"
#include "workbench/WorkbenchPlatform.h"

#include <QByteArray>
#include <QString>

#include <memory>

class PulseCaptureBackend;
class PulseContext;
class PulseDeviceDirectory;
class X11WindowSystem;

// The desktop: the sound server through libpulse, windows on X11, the websocket of the
// service, Qt's network information and logind's sleep signal.
class SystemWorkbenchPlatform final : public WorkbenchPlatform
{
public:
    struct Options
    {
        QString pulseServer;     // empty: the usual sound server
        QByteArray x11Display;   // empty: $DISPLAY
        QString sleepBusAddress; // empty: the system bus
    };

    // Connects to the sound server in the background; never blocks on it.
    explicit SystemWorkbenchPlatform(Options options = {});
    ~SystemWorkbenchPlatform() override;
    SystemWorkbenchPlatform(const SystemWorkbenchPlatform &) = delete;
    SystemWorkbenchPlatform &operator=(const SystemWorkbenchPlatform &) = delete;

    [[nodiscard]] AudioDeviceDirectory &deviceDirectory() override;
    [[nodiscard]] AudioCaptureBackend &captureBackend() override;
    [[nodiscard]] WindowSystem &windowSystem() override;
    [[nodiscard]] RealtimeSocketFactory realtimeSocketFactory() override { return {}; }
    [[nodiscard]] std::unique_ptr<NetworkReachability> makeNetworkReachability() override;
    [[nodiscard]] std::unique_ptr<SleepWakeMonitor> makeSleepWakeMonitor() override;
    [[nodiscard]] WorkbenchClock &clock() override { return m_clock; }

    [[nodiscard]] PulseContext &pulseContext() { return *m_pulse; }

private:
    QString m_sleepBusAddress;
    SystemWorkbenchClock m_clock;
    // Declared first: the directory and the backend hold handles made on it.
    std::unique_ptr<PulseContext> m_pulse;
    std::unique_ptr<PulseDeviceDirectory> m_directory;
    std::unique_ptr<PulseCaptureBackend> m_backend;
    std::unique_ptr<X11WindowSystem> m_windows;
};
