/*
 * Reduces the sign-in state, the identity and a restriction to the texts an account card shows.
 * make() picks the displayed name in falling order: the identity's own name, the usable part of
 * its e-mail address, then "Signed in". The initial is cut from the chosen name, and a restriction
 * adds a badge and sometimes a line; accessibilityLabel() then joins the result into one string.
 */
#include "auth/AccountCardSummary.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

const QString signedInName = QStringLiteral("Signed in");

// The first user-perceived character (a whole emoji, a letter with its
// combining marks).
QString firstGrapheme(const QString &text)
{
    // The finder starts at position 0, so the next boundary ends the first grapheme; empty text
    // has no boundary above 0 and comes back as it is.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text;
}

QString restrictionBadgeText(AccountRestriction::Kind kind)
{
    switch (kind) {
    case AccountRestriction::Kind::suspended:
        return QStringLiteral("Account suspended");
    case AccountRestriction::Kind::banned:
        return QStringLiteral("Account banned");
    case AccountRestriction::Kind::signedOut:
        return QStringLiteral("Signed out on all devices");
    }
    // Every kind returns above; a new one needs its own case, since reaching this line is
    // undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

} // namespace

std::optional<QString> AccountCardSummary::usableNamePart(const QString &email)
{
    const QStringList pieces = email.split(QLatin1Char('@'));
    // Split at the first "@" only: anything after it, further "@" included, is
    // the domain.
    if (pieces.size() < 2)
        return std::nullopt;
    const QString name = pieces.front();
    // "ann@b@c" gives the name "ann" and, from index 4, the domain "b@c".
    const QString domain = email.mid(name.size() + 1);
    if (name.isEmpty() || domain.isEmpty())
        return std::nullopt;
    // The relay's forwarding addresses are random words, no name of the person's.
    if (domain.compare(QStringLiteral(VOXTIDE_PRIVATE_RELAY_EMAIL_DOMAIN), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return name;
}

std::optional<AccountCardSummary> AccountCardSummary::make(const HostedAuthManager::State &state,
                                                           const std::optional<AccountIdentity> &identity,
                                                           const std::optional<AccountRestriction> &restriction)
{
    if (!state.is(HostedAuthManager::State::Case::signedIn))
        return std::nullopt;

    AccountCardSummary summary;
    summary.displayName = signedInName;
    if (identity) {
        summary.email = identity->email;
        std::optional<QString> name = identity->name;
        if (!name && identity->email)
            name = usableNamePart(*identity->email);
        // A name that is present but empty is not replaced by the address: the title stays "Signed
        // in" and the initial unset.
        if (name && !name->isEmpty()) {
            summary.displayName = *name;
            // Upper-casing can lengthen the text: "ß" becomes "SS".
            summary.initial = firstGrapheme(*name).toUpper();
        }
    }

    if (restriction) {
        summary.badge = Badge{BadgeKind::restricted, restrictionBadgeText(restriction->kind())};
        // The standard reason says no more than the badge.
        if (restriction->reason() != AccountRestriction::standardReason(restriction->kind()))
            summary.statusLine = restriction->reason();
    }
    return summary;
}

QString AccountCardSummary::accessibilityLabel() const
{
    QStringList parts{QStringLiteral("Account: ") + displayName};
    if (badge)
        parts.append(badge->text);
    if (statusLine)
        parts.append(*statusLine);
    return parts.join(QStringLiteral(", "));
}

QString AccountCardSummary::signedOutAccessibilityLabel()
{
    return QStringLiteral("Account: Not signed in");
}
