#pragma once

#include "model/AppDistribution.h"

#include <QNetworkRequest>
#include <QString>

// Names this build on every request to the back end ("X-Client", "X-Client-Version").
namespace ClientIdentity {

// The wire names stay as the back end knows them, whatever the desktop platform.
[[nodiscard]] QString clientName(AppDistribution distribution);

// The application's version (QCoreApplication::applicationVersion), or "0" without one.
[[nodiscard]] QString clientVersion();

void apply(QNetworkRequest &request, AppDistribution distribution);

} // namespace ClientIdentity
