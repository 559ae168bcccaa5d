// The account's e-mail settings in the workspace against the stand-in: loading them (also as
// part of every token applied), saving one change at a time, and the late answers that must
// change nothing; and the account's deletion request.

#include "account/EmailPreferencesCopy.h"
#include "auth/TestJwt.h"
#include "model/APIClientError.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/ModelTestAccess.h"

#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {

using Outcome = EmailPreferencesChangeOutcome;
const QByteArray settingsPath = "/api/v1/account/email-preferences";

QString signedToken(const QString &subject)
{
    return AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), subject}});
}

class AccountEmailPreferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString &subject : {QStringLiteral("ada"), QStringLiteral("grace")}) {
            backend.acceptToken(subject, signedToken(subject));
            // The server's state is reached through its own thread, here and in the helpers below,
            // so that the test does not touch it while a request is being handled.
            backend.onServerThread([subject](StandInServer &, StandInState &state) {
                StandInAccount &account = state.account.account(subject);
                // The address contains the subject, so a test can tell from it whose settings are
                // shown.
                account.email = subject + QStringLiteral("@example.test");
            });
        }
        workspace = std::make_unique<AccountWorkspace>(
            SessionAPIClient{backend.apiBaseURL(), std::nullopt, std::nullopt, HTTPSession(&manager)},
            QStringLiteral("anonymous"));
    }

    void signIn(const QString &subject) { runCoro(workspace->applyAccessToken(signedToken(subject))); }
    const std::optional<EmailPreferences> &settings() const { return workspace->state().emailPreferences.get(); }
    // Holds the next answer to this method on the settings path, and that one alone: a later
    // request of the same kind is answered at once. The caller keeps the shared pointer in order
    // to release the answer.
    void hold(const QByteArray &method, std::shared_ptr<StandInHold> held)
    {
        backend.onServerThread(
            [&](StandInServer &server, StandInState &) { server.holdNextAnswer(method, settingsPath, held); });
    }
    void release(const std::shared_ptr<StandInHold> &held)
    {
        backend.onServerThread([&](StandInServer &, StandInState &) { held->release(); });
    }
    // Reads what the service has stored and not what the workspace shows. It relies on the call to
    // the server thread having finished before the local value is returned.
    bool storedPromotions(const QString &subject)
    {
        bool on = false;
        backend.onServerThread(
            [&](StandInServer &, StandInState &state) { on = state.account.account(subject).promotions; });
        return on;
    }

    // Members are destroyed in reverse order, so the workspace goes first, while the network
    // manager and the server it uses still exist.
    StandInBackend backend;
    QNetworkAccessManager manager;
    std::unique_ptr<AccountWorkspace> workspace;
};

TEST_F(AccountEmailPreferences, EveryTokenAppliedReadsTheSettingsOfTheAccountShownAndSignedOutThereAreNone)
{
    signIn(QStringLiteral("ada"));
    ASSERT_TRUE(settings());
    EXPECT_EQ(settings()->address, QStringLiteral("ada@example.test"));

    signIn(QStringLiteral("grace"));
    ASSERT_TRUE(settings());
    EXPECT_EQ(settings()->address, QStringLiteral("grace@example.test"));

    // Drops the reads made by the two sign-ins, so that the empty list at the end speaks for the
    // signed-out part alone.
    backend.clearRequests();
    runCoro(workspace->applyAccessToken(std::nullopt));
    EXPECT_FALSE(settings());
    runCoro(workspace->loadEmailPreferences());
    EXPECT_FALSE(settings());
    EXPECT_TRUE(backend.requests("GET", settingsPath).isEmpty()) << "signed out, nothing is asked";
}

TEST_F(AccountEmailPreferences, AFailedReadClearsTheSettingsAndARestrictionIsRecorded)
{
    signIn(QStringLiteral("ada"));
    ASSERT_TRUE(settings());

    backend.queueAnswer("GET", settingsPath, StandInAnswer::json(500, R"({"error":"internal"})"));
    runCoro(workspace->loadEmailPreferences());
    EXPECT_FALSE(settings());

    // The queued failure was used up by one read, so this one gets the regular answer. The
    // settings are back, which gives the 423 below something to clear.
    runCoro(workspace->loadEmailPreferences());
    ASSERT_TRUE(settings());
    backend.queueAnswer("GET", settingsPath, StandInAnswer::json(423, R"({"error":"account_suspended"})"));
    runCoro(workspace->loadEmailPreferences());
    EXPECT_FALSE(settings());
    ASSERT_TRUE(workspace->currentAccountRestriction());
    EXPECT_EQ(workspace->currentAccountRestriction()->kind(), AccountRestriction::Kind::suspended);
}

TEST_F(AccountEmailPreferences, AnAnswerForThePreviousAccountIsDropped)
{
    signIn(QStringLiteral("ada"));
    const auto held = std::make_shared<StandInHold>();
    // Set after the sign-in, whose own read would otherwise be the one held.
    hold("GET", held);
    backend.clearRequests();
    QCoro::Task<void> late = workspace->loadEmailPreferences();
    // Ada's request must have reached the server before grace signs in. Otherwise the hold could
    // catch the read of grace's sign-in, and that sign-in would wait for a release that comes
    // later.
    ASSERT_TRUE(waitUntil([&] { return !backend.requests("GET", settingsPath).isEmpty(); }));

    signIn(QStringLiteral("grace"));
    ASSERT_TRUE(settings());
    release(held);
    runCoro(std::move(late));
    ASSERT_TRUE(settings());
    EXPECT_EQ(settings()->address, QStringLiteral("grace@example.test")) << "ada's answer came too late";
}

TEST_F(AccountEmailPreferences, AChangeIsSavedOnceAndASecondOneWhileItIsSavedSendsNothing)
{
    signIn(QStringLiteral("ada"));
    const auto held = std::make_shared<StandInHold>();
    hold("PUT", held);
    backend.clearRequests();
    QCoro::Task<Outcome> first = workspace->changeEmailPreferences(EmailPreferencesChange::promotions(true));
    // The task runs up to its first wait when called, so the change is already marked as being
    // saved before an answer exists. This mark is what turns the second change away.
    EXPECT_EQ(workspace->state().emailPreferencesSaving.get(), EmailPreferencesChange::promotions(true));
    ASSERT_TRUE(waitUntil([&] { return !backend.requests("PUT", settingsPath).isEmpty(); }));

    // Returns while the first change is still held, so it is refused on the spot and not queued
    // behind it. The PUT count of one below confirms that it was never sent.
    EXPECT_EQ(runCoro(workspace->changeEmailPreferences(EmailPreferencesChange::balanceReminders(false))),
              Outcome::of(Outcome::Kind::superseded));
    release(held);
    EXPECT_EQ(runCoro(std::move(first)), Outcome::of(Outcome::Kind::saved));

    EXPECT_EQ(backend.requests("PUT", settingsPath).size(), 1);
    EXPECT_FALSE(workspace->state().emailPreferencesSaving.get());
    ASSERT_TRUE(settings());
    EXPECT_TRUE(settings()->promotions);
    // The refused change asked for false; the value still being true shows that it left no trace.
    EXPECT_TRUE(settings()->balanceReminders);
    EXPECT_TRUE(storedPromotions(QStringLiteral("ada")));
}

TEST_F(AccountEmailPreferences, AFailedChangeSaysWhyAndRereadsWhenItMayHaveReachedTheService)
{
    // With promotions(true) asked for, the re-read decides the outcome where there is one. After
    // the 409 it finds false, so the change failed; after the 500 it finds true, so the change
    // counts as saved in spite of the error. The 429 and the 423 give their outcome without a
    // re-read.
    const struct
    {
        const char *name;
        int status;
        QByteArray body;
        bool storedAfter; // what the re-read finds for news and offers
        Outcome outcome;
        bool rereads;
    } cases[] = {
        {"too many changes", 429, R"({"error":"rate_limited"})", false,
         Outcome::failed(EmailPreferencesCopy::rateLimited()), false},
        {"the address is refused and the re-read shows it off", 409, R"({"code":"email_address_unavailable"})", false,
         Outcome::failed(EmailPreferencesCopy::addressRefused()), true},
        {"a server failure whose change went through", 500, R"({"error":"internal"})", true,
         Outcome::of(Outcome::Kind::saved), true},
        {"a restriction", 423, R"({"error":"account_banned"})", false, Outcome::of(Outcome::Kind::restricted), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh workspace, since a restriction or settings from the case before
        // would carry over.
        SetUp();
        signIn(QStringLiteral("ada"));
        // Stored after the sign-in has read the settings. In the server failure case the workspace
        // therefore still shows the false left by the case before, and the true expected at the
        // end can only come from the re-read.
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            state.account.account(QStringLiteral("ada")).promotions = c.storedAfter;
        });
        backend.queueAnswer("PUT", settingsPath, StandInAnswer::json(c.status, c.body));
        // Removes the read made by the sign-in, so that the GET count below is the number of
        // re-reads.
        backend.clearRequests();

        EXPECT_EQ(runCoro(workspace->changeEmailPreferences(EmailPreferencesChange::promotions(true))), c.outcome);
        EXPECT_EQ(backend.requests("GET", settingsPath).size(), c.rereads ? 1 : 0);
        EXPECT_FALSE(workspace->state().emailPreferencesSaving.get());
        if (c.rereads) {
            ASSERT_TRUE(settings());
            EXPECT_EQ(settings()->promotions, c.storedAfter) << "the switch shows what the service holds";
        }
    }
}

TEST_F(AccountEmailPreferences, AChangeAnsweredAfterAnAccountSwitchLeavesTheNewAccountAlone)
{
    signIn(QStringLiteral("ada"));
    const auto held = std::make_shared<StandInHold>();
    hold("PUT", held);
    backend.clearRequests();
    QCoro::Task<Outcome> change = workspace->changeEmailPreferences(EmailPreferencesChange::promotions(true));
    ASSERT_TRUE(waitUntil([&] { return !backend.requests("PUT", settingsPath).isEmpty(); }));

    signIn(QStringLiteral("grace"));
    // Grace's answer waits too, so that hers is still in flight when ada's comes.
    const auto gracesHeld = std::make_shared<StandInHold>();
    hold("PUT", gracesHeld);
    QCoro::Task<Outcome> gracesChange = workspace->changeEmailPreferences(EmailPreferencesChange::balanceReminders(false));
    // Ada's change is still unanswered, yet grace's is accepted: a pending change blocks others in
    // its own account, not those of the account that follows.
    ASSERT_TRUE(workspace->state().emailPreferencesSaving.get());
    // Two requests are ada's and grace's. Waiting for both makes sure that hers is held on the
    // server before ada's answer is let go.
    ASSERT_TRUE(waitUntil([&] { return backend.requests("PUT", settingsPath).size() == 2; }));
    release(held);
    EXPECT_EQ(runCoro(std::move(change)), Outcome::of(Outcome::Kind::superseded));
    EXPECT_EQ(workspace->state().emailPreferencesSaving.get(), EmailPreferencesChange::balanceReminders(false))
        << "ada's finish does not end grace's change";
    release(gracesHeld);
    EXPECT_EQ(runCoro(std::move(gracesChange)), Outcome::of(Outcome::Kind::saved));
    ASSERT_TRUE(settings());
    EXPECT_EQ(settings()->address, QStringLiteral("grace@example.test"));
    // Ada asked for promotions and grace did not, so a true here would mean that ada's answer had
    // been written into grace's settings.
    EXPECT_FALSE(settings()->promotions);
}

TEST_F(AccountEmailPreferences, SignedOutADeletionIsRefusedWithoutARequest)
{
    backend.clearRequests();
    try {
        runCoro(workspace->deleteAccount());
        // Reached only when nothing was thrown; the refusal is expected as an exception and not as
        // a result.
        ADD_FAILURE() << "no refusal";
    } catch (const APIClientError &error) {
        EXPECT_EQ(error.statusCode(), 401);
        EXPECT_EQ(error.bodyText(), QStringLiteral("Sign in to delete your account"));
    }
    // The 401 checked above was therefore made by the workspace itself and is not an answer from
    // the service.
    EXPECT_TRUE(backend.requests("DELETE", "/api/v1/account").isEmpty());
}

} // namespace
