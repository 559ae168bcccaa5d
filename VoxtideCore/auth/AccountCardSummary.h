#pragma once

#include "auth/HostedAuthManager.h"
#include "model/AccountIdentity.h"
#include "model/AccountRestriction.h"

#include <QString>

#include <optional>

// What the account card says about the signed-in account: the name it shows,
// the e-mail line, the avatar's initial, and the badge and line of a restricted
// account. Computed afresh from the sign-in manager and the account's standing
// on every refresh.
//
// Plain value; any thread.
struct AccountCardSummary
{
    enum class BadgeKind { restricted };

    struct Badge
    {
        BadgeKind kind = BadgeKind::restricted;
        QString text;

        friend bool operator==(const Badge &, const Badge &) = default;
    };

    QString displayName; // never empty: "Signed in" when nothing better is known
    std::optional<QString> email;
    std::optional<QString> initial; // the first grapheme of the name, upper-cased
    std::optional<Badge> badge;
    std::optional<QString> statusLine;

    // The summary of the account `state` and `identity` describe, with the
    // account's current `restriction`; none unless signed in (signing in and a
    // failed sign-in show the signed-out card too).
    [[nodiscard]] static std::optional<AccountCardSummary> make(const HostedAuthManager::State &state,
                                                                const std::optional<AccountIdentity> &identity,
                                                                const std::optional<AccountRestriction> &restriction);

    // The name part of an address that can stand for a person's name: what comes
    // before its first "@", unless nothing does, nothing follows, or the address
    // is one of the relay addresses that hide a person's real one. None
    // otherwise.
    [[nodiscard]] static std::optional<QString> usableNamePart(const QString &email);

    // "Account: " and the name, then the badge and the status line, joined with
    // ", ".
    [[nodiscard]] QString accessibilityLabel() const;
    // What a screen reader hears for the card while nobody is signed in.
    [[nodiscard]] static QString signedOutAccessibilityLabel();

    friend bool operator==(const AccountCardSummary &, const AccountCardSummary &) = default;
};
