/*
 * Turns one flipped switch into the body of a change request. forChange sets only the member of
 * the switch that changed, and toJson writes what is set, so the other switch stays out of the
 * body.
 */
#include "model/EmailPreferencesUpdate.h"

#include "foundation/JsonCoding.h"
#include "model/EmailConsent.h"

EmailPreferencesUpdate EmailPreferencesUpdate::forChange(EmailPreferencesChange change, EmailPreferenceSource source)
{
    EmailPreferencesUpdate update;
    update.source = source;
    switch (change.setting) {
    case EmailPreferencesChange::Setting::balanceReminders:
        update.balanceReminders = change.value;
        break;
    case EmailPreferencesChange::Setting::promotions:
        update.promotions = change.value;
        // Switching promotions off gives a body with "promotions" false and the source, but no
        // wording.
        if (change.value)
            update.wording = EmailConsent::version();
        break;
    }
    return update;
}

QJsonObject EmailPreferencesUpdate::toJson() const
{
    QJsonObject object{{QStringLiteral("source"), rawValue(source)}};
    Json::insertIfPresent(object, QLatin1StringView("balanceReminders"), balanceReminders);
    Json::insertIfPresent(object, QLatin1StringView("promotions"), promotions);
    Json::insertIfPresent(object, QLatin1StringView("wording"), wording);
    return object;
}
