#include "auth/AccountRestrictionState.h"
#include "auth/AccountValuePrinting.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using RestrictionKind = AccountRestriction::Kind;

const AccountRestriction suspended = AccountRestriction::make(RestrictionKind::suspended);
const AccountRestriction banned = AccountRestriction::make(RestrictionKind::banned);
const AccountRestriction revoked = AccountRestriction::make(RestrictionKind::signedOut);

// An alert waiting to be shown, and whether it outlives a clear or an account change:
// only those that sign the user out do.
struct PendingAlert
{
    AccountRestriction pending;
    bool kept;
};
const PendingAlert pendingAlerts[] = {{suspended, false}, {banned, true}, {revoked, true}};

TEST(AccountRestrictionState, AnnouncesARestrictionOnceUntilTheStandingClears)
{
    AccountRestrictionState state;
    EXPECT_TRUE(state.record(suspended));
    EXPECT_FALSE(state.record(suspended));
    EXPECT_EQ(state.alert(), suspended);
    EXPECT_FALSE(state.alertSignsOut());

    EXPECT_EQ(state.takeAlert(), suspended);
    EXPECT_EQ(state.takeAlert(), std::nullopt);
    EXPECT_FALSE(state.record(suspended));
    EXPECT_EQ(state.alert(), std::nullopt);
    EXPECT_EQ(state.current(), suspended);

    state.clear();
    EXPECT_EQ(state, AccountRestrictionState());
    EXPECT_TRUE(state.record(suspended));
    EXPECT_EQ(state.alert(), suspended);
}

TEST(AccountRestrictionState, ANewRestrictionReplacesThePendingAlert)
{
    AccountRestrictionState state;
    EXPECT_TRUE(state.record(suspended));
    EXPECT_TRUE(state.record(banned));
    EXPECT_EQ(state.alert(), banned);
    EXPECT_TRUE(state.alertSignsOut());

    // Same kind with another reason is another card; a suspension does not sign out.
    const AccountRestriction appeal = AccountRestriction::make(RestrictionKind::suspended, QStringLiteral("Under review"));
    EXPECT_TRUE(state.record(appeal));
    EXPECT_EQ(state.alert(), appeal);
    EXPECT_EQ(state.lastAlerted(), appeal);
    EXPECT_FALSE(state.alertSignsOut());

    // Taking the alert also drops its sign-out.
    EXPECT_TRUE(state.record(revoked));
    EXPECT_TRUE(state.alertSignsOut());
    EXPECT_EQ(state.takeAlert(), revoked);
    EXPECT_FALSE(state.alertSignsOut());
    EXPECT_EQ(state.current(), revoked);
}

TEST(AccountRestrictionState, ClearKeepsOnlyAPendingSignOut)
{
    for (const PendingAlert &c : pendingAlerts) {
        SCOPED_TRACE(qPrintable(c.pending.id()));
        AccountRestrictionState state;
        state.record(c.pending);
        state.clear();
        EXPECT_EQ(state.current(), std::nullopt);
        EXPECT_EQ(state.lastAlerted(), std::nullopt);
        EXPECT_EQ(state.alert(), c.kept ? std::optional(c.pending) : std::nullopt);
        EXPECT_EQ(state.alertSignsOut(), c.kept);
        // Nothing remembers it as alerted, so meeting it again announces it again.
        EXPECT_TRUE(state.record(c.pending));
    }
}

TEST(AccountRestrictionState, AccountChangeKeepsAPendingSignOutCardWithoutItsSignOut)
{
    for (const PendingAlert &c : pendingAlerts) {
        SCOPED_TRACE(qPrintable(c.pending.id()));
        AccountRestrictionState state;
        state.record(c.pending);
        state.resetForAccountChange();
        if (!c.kept) {
            EXPECT_EQ(state, AccountRestrictionState());
            continue;
        }
        EXPECT_EQ(state.alert(), c.pending);
        EXPECT_EQ(state.lastAlerted(), c.pending);
        EXPECT_EQ(state.current(), std::nullopt);
        EXPECT_FALSE(state.alertSignsOut());
        // The kept card is not raised a second time for the new account.
        EXPECT_FALSE(state.record(c.pending));
        EXPECT_EQ(state.current(), c.pending);
    }

    // A taken alert is not brought back by the change.
    AccountRestrictionState state;
    state.record(banned);
    (void)state.takeAlert();
    state.resetForAccountChange();
    EXPECT_EQ(state, AccountRestrictionState());
}

} // namespace
