#pragma once

#include "workspace/NetworkReachability.h"

#include <QNetworkInformation>

#include <functional>
#include <optional>

// The network path as Qt's network information sees it (NetworkManager on the desktop).
// Without a usable backend it never reports, so the model's network state stays unknown.
// The backend loads after the main window's first paint (see AfterFirstPaint).
class QtNetworkReachability final : public NetworkReachability
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtNetworkReachability)

public:
    // Hands out the process's instance, loading Qt's backend the first time; null when the
    // system offers none.
    using BackendLoader = std::function<QNetworkInformation *()>;

    // `loadBackend` is Qt's own (loadSystemBackend) unless a test watches when it is called.
    explicit QtNetworkReachability(BackendLoader loadBackend = &QtNetworkReachability::loadSystemBackend,
                                   QObject *parent = nullptr);

    void start() override;

    [[nodiscard]] static QNetworkInformation *loadSystemBackend();

    // Whether a reachability counts as a usable path: any network at all, even one
    // without the internet, is; none when the system does not know.
    [[nodiscard]] static std::optional<bool> isSatisfied(QNetworkInformation::Reachability reachability);

private:
    void connectBackend();
    void report(QNetworkInformation::Reachability reachability);

    BackendLoader m_loadBackend;
};
