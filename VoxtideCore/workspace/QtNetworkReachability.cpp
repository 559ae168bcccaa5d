#include "workspace/QtNetworkReachability.h"

#include "foundation/AfterFirstPaint.h"
#include "workspace/WorkbenchLog.h"

QtNetworkReachability::QtNetworkReachability(BackendLoader loadBackend, QObject *parent)
    : NetworkReachability(parent)
    , m_loadBackend(std::move(loadBackend))
{
}

void QtNetworkReachability::start()
{
    // Loading a backend maps every one of Qt's network-information plugins with their
    // libraries (GLib's GIO among them) and asks the system; no request needs the path
    // before the window is up, and the state is unknown until the first report anyway.
    AfterFirstPaint::run(this, [this] { connectBackend(); });
}

QNetworkInformation *QtNetworkReachability::loadSystemBackend()
{
    // One instance serves the whole process; the first start loads it.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return nullptr;
    return QNetworkInformation::instance();
}

void QtNetworkReachability::connectBackend()
{
    QNetworkInformation *information = m_loadBackend();
    if (!information) {
        qCInfo(workbenchLog, "network: no reachability backend; the network state stays unknown");
        return;
    }
    connect(information, &QNetworkInformation::reachabilityChanged, this, &QtNetworkReachability::report);
    report(information->reachability());
}

std::optional<bool> QtNetworkReachability::isSatisfied(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Unknown:
        return std::nullopt;
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    }
    return std::nullopt;
}

void QtNetworkReachability::report(QNetworkInformation::Reachability reachability)
{
    if (const auto satisfied = isSatisfied(reachability))
        Q_EMIT pathUpdated(*satisfied);
}
