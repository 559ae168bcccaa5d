/*
 * Reduces the loaded settings to either one notice or the values the sheet shows. The checks run
 * in order and the first that fails returns its notice alone, so the address, switches and consent
 * lines are filled only after all have passed. A change still being saved is laid over those
 * values separately.
 */
#include "account/EmailPreferencesContent.h"

#include "account/EmailPreferencesCopy.h"
#include "model/EmailConsent.h"

EmailPreferencesContent EmailPreferencesContent::of(const std::optional<EmailPreferences> &settings)
{
    EmailPreferencesContent content;
    if (!settings || !settings->available || !settings->sender.isComplete()) {
        content.notice = EmailPreferencesCopy::unavailable();
        return content;
    }
    const QString address = settings->address.value_or(QString()).trimmed();
    if (settings->addressStatus != EmailAddressStatus::ok) {
        content.notice = EmailPreferencesCopy::addressNote(settings->addressStatus);
        return content;
    }
    // A status of ok does not prove there is an address: a missing one, or one of blanks only, is
    // empty after trimming.
    if (address.isEmpty()) {
        content.notice = EmailPreferencesCopy::addressNote(EmailAddressStatus::noAddress);
        return content;
    }
    content.address = address;
    content.balanceReminders = settings->balanceReminders;
    content.promotions = settings->promotions;
    content.consentLines = EmailConsent::lines(address, settings->sender);
    return content;
}

bool shownEmailPreference(EmailPreferencesChange::Setting setting, const EmailPreferencesContent &content,
                          const std::optional<EmailPreferencesChange> &saving)
{
    // With promotions stored as false and a change to true being saved, promotions shows true and
    // balanceReminders keeps its stored value.
    if (saving && saving->setting == setting)
        return saving->value;
    return setting == EmailPreferencesChange::Setting::balanceReminders ? content.balanceReminders : content.promotions;
}
