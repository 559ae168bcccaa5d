// What the account card says about an account, and the entries of its menu.

#include "auth/AccountCardSummary.h"
#include "auth/AccountMenuEntries.h"
#include "auth/AccountValuePrinting.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

namespace {

using SignInState = HostedAuthManager::State;
using RestrictionKind = AccountRestriction::Kind;

// Wraps the factory's result in an optional, so a row can hold either that result or std::nullopt
// for no identity at all.
std::optional<AccountIdentity> identity(std::optional<QString> name, std::optional<QString> email)
{
    return AccountIdentity::make(std::move(name), std::move(email));
}

// The name shown, the e-mail line and the avatar's initial, from whatever the
// identity holds.
TEST(AccountCardSummary, NamesTheAccountFromItsIdentityWithFallbacks)
{
    struct Case
    {
        const char *name;
        std::optional<AccountIdentity> identity;
        QString displayName;
        std::optional<QString> initial;
        std::optional<QString> email;
    };
    const Case cases[] = {
        {"no identity", std::nullopt, s("Signed in"), std::nullopt, std::nullopt},
        {"a name and an address", identity(s("ada lovelace"), s("ada@uni.test")), s("ada lovelace"), s("A"),
         s("ada@uni.test")},
        {"an address only", identity(std::nullopt, s("ann@uni.test")), s("ann"), s("A"), s("ann@uni.test")},
        {"a relay address", identity(std::nullopt, s("x7rq2@privaterelay.appleid.com")), s("Signed in"), std::nullopt,
         s("x7rq2@privaterelay.appleid.com")},
        {"a relay address in capitals", identity(std::nullopt, s("X7RQ2@PrivateRelay.AppleID.com")), s("Signed in"),
         std::nullopt, s("X7RQ2@PrivateRelay.AppleID.com")},
        {"nothing before the only @", identity(std::nullopt, s("@uni.test")), s("Signed in"), std::nullopt,
         s("@uni.test")},
        {"nothing after the @", identity(std::nullopt, s("ann@")), s("Signed in"), std::nullopt, s("ann@")},
        {"no @ at all", identity(std::nullopt, s("ann")), s("Signed in"), std::nullopt, s("ann")},
        {"a second @ belongs to the domain", identity(std::nullopt, s("ann@x@uni.test")), s("ann"), s("A"),
         s("ann@x@uni.test")},
        {"an emoji first", identity(s("👩🏽‍🎓 Mia"), std::nullopt), s("👩🏽‍🎓 Mia"),
         s("👩🏽‍🎓"), std::nullopt},
        {"a combining sequence first", identity(s("e\u0301lodie"), std::nullopt), s("e\u0301lodie"), s("E\u0301"),
         std::nullopt},
        {"a name in Chinese", identity(s("王小明"), std::nullopt), s("王小明"), s("王"), std::nullopt},
        {"a name in Greek, upper-cased", identity(s("ωμέγα"), std::nullopt), s("ωμέγα"), s("Ω"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<AccountCardSummary> summary
            = AccountCardSummary::make(SignInState::signedIn(), c.identity, std::nullopt);
        // Asserted, not just expected: the lines below dereference the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->displayName, c.displayName);
        EXPECT_EQ(summary->initial, c.initial);
        EXPECT_EQ(summary->email, c.email);
        // The call passed no restriction, so neither a badge nor a status line may appear,
        // whatever the identity.
        EXPECT_FALSE(summary->badge);
        EXPECT_FALSE(summary->statusLine);
    }
}

// Only a signed-in account has a card of its own; every other state shows the
// signed-out card.
TEST(AccountCardSummary, NoSummaryUnlessSignedIn)
{
    // Each state is given a named identity, so the state alone must be what leads to no summary.
    for (const SignInState &state :
         {SignInState::signedOut(), SignInState::signingIn(), SignInState::failed(s("Nope"))})
        EXPECT_FALSE(AccountCardSummary::make(state, identity(s("Ada"), std::nullopt), std::nullopt));
}

// A restricted account carries the badge of its kind, and its reason beside it
// unless the reason is the kind's standard one; the label a screen reader hears
// says all of it.
TEST(AccountCardSummary, ARestrictionShowsItsBadgeAndAnyReasonOfItsOwn)
{
    struct Case
    {
        const char *name;
        AccountRestriction restriction;
        QString badge;
        std::optional<QString> statusLine;
        QString label;
    };
    // The server's long wording is not the standard text but must count as it, hence no status
    // line in the second row. The label joins name, badge and status line with commas and leaves
    // no trailing comma for a missing part: "Unpaid invoice" gives three parts, a standard
    // suspension two.
    const Case cases[] = {
        {"a suspension for the standard reason", AccountRestriction::make(RestrictionKind::suspended),
         s("Account suspended"), std::nullopt, s("Account: N, Account suspended")},
        {"the server's long wording of a suspension",
         AccountRestriction::make(RestrictionKind::suspended,
                                  s("This account is suspended. You can still "
                                    "view, export and delete your data.")),
         s("Account suspended"), std::nullopt, s("Account: N, Account suspended")},
        {"a suspension for a reason of its own",
         AccountRestriction::make(RestrictionKind::suspended, s("Unpaid invoice")), s("Account suspended"),
         s("Unpaid invoice"), s("Account: N, Account suspended, Unpaid invoice")},
        {"a ban for a reason of its own", AccountRestriction::make(RestrictionKind::banned, s("Spam")),
         s("Account banned"), s("Spam"), s("Account: N, Account banned, Spam")},
        {"a revocation", AccountRestriction::make(RestrictionKind::signedOut), s("Signed out on all devices"),
         std::nullopt, s("Account: N, Signed out on all devices")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed name starts each label with "Account: N", so the rows differ only by their
        // restriction.
        const std::optional<AccountCardSummary> summary
            = AccountCardSummary::make(SignInState::signedIn(), identity(s("N"), std::nullopt), c.restriction);
        ASSERT_TRUE(summary);
        // The badge is an optional of its own, dereferenced just below.
        ASSERT_TRUE(summary->badge);
        EXPECT_EQ(summary->badge->kind, AccountCardSummary::BadgeKind::restricted);
        EXPECT_EQ(summary->badge->text, c.badge);
        EXPECT_EQ(summary->statusLine, c.statusLine);
        EXPECT_EQ(summary->accessibilityLabel(), c.label);
    }
    // With no identity the label uses the same fallback text as the name shown, and with no
    // restriction it ends there.
    EXPECT_EQ(AccountCardSummary::make(SignInState::signedIn(), std::nullopt, std::nullopt)->accessibilityLabel(),
              s("Account: Signed in"));
    EXPECT_EQ(AccountCardSummary::signedOutAccessibilityLabel(), s("Account: Not signed in"));
}

// The menu's entries follow what its host offers; dividers only in menus.
TEST(AccountMenuEntries, FollowWhatTheHostOffersInTheirOrder)
{
    using Action = AccountMenuEntry::Action;
    struct Case
    {
        const char *name;
        AccountMenuOffers offers;
        bool dividers;
        QStringList titles; // "-" for a divider
    };
    // Dividers stand between groups, so a missing group takes its divider with it: without the
    // e-mail entry the list starts at "Privacy Policy" and has one divider, with it two. The form
    // keeps the same five titles in the same order and drops both dividers.
    const Case cases[] = {
        {"a menu, e-mail settings not loaded: no leading divider",
         {false, false},
         true,
         {s("Privacy Policy"), s("Terms of Use (EULA)"), s("-"), s("Sign out")}},
        {"a menu offering everything",
         {true, true},
         true,
         {s("Email preferences…"), s("-"), s("Privacy Policy"), s("Terms of Use (EULA)"), s("-"), s("Sign out"),
          s("Delete account…")}},
        {"a form, without dividers",
         {true, true},
         false,
         {s("Email preferences…"), s("Privacy Policy"), s("Terms of Use (EULA)"), s("Sign out"), s("Delete account…")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList titles;
        for (const AccountMenuEntry &entry : accountMenuEntries(c.offers, c.dividers)) {
            // Writing "-" for a divider lets one list comparison check the titles, their order and
            // where the dividers fall.
            titles.append(entry.action == Action::divider ? s("-") : entry.title);
            // Comparing two bools checks both directions: signing out and deleting must be
            // destructive, and an entry of another kind, a divider included, must not be.
            EXPECT_EQ(entry.destructive, entry.action == Action::signOut || entry.action == Action::deleteAccount);
            EXPECT_EQ(entry.link.has_value(), entry.action == Action::legal);
        }
        EXPECT_EQ(titles, c.titles);
    }
    // With nothing offered and no dividers the two legal entries come first, which makes the fixed
    // indexes 0 and 1 valid.
    const std::vector<AccountMenuEntry> entries = accountMenuEntries({}, false);
    EXPECT_EQ(entries[0].link, LegalLink::privacy);
    EXPECT_EQ(entries[1].link, LegalLink::termsOfUse);
}

} // namespace
