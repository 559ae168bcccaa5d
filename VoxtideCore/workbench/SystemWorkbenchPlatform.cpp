/*
 * Owns one device directory, capture backend and window system for its lifetime and lends them by
 * reference, while each request for a network or sleep monitor makes a new one the caller owns.
 */
#include "workbench/SystemWorkbenchPlatform.h"

#include "audio/PulseCaptureBackend.h"
#include "audio/PulseContext.h"
#include "audio/PulseDeviceDirectory.h"
#include "audio/X11WindowSystem.h"
#include "workbench/LogindSleepWakeMonitor.h"
#include "workbench/QtNetworkReachability.h"

SystemWorkbenchPlatform::SystemWorkbenchPlatform(Options options)
    : m_sleepBusAddress(std::move(options.sleepBusAddress))
    , m_pulse(std::make_unique<PulseContext>(std::move(options.pulseServer)))
    , m_directory(std::make_unique<PulseDeviceDirectory>(*m_pulse))
    , m_backend(std::make_unique<PulseCaptureBackend>(*m_pulse))
    , m_windows(std::make_unique<X11WindowSystem>(std::move(options.x11Display)))
{
}

// Defaulted here, where the forward-declared types are complete, as unique_ptr needs to delete
// them; reverse member order destroys the backend and the directory before their PulseContext.
SystemWorkbenchPlatform::~SystemWorkbenchPlatform() = default;

AudioDeviceDirectory &SystemWorkbenchPlatform::deviceDirectory()
{
    return *m_directory;
}

AudioCaptureBackend &SystemWorkbenchPlatform::captureBackend()
{
    return *m_backend;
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
