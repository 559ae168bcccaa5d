// The account's workspace on its own: whose data is shown, when the account counts as changed
// for work still running, and the restriction card's bookkeeping.

#include "workspace/AccountWorkspace.h"

#include "auth/TestJwt.h"
#include "support/EventLoopWaits.h"
#include "support/PendingEvents.h"
#include "support/RunCoro.h"
#include "support/TestStrings.h"
#include "workspace/ModelTestAccess.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <thread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {


// Builds AccountWorkspace objects around bare clients and checks owner, epoch guards, restriction,
// banner and the report of a refused token. Some tests call the single steps of an owner change
// themselves, setAccessToken followed by beginNewOwner or clearAccountDetails, while others run
// the whole sequence through applyAccessToken. Work still running is represented by a ResumeGuard,
// a coroutine step waiting on a timer, or a callback copied out of the client, so that each can be
// made to finish after the account has moved on.
QString tokenOf(const QString &subject)
{
    return AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), subject}});
}

// Sets just the user id and the token and leaves the rest of the client at its defaults, including
// the callback for refused tokens.
SessionAPIClient clientWith(std::optional<QString> userID, std::optional<QString> token)
{
    SessionAPIClient client;
    client.userID = std::move(userID);
    client.accessToken = std::move(token);
    return client;
}

TEST(AccountWorkspaceTest, TheOwnerIsTheTokensSubjectElseTheTrimmedUserIDAndNoneSignedOut)
{
    // Having credentials and having an owner are separate answers. The text opaque yields no
    // subject, so the owner comes from the trimmed user id; a blank user id gives no owner but
    // still counts as a credential; signed out, both are denied even with a full client.
    const struct
    {
        const char *name;
        std::optional<QString> userID;
        std::optional<QString> token;
        bool signedOut;
        std::optional<QString> owner;
        bool credentials;
    } cases[] = {
        {"the token's subject wins over the user id", s("user-id"), tokenOf(s("subject")), false, s("subject"), true},
        {"a token without a subject falls back on the user id", s(" user-id "), s("opaque"), false, s("user-id"), true},
        {"the user id alone, trimmed", s("  user-id\n"), std::nullopt, false, s("user-id"), true},
        {"a blank user id is nobody", s("   "), std::nullopt, false, std::nullopt, true},
        {"nothing at all", std::nullopt, std::nullopt, false, std::nullopt, false},
        {"signed out shows nobody's data whatever the client holds", s("user-id"), tokenOf(s("subject")), true,
         std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AccountWorkspace workspace(clientWith(c.userID, c.token), s("anonymous"));
        // Set by hand, so that signed out can be combined with a client that still holds a user id
        // and a token.
        ModelTestAccess::setAnonymousWorkspace(workspace, c.signedOut);
        EXPECT_EQ(workspace.currentUserID(), c.owner);
        EXPECT_EQ(workspace.hasAPICredentials(), c.credentials);
    }
}

TEST(AccountWorkspaceTest, ANewOwnerEndsTheWorkOfThePreviousOneButNotWorkThatMustFinish)
{
    AccountWorkspace workspace(clientWith(std::nullopt, tokenOf(s("ada"))), s("anonymous"));
    auto owner = std::make_unique<QObject>();
    QSignalSpy announced(&workspace, &AccountWorkspace::accountChanged);

    // The guard remembers the epoch it was made in and watches the given object. It is current
    // while the epoch is unchanged and the object exists, and alive as long as the object exists.
    const ResumeGuard started = workspace.guard(owner.get());
    EXPECT_TRUE(started.current());

    // A token refreshed for the same owner is no change of account.
    workspace.setAccessToken(tokenOf(s("ada")));
    EXPECT_TRUE(started.current());
    EXPECT_EQ(announced.count(), 0);

    // Setting the token and beginning the new owner are two steps here; together they must
    // announce the change once.
    workspace.setAccessToken(tokenOf(s("grace")));
    workspace.beginNewOwner();
    EXPECT_EQ(announced.count(), 1);
    EXPECT_FALSE(started.current()) << "an answer for the previous owner is dropped";
    EXPECT_TRUE(started.alive()) << "work that finishes whatever the account goes on";
    EXPECT_TRUE(workspace.guard(owner.get()).current()) << "work started for the new owner counts";

    // Destroying the object ends both answers, so even work that may outlast an account stops with
    // the object it belongs to.
    owner.reset();
    EXPECT_FALSE(started.alive());
    EXPECT_FALSE(started.current());
}

TEST(AccountWorkspaceTest, SigningOutShowsTheAnonymousWorkspaceAndClearsTheAccountsCard)
{
    AccountWorkspace workspace(clientWith(std::nullopt, tokenOf(s("ada"))), s("anonymous"));
    const AccountRestriction restriction = AccountRestriction::make(AccountRestriction::Kind::suspended);
    // The return value tells whether anything changed: true for the first report, false when the
    // same restriction comes again.
    EXPECT_TRUE(workspace.recordRestriction(restriction));
    EXPECT_FALSE(workspace.recordRestriction(restriction)) << "the same restriction again changes nothing";
    EXPECT_TRUE(workspace.currentAccountRestriction());

    // The sign-out is also done in two steps. The restriction belongs to the account, so its card
    // must not remain in the anonymous workspace.
    workspace.setAccessToken(std::nullopt);
    workspace.clearAccountDetails();
    EXPECT_TRUE(workspace.isAnonymousWorkspace());
    EXPECT_FALSE(workspace.currentUserID());
    EXPECT_FALSE(workspace.hasAPICredentials());
    EXPECT_FALSE(workspace.currentAccountRestriction());
}

TEST(AccountWorkspaceTest, TokensAppliedWhileAnotherIsUnderWayTakeEffectInTheOrderAsked)
{
    // A sign-in whose owner change is still under way when the sign-out comes: the sign-out
    // is the last word, and the workspace ends signed out.
    AccountWorkspace workspace(clientWith(std::nullopt, std::nullopt), s("anonymous"));
    QTimer gate;
    gate.setSingleShot(true);
    bool held = false;
    // Blocks the first owner change until the timer fires and lets later ones through at once.
    // Without the flag, the sign-out's own change would wait for a single-shot timer that has
    // already fired.
    workspace.addOwnerChangeStep([&]() -> QCoro::Task<void> {
        if (held)
            co_return;
        held = true;
        co_await qCoro(&gate, &QTimer::timeout);
    });
    // The task runs as far as the blocked step before the call returns, which is why the flag can
    // be checked right away.
    QCoro::Task<void> signIn = workspace.applyAccessToken(tokenOf(s("ada")));
    ASSERT_TRUE(held) << "the sign-in waits in its owner change";
    QCoro::Task<void> signOut = workspace.applyAccessToken(std::nullopt);
    // A timer of zero fires only when the event loop turns, which happens in runCoro below. Both
    // tokens have been asked for by then, and the sign-in is already waiting for the signal.
    gate.start(0);
    runCoro(std::move(signIn));
    runCoro(std::move(signOut));
    // Had the sign-out overtaken the waiting sign-in, ada's token would have been applied last and
    // these would fail.
    EXPECT_TRUE(workspace.isAnonymousWorkspace());
    EXPECT_FALSE(workspace.hasAPICredentials());
}

TEST(AccountWorkspaceTest, TheBannerTakesReportsUnlessASheetCapturesThemAndItsCloseButtonClearsIt)
{
    AccountWorkspace workspace(SessionAPIClient{}, s("anonymous"));
    workspace.bannerSink().report(s("Connection refused"));
    EXPECT_EQ(workspace.banner().bannerError.get(), s("Connection refused"));

    // While a sheet supplies a capture, its sink writes there and not to the banner; close hands
    // back the message that was captured.
    const auto capture = std::make_shared<SheetErrorCapture>();
    workspace.errorSink(capture).report(s("Couldn't rename the course."));
    EXPECT_EQ(workspace.banner().bannerError.get(), s("Connection refused")) << "the sheet's own failure stays in it";
    EXPECT_EQ(capture->close(), s("Couldn't rename the course."));

    workspace.dismissBanner();
    EXPECT_FALSE(workspace.banner().bannerError.get());
}

// A token the service refuses reaches the sign-in's hook on the workspace's own thread,
// whichever copy of the client sent the request and from whichever thread; a client set
// later reports too, and a workspace that is gone hears nothing.
TEST(AccountWorkspaceTest, ARefusedTokenReachesTheSignInOnTheWorkspacesThread)
{
    auto workspace = std::make_unique<AccountWorkspace>(clientWith(std::nullopt, s("tok-1")), s("anonymous"));
    QStringList refused;
    workspace->setOnAccessTokenRejected([&refused](const QString &token) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        refused.append(token);
    });

    // The copy carries the callback with it, so the other thread can report without touching the
    // workspace object.
    const SessionAPIClient copy = workspace->apiClient();
    ASSERT_TRUE(copy.onAccessTokenRefused);
    // The thread has ended before the next line reads the list, so there is no race on it. The
    // list is still empty because the report waits for this thread's event loop, which waitUntil
    // then runs.
    std::thread([copy] { copy.onAccessTokenRefused(s("tok-1")); }).join();
    EXPECT_TRUE(refused.isEmpty()) << "told on a later turn of the workspace's thread";
    ASSERT_TRUE(waitUntil([&] { return !refused.isEmpty(); }));
    EXPECT_EQ(refused, QStringList{s("tok-1")});

    // The new client arrives without a callback, so the workspace has to attach its own when the
    // client is set. The report then brings the count to two.
    workspace->setAPIClient(clientWith(std::nullopt, s("tok-2")));
    workspace->apiClient().onAccessTokenRefused(s("tok-2"));
    ASSERT_TRUE(waitUntil([&] { return refused.size() == 2; }));
    EXPECT_EQ(refused.last(), s("tok-2"));

    // This copy keeps its callback after the workspace is destroyed, so the callback itself has to
    // notice that its target is gone.
    const SessionAPIClient outliving = workspace->apiClient();
    workspace.reset();
    outliving.onAccessTokenRefused(s("tok-2"));
    // Gives a report that was posted by mistake the chance to arrive; without this turn of the
    // loop the unchanged count would prove nothing.
    processPendingEvents();
    EXPECT_EQ(refused.size(), 2);
}

// A banner that asked the user to sign in goes once a token comes; other failures stay.
TEST(AccountWorkspaceTest, ASignInAnswersTheBannerThatAskedForIt)
{
    // Two things must come together for the banner to go: its text is one of the two sign-in
    // requests, and a token is applied. The third case has the text without a token, the fourth a
    // token with another text, and both keep the banner.
    const struct
    {
        QString shown;
        std::optional<QString> token;
        bool stays;
    } cases[] = {
        {APIClientError::notSignedInDescription(), tokenOf(s("ada")), false},
        {APIClientError::signInRequiredDescription(), tokenOf(s("ada")), false},
        {APIClientError::notSignedInDescription(), std::nullopt, true},
        {s("Connection refused"), tokenOf(s("ada")), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        AccountWorkspace workspace(clientWith(std::nullopt, std::nullopt), s("anonymous"));
        workspace.bannerSink().report(c.shown);
        runCoro(workspace.applyAccessToken(c.token));
        EXPECT_EQ(workspace.banner().bannerError.get(), c.stays ? std::optional(c.shown) : std::nullopt);
    }
}

} // namespace
