#pragma once

#include "workspace/NetworkReachability.h"

#include <QNetworkInformation>

#include <optional>

// The network path as Qt's network information sees it (NetworkManager on the desktop).
// Without a usable backend it never reports, so the model's network state stays unknown.
// The backend loads after the main window's first paint (see AfterFirstPaint).
class QtNetworkReachability final : public NetworkReachability
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtNetworkReachability)

public:
    using NetworkReachability::NetworkReachability;

    void start() override;

    // Whether a reachability counts as a usable path: any network at all, even one
    // without the internet, is; none when the system does not know.
    [[nodiscard]] static std::optional<bool> isSatisfied(QNetworkInformation::Reachability reachability);

private:
    void loadBackend();
    void report(QNetworkInformation::Reachability reachability);
};
