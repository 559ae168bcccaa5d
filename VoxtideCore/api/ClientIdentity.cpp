/*
 * Writes the client's name and version into a request's raw headers. The name follows from the
 * distribution, the version from the running application.
 */
#include "api/ClientIdentity.h"

#include <QCoreApplication>

namespace ClientIdentity {

QString clientName(AppDistribution distribution)
{
    return distribution == AppDistribution::direct ? QStringLiteral("mac-direct") : QStringLiteral("mac-store");
}

QString clientVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

void apply(QNetworkRequest &request, AppDistribution distribution)
{
    // setRawHeader replaces an earlier value, so applying this twice leaves one of each header.
    request.setRawHeader("X-Client", clientName(distribution).toUtf8());
    request.setRawHeader("X-Client-Version", clientVersion().toUtf8());
}

} // namespace ClientIdentity
