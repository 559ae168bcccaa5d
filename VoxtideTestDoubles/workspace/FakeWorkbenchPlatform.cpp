/*
 * Hands each new monitor to its caller and keeps a QPointer to the newest, which turns null when
 * the owner deletes it.
 */
#include "workspace/FakeWorkbenchPlatform.h"

std::unique_ptr<NetworkReachability> FakeWorkbenchPlatform::makeNetworkReachability()
{
    auto reachability = std::make_unique<FakeNetworkReachability>();
    network = reachability.get();
    return reachability;
}

std::unique_ptr<SleepWakeMonitor> FakeWorkbenchPlatform::makeSleepWakeMonitor()
{
    auto monitor = std::make_unique<FakeSleepWakeMonitor>();
    sleepWake = monitor.get();
    return monitor;
}
