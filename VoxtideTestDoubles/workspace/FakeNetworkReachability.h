#pragma once

#include "workspace/NetworkReachability.h"

// A network path that the test sets.
class FakeNetworkReachability final : public NetworkReachability
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeNetworkReachability)

public:
    using NetworkReachability::NetworkReachability;

    void start() override { m_started = true; }
    [[nodiscard]] bool isStarted() const { return m_started; }

    // Reports a path, as the system would on a change.
    void report(bool satisfied) { Q_EMIT pathUpdated(satisfied); }

private:
    bool m_started = false;
};
