#pragma once

#include "workbench/FakeWorkbenchPlatform.h"
#include "workbench/WorkbenchPlatform.h"

// The fakes, except for the live session's socket: the real websocket, so that the
// stand-in back end sees what the service would.
class StandInSocketPlatform final : public WorkbenchPlatform
{
public:
    [[nodiscard]] AudioDeviceDirectory &deviceDirectory() override { return fakes.deviceDirectory(); }
    [[nodiscard]] AudioCaptureBackend &captureBackend() override { return fakes.captureBackend(); }
    [[nodiscard]] WindowSystem &windowSystem() override { return fakes.windowSystem(); }
    [[nodiscard]] RealtimeSocketFactory realtimeSocketFactory() override { return {}; }
    [[nodiscard]] std::unique_ptr<NetworkReachability> makeNetworkReachability() override
    {
        return fakes.makeNetworkReachability();
    }
    [[nodiscard]] std::unique_ptr<SleepWakeMonitor> makeSleepWakeMonitor() override
    {
        return fakes.makeSleepWakeMonitor();
    }
    [[nodiscard]] WorkbenchClock &clock() override { return fakes.clock(); }

    FakeWorkbenchPlatform fakes;
};
