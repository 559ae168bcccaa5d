// Account endpoints against the stand-in back end.
#include "api/ClientUpdateGate.h"
#include "api/SessionAPIClient.h"
#include "support/APIFailure.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a real SessionAPIClient against a StandInBackend that belongs to the test, so accounts,
// queued answers and recorded requests start fresh each time. The back end's state is reached
// through onServerThread, which runs the given function where the server uses that state.
class AccountEndpoints : public ::testing::Test
{
protected:
    // The spaces around the e-mail address are deliberate: the settings read later must give it
    // without them. The token has to be accepted here, since client() signs in with it by default.
    void SetUp() override
    {
        backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1"));
        backend.onServerThread([](StandInServer &, StandInState &state) {
            StandInAccount &account = state.account.account(QStringLiteral("user-1"));
            account.name = QStringLiteral("Ada");
            account.email = QStringLiteral("  ada@example.test ");
        });
    }

    // Makes a new client for each call, by default signed in as user-1. A nullopt means the
    // credential is absent, while QString("") means it is present but empty, and the tests treat
    // the two as different cases. The clients share one network manager, so a cache installed on
    // it serves them all.
    SessionAPIClient client(std::optional<QString> token = QStringLiteral("tok-1"),
                            std::optional<QString> user = QStringLiteral("user-1")) const
    {
        return SessionAPIClient{backend.apiBaseURL(), std::move(user), std::move(token), HTTPSession(&manager)};
    }

    // Copies the account out on the server thread, so the test can examine it on its own thread.
    // The lambda writes to a local by reference and therefore must have finished by the time
    // onServerThread returns.
    StandInAccount storedAccount(const QString &subject = QStringLiteral("user-1")) const
    {
        StandInAccount account;
        backend.onServerThread([&](StandInServer &, StandInState &state) { account = state.account.account(subject); });
        return account;
    }

    StandInBackend backend;
    // Mutable because client() is const but HTTPSession takes a pointer to a non-const manager.
    mutable QNetworkAccessManager manager;
};

// Without a token and a user id the client answers for itself. The settings and deletion calls
// fail with a 401 that has its own text for each purpose, while the support chat identity is
// simply absent. The empty request list at the end shows that these 401s did not come from the
// back end.
TEST_F(AccountEndpoints, WithoutCredentialsNothingIsSent)
{
    struct Credentials
    {
        std::optional<QString> token;
        std::optional<QString> user;
    };
    // Empty strings count as missing when neither credential has any content.
    for (const Credentials &none : {Credentials{}, Credentials{QString(""), QString("")},
                                    Credentials{QString(""), std::nullopt}}) {
        const SessionAPIClient anonymous = client(none.token, none.user);
        EXPECT_EQ(apiFailure(anonymous.fetchEmailPreferences()),
                  APIClientError::httpStatus(401, QStringLiteral("Sign in to change email settings")));
        EXPECT_EQ(apiFailure(anonymous.updateEmailPreferences(EmailPreferencesUpdate::forChange(
                      EmailPreferencesChange::promotions(false), EmailPreferenceSource::macos))),
                  APIClientError::httpStatus(401, QStringLiteral("Sign in to change email settings")));
        EXPECT_EQ(apiFailure(anonymous.deleteAccount()),
                  APIClientError::httpStatus(401, QStringLiteral("Sign in to delete your account")));
        EXPECT_EQ(runCoro(anonymous.fetchSupportChatIdentity()), std::nullopt);
    }
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(AccountEndpoints, EmailPreferencesAreReadFromTheServer)
{
    const std::optional<EmailPreferences> preferences = runCoro(client().fetchEmailPreferences());
    ASSERT_TRUE(preferences.has_value());
    EXPECT_TRUE(preferences->available);
    EXPECT_EQ(preferences->address, QStringLiteral("ada@example.test"));
    EXPECT_EQ(preferences->addressStatus, EmailAddressStatus::ok);
    EXPECT_FALSE(preferences->promotions);
    EXPECT_EQ(preferences->sender.contact, QStringLiteral("support@voxtide.example"));

    const RecordedRequest request = backend.requests().first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.target, QByteArray("/api/v1/account/email-preferences"));
    // A GET has no body, so it must not declare a content type either.
    EXPECT_FALSE(request.header("Content-Type").has_value());
    EXPECT_TRUE(request.body.isEmpty());
}

// The first answer allows itself to be cached for an hour and has promotions on; the second
// request meets the account's real state, where they are off. Had the cache been used, the second
// read would again give true and the back end would have counted one request instead of two.
TEST_F(AccountEndpoints, EmailPreferencesNeverComeFromACache)
{
    QTemporaryDir cacheDir;
    auto *cache = new QNetworkDiskCache(&manager);
    cache->setCacheDirectory(cacheDir.path());
    // The manager takes ownership of the cache.
    manager.setCache(cache);
    StandInAnswer cacheable =
        StandInAnswer::json(200, R"({"available":true,"promotions":true,"balanceReminders":true})");
    cacheable.headers.append({QByteArray("Cache-Control"), QByteArray("max-age=3600")});
    backend.queueAnswer("GET", "/api/v1/account/email-preferences", cacheable);

    EXPECT_TRUE(runCoro(client().fetchEmailPreferences())->promotions);
    EXPECT_FALSE(runCoro(client().fetchEmailPreferences())->promotions);
    EXPECT_EQ(backend.requests().size(), 2);
}

// A 404 has two meanings. For a read it says that the account has no settings, which is a normal
// result, nullopt. For a change it says that nothing was saved, so it must reach the caller as an
// error.
TEST_F(AccountEndpoints, ANotFoundReadIsNoSettingsButANotFoundChangeFails)
{
    backend.onServerThread([](StandInServer &, StandInState &state) {
        state.account.account(QStringLiteral("user-1")).hasEmailSettings = false;
    });
    EXPECT_EQ(runCoro(client().fetchEmailPreferences()), std::nullopt);
    const APIClientError change = apiFailure(client().updateEmailPreferences(
        EmailPreferencesUpdate::forChange(EmailPreferencesChange::balanceReminders(false), EmailPreferenceSource::macos)));
    EXPECT_EQ(change.statusCode(), 404);

    // The back end keeps no e-mail settings for a guest.
    EXPECT_EQ(runCoro(client(std::nullopt, QStringLiteral("guest:0f0e")).fetchEmailPreferences()), std::nullopt);

    // An empty token with a user id passes the credentials test, so the request goes out;
    // the back end refuses the empty bearer.
    backend.clearRequests();
    EXPECT_EQ(apiFailure(client(QString(""), QStringLiteral("user-1")).fetchEmailPreferences()).statusCode(), 401);
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().first().header("x-user-id"), QByteArray("user-1"));
}

// Each queued answer is used up by the request after it. Text that is not JSON and JSON that is
// not an object both count as an invalid response, whereas a 500 keeps its status and body so that
// the caller can tell a refusal from an unreadable answer.
TEST_F(AccountEndpoints, UnreadableOrRefusedSettingsAnswers)
{
    backend.queueAnswer("GET", "/api/v1/account/email-preferences", StandInAnswer::json(200, "not json"));
    EXPECT_EQ(apiFailure(client().fetchEmailPreferences()).kind(), APIClientError::Kind::invalidResponse);
    backend.queueAnswer("GET", "/api/v1/account/email-preferences", StandInAnswer::json(200, "[]"));
    EXPECT_EQ(apiFailure(client().fetchEmailPreferences()).kind(), APIClientError::Kind::invalidResponse);
    backend.queueAnswer("GET", "/api/v1/account/email-preferences", StandInAnswer::json(500, "down"));
    EXPECT_EQ(apiFailure(client().fetchEmailPreferences()), APIClientError::httpStatus(500, QStringLiteral("down")));
    backend.queueAnswer("PUT", "/api/v1/account/email-preferences", StandInAnswer::json(200, "{"));
    EXPECT_EQ(apiFailure(client().updateEmailPreferences(EmailPreferencesUpdate::forChange(
                  EmailPreferencesChange::promotions(false), EmailPreferenceSource::macos)))
                  .kind(),
              APIClientError::Kind::invalidResponse);
}

// Follows three changes on one account, in an order that matters: each step starts from the
// settings the previous one left.
TEST_F(AccountEndpoints, AChangeIsSentAsTheUpdateAndAnsweredWithTheSettings)
{
    const EmailPreferences on = runCoro(client().updateEmailPreferences(
        EmailPreferencesUpdate::forChange(EmailPreferencesChange::promotions(true), EmailPreferenceSource::macos)));
    EXPECT_TRUE(on.promotions);
    const RecordedRequest put = backend.requests().last();
    EXPECT_EQ(put.method, QByteArray("PUT"));
    EXPECT_EQ(put.target, QByteArray("/api/v1/account/email-preferences"));
    EXPECT_EQ(put.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(QJsonDocument::fromJson(put.body).object(),
              (QJsonObject{{QStringLiteral("promotions"), true},
                           {QStringLiteral("source"), QStringLiteral("macos")},
                           {QStringLiteral("wording"), QStringLiteral("v1")}}));
    // The wording the user agreed to is stored with the account, not just checked on arrival.
    EXPECT_EQ(storedAccount().promotionsConsentWording, QStringLiteral("v1"));
    EXPECT_TRUE(runCoro(client().fetchEmailPreferences())->promotions);

    // Only the reminders are sent, so promotions must still be on from the first change.
    const EmailPreferences remindersOff = runCoro(client().updateEmailPreferences(
        EmailPreferencesUpdate::forChange(EmailPreferencesChange::balanceReminders(false), EmailPreferenceSource::ios)));
    EXPECT_FALSE(remindersOff.balanceReminders);
    EXPECT_TRUE(remindersOff.promotions);
    EXPECT_EQ(QJsonDocument::fromJson(backend.requests().last().body).object(),
              (QJsonObject{{QStringLiteral("balanceReminders"), false}, {QStringLiteral("source"), QStringLiteral("ios")}}));

    // Switching promotions on without agreeing to the wording is refused and changes nothing.
    EmailPreferencesUpdate withoutConsent;
    // Built by hand because forChange would add the wording that this step needs to be absent.
    withoutConsent.promotions = true;
    // Promotions are still on from the first change. They are switched off directly in the state,
    // so that the last check can show that the refused update did not switch them on.
    backend.onServerThread([](StandInServer &, StandInState &state) {
        state.account.account(QStringLiteral("user-1")).promotions = false;
    });
    EXPECT_EQ(apiFailure(client().updateEmailPreferences(withoutConsent)).errorCode(), QStringLiteral("consent_required"));
    EXPECT_FALSE(storedAccount().promotions);
}

// The hash is computed here independently, as an HMAC-SHA256 of the user id in lower-case hex, and
// must equal the one received. A change to the signed text, the key or the encoding on one side
// alone would fail this.
TEST_F(AccountEndpoints, TheSupportChatIdentityIsSignedForTheAccount)
{
    const std::optional<SupportChatIdentity> identity = runCoro(client().fetchSupportChatIdentity());
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->identifier, QStringLiteral("user-1"));
    const QByteArray expectedHash =
        QMessageAuthenticationCode::hash("user-1", "standin-support-chat-secret", QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(identity->identifierHash, QString::fromLatin1(expectedHash));
    EXPECT_EQ(identity->name, QStringLiteral("Ada"));

    const RecordedRequest request = backend.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.target, QByteArray("/api/v1/support/chat-identity"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    // The request names no user in its body: an empty object is sent, and the account follows from
    // the credentials.
    EXPECT_EQ(request.body, QByteArray("{}"));
}

// The caller gets nullopt and no exception, whatever went wrong. The first answer has both fields
// but a 500 status, so the body must not be believed on its own; the second has a good status but
// no hash.
TEST_F(AccountEndpoints, EveryFailureOfTheSupportChatIdentityIsNoIdentity)
{
    StandInAnswer drop;
    drop.dropConnection = true;
    const StandInAnswer answers[] = {
        StandInAnswer::json(500, R"({"identifier":"x","identifierHash":"y"})"),
        StandInAnswer::json(200, R"({"identifier":"x"})"),
        StandInAnswer::json(200, "nonsense"),
        StandInAnswer::empty(204),
    };
    for (const StandInAnswer &answer : answers) {
        backend.queueAnswer("POST", "/api/v1/support/chat-identity", answer);
        EXPECT_EQ(runCoro(client().fetchSupportChatIdentity()), std::nullopt) << answer.body.data();
    }
    // Several drops are queued so that a request sent again after a lost connection meets another
    // drop. With a single one, a repeat could reach the ordinary answer and return an identity.
    for (int i = 0; i < 3; ++i)
        backend.queueAnswer("POST", "/api/v1/support/chat-identity", drop);
    EXPECT_EQ(runCoro(client().fetchSupportChatIdentity()), std::nullopt);

    // Only a signed-in account has an identity to sign.
    EXPECT_EQ(runCoro(client(std::nullopt, QStringLiteral("guest:0f0e")).fetchSupportChatIdentity()), std::nullopt);
    // A user id without a token is not enough, even when it names an existing account.
    EXPECT_EQ(runCoro(client(std::nullopt, QStringLiteral("user-1")).fetchSupportChatIdentity()), std::nullopt);
}

// The identity call hides its failures, but a 426 must not be lost with them: the caller still
// gets nullopt, and the demand is reported separately through the shared ClientUpdateGate.
TEST_F(AccountEndpoints, AnUpdateDemandOnTheSupportChatStillReachesTheGate)
{
    backend.queueAnswer("POST", "/api/v1/support/chat-identity",
                        StandInAnswer::json(426, R"({"code":"client_update_required","message":"Update now.",
                                                     "updateUrl":"https://example.test/get"})"));
    EXPECT_EQ(runCoro(client().fetchSupportChatIdentity()), std::nullopt);
    // Pending events are run before the gate is read, so a demand that arrives through the event
    // loop is counted.
    QCoreApplication::processEvents();
    ASSERT_TRUE(ClientUpdateGate::shared().required().has_value());
    EXPECT_EQ(ClientUpdateGate::shared().required()->message, QStringLiteral("Update now."));
}

// Sets up two tokens for user-1 and a second account beside it, deletes user-1, then checks both
// sides: what belonged to the first account is gone and what belonged to the second remains.
TEST_F(AccountEndpoints, DeletingTheAccountForgetsItAndEndsItsTokens)
{
    backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1b"));
    backend.acceptToken(QStringLiteral("user-2"), QStringLiteral("tok-2"));
    // Starts a session as the given client and returns its id, which is later looked up in the
    // back end's state.
    const auto startSession = [](const SessionAPIClient &c) {
        return runCoro(c.createSession(LanguageCode::english, {LanguageCode::french}, AudioInputKind::microphone,
                                       AcademicSubject::general, true, std::nullopt, std::nullopt, false))
            .sessionId;
    };
    const QString mine = startSession(client());
    const QString theirs = startSession(client(QStringLiteral("tok-2"), QStringLiteral("user-2")));
    // Both accounts get a recording with the same id, r1. A deletion that went by recording id
    // alone would remove both, and the last check below would fail.
    backend.onServerThread([](StandInServer &, StandInState &state) {
        state.insights.recording(QStringLiteral("user-1"), QStringLiteral("r1")).autoStatus = QStringLiteral("pending");
        state.insights.recording(QStringLiteral("user-2"), QStringLiteral("r1")).autoStatus = QStringLiteral("pending");
    });

    runCoro(client().deleteAccount());

    // Taken before any further call, while the deletion is still the last request.
    const RecordedRequest request = backend.requests().last();
    EXPECT_EQ(request.method, QByteArray("DELETE"));
    EXPECT_EQ(request.target, QByteArray("/api/v1/account"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.body, QByteArray(R"({"confirmation":"DELETE"})"));

    // Every token of the account is gone; other accounts keep theirs and their data.
    EXPECT_EQ(apiFailure(client().fetchEmailPreferences()).statusCode(), 401);
    // This token was never used for the deletion, so its refusal shows that the account's tokens
    // end together.
    EXPECT_EQ(apiFailure(client(QStringLiteral("tok-1b")).fetchEmailPreferences()).statusCode(), 401);
    EXPECT_TRUE(runCoro(client(QStringLiteral("tok-2"), QStringLiteral("user-2")).fetchEmailPreferences()).has_value());
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        EXPECT_TRUE(state.account.deletedSubjects.contains(QStringLiteral("user-1")));
        EXPECT_FALSE(state.account.accounts.contains(QStringLiteral("user-1")));
        EXPECT_FALSE(state.sessions.sessions.contains(mine));
        EXPECT_TRUE(state.sessions.sessions.contains(theirs));
        EXPECT_FALSE(state.insights.recordings.contains(InsightState::recordingKey(QStringLiteral("user-1"), QStringLiteral("r1"))));
        EXPECT_TRUE(state.insights.recordings.contains(InsightState::recordingKey(QStringLiteral("user-2"), QStringLiteral("r1"))));
    });
}

// Tries four sets of credentials that get past the client but do not prove ownership of the
// account.
TEST_F(AccountEndpoints, OnlyTheAccountsOwnBearerTokenDeletesIt)
{
    // The client's credentials test passes on a user id alone; the back end still refuses.
    struct Attempt
    {
        const char *name;
        std::optional<QString> token;
        std::optional<QString> user;
    };
    const Attempt attempts[] = {
        {"userIdOnly", std::nullopt, QStringLiteral("user-1")},
        {"emptyTokenWithUserId", QString(""), QStringLiteral("user-1")},
        {"forgedTokenWithUserId", QStringLiteral("forged"), QStringLiteral("user-1")},
        {"guest", std::nullopt, QStringLiteral("guest:0f0e")},
    };
    for (const Attempt &attempt : attempts) {
        EXPECT_EQ(apiFailure(client(attempt.token, attempt.user).deleteAccount()).statusCode(), 401) << attempt.name;
    }
    // All four attempts were sent, so the 401s came from the back end, unlike those in
    // WithoutCredentialsNothingIsSent. The count is taken before the next fetch adds a request.
    EXPECT_EQ(backend.requests().size(), std::size(attempts));
    // The proper token still works and no subject is marked as deleted, so the refused attempts
    // left the account as it was.
    EXPECT_TRUE(runCoro(client().fetchEmailPreferences()).has_value());
    backend.onServerThread([](StandInServer &, StandInState &state) {
        EXPECT_TRUE(state.account.deletedSubjects.isEmpty());
    });
}

} // namespace
