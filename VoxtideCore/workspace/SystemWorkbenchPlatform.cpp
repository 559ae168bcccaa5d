/*
 * Builds the desktop's audio, window, network and sleep services and hands them to the workbench
 * model. The sound server and the window system are made once in the constructor and lent out by
 * reference, so callers must not outlive this object. The two monitors are made anew on each call
 * and belong to the caller.
 */
#include "workspace/SystemWorkbenchPlatform.h"

#include "audio/SoundServerOnFirstUse.h"
#include "audio/X11WindowSystem.h"
#include "workspace/LogindSleepWakeMonitor.h"
#include "workspace/QtNetworkReachability.h"

SystemWorkbenchPlatform::SystemWorkbenchPlatform(Options options)
    : m_sleepBusAddress(std::move(options.sleepBusAddress))
    , m_soundServer(std::make_unique<SoundServerOnFirstUse>(std::move(options.pulseServer)))
    , m_windows(std::make_unique<X11WindowSystem>(std::move(options.x11Display)))
{
}

// Defaulted here because the header only forward-declares the two owned classes, and unique_ptr
// needs the complete types to delete them.
SystemWorkbenchPlatform::~SystemWorkbenchPlatform() = default;

AudioDeviceDirectory &SystemWorkbenchPlatform::deviceDirectory()
{
    return m_soundServer->directory();
}

AudioCaptureBackend &SystemWorkbenchPlatform::captureBackend()
{
    return m_soundServer->captureBackend();
}

WindowSystem &SystemWorkbenchPlatform::windowSystem()
{
    return *m_windows;
}

std::unique_ptr<NetworkReachability> SystemWorkbenchPlatform::makeNetworkReachability()
{
    return std::make_unique<QtNetworkReachability>();
}

std::unique_ptr<SleepWakeMonitor> SystemWorkbenchPlatform::makeSleepWakeMonitor()
{
    return std::make_unique<LogindSleepWakeMonitor>(m_sleepBusAddress);
}
