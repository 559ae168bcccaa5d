/*
 * Builds the menu as a flat list, in which dividers are entries like the others. Whether email
 * preferences and account deletion appear depends on the offers; the legal pages and "Sign out"
 * are added regardless.
 */
#include "auth/AccountMenuEntries.h"

std::vector<AccountMenuEntry> accountMenuEntries(const AccountMenuOffers &offers, bool showsDividers)
{
    using Action = AccountMenuEntry::Action;
    std::vector<AccountMenuEntry> entries;
    const auto divide = [&] {
        if (showsDividers)
            entries.push_back(AccountMenuEntry{Action::divider, std::nullopt, {}, false});
    };
    if (offers.emailPreferences) {
        entries.push_back(
            AccountMenuEntry{Action::emailPreferences, std::nullopt, QStringLiteral("Email preferences\u2026"), false});
        // Inside the condition, so that a menu without email preferences does not start with a
        // divider.
        divide();
    }
    for (const LegalLink link : LegalLinks::requiredLinks)
        entries.push_back(AccountMenuEntry{Action::legal, link, LegalLinks::title(link), false});
    divide();
    entries.push_back(AccountMenuEntry{Action::signOut, std::nullopt, QStringLiteral("Sign out"), true});
    if (offers.accountDeletion)
        entries.push_back(
            AccountMenuEntry{Action::deleteAccount, std::nullopt, QStringLiteral("Delete account\u2026"), true});
    return entries;
}
