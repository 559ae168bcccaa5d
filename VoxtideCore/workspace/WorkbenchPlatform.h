#pragma once

#include "realtime/RealtimeSocket.h"

#include <memory>

class AudioCaptureBackend;
class AudioDeviceDirectory;
class NetworkReachability;
class SleepWakeMonitor;
class WindowSystem;
class WorkbenchClock;

// What the workbench model works through on this computer: the sound server's devices
// and record streams, the window list, the realtime sockets, the network path and the
// wake from sleep. SystemWorkbenchPlatform is the real one, FakeWorkbenchPlatform the
// tests'; the application picks one in one place.
//
// Main thread only. Outlives every model built on it.
class WorkbenchPlatform
{
public:
    virtual ~WorkbenchPlatform() = default;

    [[nodiscard]] virtual AudioDeviceDirectory &deviceDirectory() = 0;
    [[nodiscard]] virtual AudioCaptureBackend &captureBackend() = 0;
    [[nodiscard]] virtual WindowSystem &windowSystem() = 0;
    // The sockets of the live session; an empty factory means the real websocket.
    [[nodiscard]] virtual RealtimeSocketFactory realtimeSocketFactory() = 0;
    // New, not started; the model starts and owns them.
    [[nodiscard]] virtual std::unique_ptr<NetworkReachability> makeNetworkReachability() = 0;
    [[nodiscard]] virtual std::unique_ptr<SleepWakeMonitor> makeSleepWakeMonitor() = 0;
    [[nodiscard]] virtual WorkbenchClock &clock() = 0;
};
