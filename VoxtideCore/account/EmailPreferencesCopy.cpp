/*
 * Supplies the fixed English wording for the e-mail settings and for changes that fail. The texts
 * take no part in decisions: EmailPreferencesContent picks the notices and EmailPreferencesFailure
 * the error messages. Only the address line and the address note depend on an argument.
 */
#include "account/EmailPreferencesCopy.h"

namespace EmailPreferencesCopy {

QString title()
{
    return QStringLiteral("Email preferences");
}

QString balanceRemindersTitle()
{
    return QStringLiteral("Balance reminders");
}

QString balanceRemindersDetail()
{
    return QStringLiteral("An email when your remaining balance runs low.");
}

QString promotionsTitle()
{
    return QStringLiteral("News and offers");
}

QString unavailable()
{
    return QStringLiteral("Email settings are not available right now.");
}

// Answers a refused change, so it adds that nothing was changed; unavailable() is the notice for
// settings that cannot be shown at all.
QString unavailableNothingChanged()
{
    return QStringLiteral("Email settings are not available right now. Nothing was changed.");
}

QString addressRefused()
{
    return QStringLiteral("We cannot write to this account's email address, so news and offers were not turned on.");
}

QString rateLimited()
{
    return QStringLiteral("Too many changes in a short time. Wait a minute, then try again.");
}

QString unreachable()
{
    return QStringLiteral("Could not reach Voxtide. Check your connection and try again.");
}

QString signInExpired()
{
    return QStringLiteral("Your sign-in has expired. Sign in again to change email settings.");
}

QString saveFailed()
{
    return QStringLiteral("Email settings could not be saved. Please try again.");
}

QString addressLine(const QString &address)
{
    // The address is appended as given, so trimming is left to the caller; EmailPreferencesContent
    // stores it trimmed.
    return QStringLiteral("Emails are sent to ") + address;
}

QString addressNote(EmailAddressStatus status)
{
    // There is no default label, so a compiler that checks enum switches can point out a status
    // added later.
    switch (status) {
    case EmailAddressStatus::applePlaceholder:
        return QStringLiteral("This account signs in with Apple and has no email address we can write to, so email "
                              "reminders are unavailable.");
    case EmailAddressStatus::appleRelay:
        return QStringLiteral("This account uses an Apple private relay address, which we cannot write to yet, so "
                              "email reminders are unavailable.");
    case EmailAddressStatus::unverified:
        return QStringLiteral("This account's email address is not verified, so email reminders are unavailable.");
    // Both share the general text below. EmailPreferencesContent passes noAddress itself when the
    // status is ok but the address is blank.
    case EmailAddressStatus::ok:
    case EmailAddressStatus::noAddress:
        break;
    }
    return QStringLiteral("This account has no email address we can write to, so email reminders are unavailable.");
}

} // namespace EmailPreferencesCopy
