#include "model/EmailPreferences.h"

#include "foundation/JsonCoding.h"

namespace {

using L = QLatin1StringView;

QString trimmedText(const QJsonObject &object, QLatin1StringView key)
{
    return Json::lenientString(object, key).value_or(QString()).trimmed();
}

} // namespace

EmailPreferences EmailPreferences::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "email preferences");
    EmailPreferences preferences;

    const QJsonObject sender = object.value(L("sender")).toObject(); // anything else reads as empty
    preferences.sender = EmailSender{
        trimmedText(sender, L("name")),
        trimmedText(sender, L("address")),
        trimmedText(sender, L("contact")),
    };

    const QString address = trimmedText(object, L("address"));
    if (!address.isEmpty())
        preferences.address = address;

    preferences.addressStatus =
        Json::lenientEnumeration<EmailAddressStatus>(object, L("addressStatus")).value_or(EmailAddressStatus::noAddress);
    // "ok" with nothing to write to is not ok; other statuses explain themselves without an address.
    if (!preferences.address && preferences.addressStatus == EmailAddressStatus::ok)
        preferences.addressStatus = EmailAddressStatus::noAddress;

    const auto balanceReminders = Json::lenientBoolean(object, L("balanceReminders"));
    const auto promotions = Json::lenientBoolean(object, L("promotions"));
    preferences.balanceReminders = balanceReminders.value_or(true);
    preferences.promotions = promotions.value_or(false);

    // A switch must never show a guessed value as if the server had said it.
    preferences.available = Json::lenientBoolean(object, L("available")) == true && balanceReminders.has_value()
        && promotions.has_value() && preferences.sender.isComplete();
    return preferences;
}
