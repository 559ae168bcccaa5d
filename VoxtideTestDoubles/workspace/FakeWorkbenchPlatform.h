#pragma once

#include "audio/FakeAudioDeviceDirectory.h"
#include "audio/FakeCaptureBackend.h"
#include "audio/FakeWindowSystem.h"
#include "realtime/FakeRealtimeSocket.h"
#include "workspace/FakeNetworkReachability.h"
#include "workspace/FakeSleepWakeMonitor.h"
#include "workspace/ManualWorkbenchClock.h"
#include "workspace/SystemWorkbenchClock.h"
#include "workspace/WorkbenchPlatform.h"

#include <QList>
#include <QPointer>

// The platform of tests: devices, streams, windows, sockets, the network path and wakes
// are all driven by the test through the fakes it hands out.
class FakeWorkbenchPlatform final : public WorkbenchPlatform
{
public:
    FakeWorkbenchPlatform() = default;
    FakeWorkbenchPlatform(const FakeWorkbenchPlatform &) = delete;
    FakeWorkbenchPlatform &operator=(const FakeWorkbenchPlatform &) = delete;

    [[nodiscard]] AudioDeviceDirectory &deviceDirectory() override { return directory; }
    [[nodiscard]] AudioCaptureBackend &captureBackend() override { return backend; }
    [[nodiscard]] WindowSystem &windowSystem() override { return windows; }
    // The fake sockets, or the real websocket when the test talks to a server.
    [[nodiscard]] RealtimeSocketFactory realtimeSocketFactory() override
    {
        return realSockets ? RealtimeSocketFactory() : sockets.factory();
    }
    [[nodiscard]] std::unique_ptr<NetworkReachability> makeNetworkReachability() override;
    [[nodiscard]] std::unique_ptr<SleepWakeMonitor> makeSleepWakeMonitor() override;
    // The computer's clock unless the test asked for manualTime before building the model.
    [[nodiscard]] WorkbenchClock &clock() override
    {
        return manualTime ? static_cast<WorkbenchClock &>(manualClock) : systemClock;
    }

    FakeAudioDeviceDirectory directory;
    FakeCaptureBackend backend;
    FakeWindowSystem windows;
    FakeRealtimeSocketFactory sockets;
    // Set before building the model.
    bool realSockets = false;
    QPointer<FakeNetworkReachability> network;
    QPointer<FakeSleepWakeMonitor> sleepWake;
    bool manualTime = false;
    ManualWorkbenchClock manualClock;
    SystemWorkbenchClock systemClock;
};
