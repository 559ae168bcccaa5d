#pragma once

#include "model/EmailSender.h"

#include <QString>
#include <QStringList>

// The consent wording shown under the news-and-offers switch. Its version goes
// with the request that switches promotions on, so the back end knows which
// wording the user agreed to; change the version whenever the wording changes.
namespace EmailConsent {

[[nodiscard]] QString version();
[[nodiscard]] QString templateText(); // holds the placeholder "{address}"

// The consent sentence for `address`, then the sender's name, address and contact.
[[nodiscard]] QStringList lines(const QString &address, const EmailSender &sender);

} // namespace EmailConsent
