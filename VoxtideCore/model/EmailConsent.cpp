/*
 * Composes the marketing consent as two lines: the template with the address filled in, then the
 * sender's details joined by commas.
 */
#include "model/EmailConsent.h"

namespace EmailConsent {

QString version()
{
    return QStringLiteral("v1");
}

QString templateText()
{
    return QStringLiteral("Send me news and offers from Voxtide at {address}. You can unsubscribe at any time.");
}

QStringList lines(const QString &address, const EmailSender &sender)
{
    return {
        templateText().replace(QStringLiteral("{address}"), address),
        QStringList{sender.name, sender.address, sender.contact}.join(QStringLiteral(", ")),
    };
}

} // namespace EmailConsent
