#pragma once

#include "workspace/SystemWorkbenchClock.h"
#include "workspace/WorkbenchPlatform.h"

#include <QByteArray>
#include <QString>

#include <memory>

class SoundServerOnFirstUse;
class X11WindowSystem;

// The desktop: the sound server through libpulse (connected on first use), windows on X11, the websocket of the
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

    // Connects to the sound server once the device list or a capture is first needed;
    // never blocks on it.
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

private:
    QString m_sleepBusAddress;
    SystemWorkbenchClock m_clock;
    std::unique_ptr<SoundServerOnFirstUse> m_soundServer;
    std::unique_ptr<X11WindowSystem> m_windows;
};
