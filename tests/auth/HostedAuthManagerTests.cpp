/*
 * Drives the sign-in manager through hosted, e-mail and native Apple sign-ins, token refresh,
 * restore and sign-out, with the harness standing in for browser, network, secret store and clock.
 * A test queues the transport's answer first, then triggers the step that asks for it, then reads
 * state, token, store and next refresh delay straight away. Time moves only when a test moves the
 * harness clock; the last test alone waits on a real one. The refresh token's prefix decides the
 * route: "nat1." goes to apple/refresh, "eml1." to email/refresh, and an unprefixed one to
 * /oauth2/token. No state passes from one test to the next.
 */
#include "AuthManagerTestSupport.h"

#include "auth/CallbackURLInbox.h"
#include "auth/EmailAuthFailure.h"
#include "auth/SignInError.h"
#include "auth/SystemBrowserAuthenticationSession.h"
#include "support/RunCoro.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace AuthTest;
using Case = HostedAuthManager::State::Case;
using namespace std::chrono_literals;

// Splits the form body before decoding, so an encoded "&" or "=" inside a value cannot break a
// pair apart. The first pair with the name wins, and a missing body or name gives a null string.
// Only percent sequences are decoded: a "+" stays a plus and does not become a space.
QString formValue(const HTTPRequest &request, const QString &name)
{
    for (const QByteArray &pair : request.body.value_or(QByteArray()).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (QByteArray::fromPercentEncoding(pair.left(equals)) == name.toUtf8())
            return QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(equals + 1)));
    }
    return {};
}

// A missing body, or one that is not a JSON object, comes back as an empty object, so a comparison
// with the expected fields fails instead of crashing the test.
QJsonObject jsonBody(const HTTPRequest &request)
{
    return QJsonDocument::fromJson(request.body.value_or(QByteArray())).object();
}

// --- the hosted route --------------------------------------------------------------------------

TEST(HostedSignIn, AuthorizeURLCarriesThePKCEItemsInOrderAndTheExchangeSendsTheVerifier)
{
    Harness h;
    h.manager->signIn(HostedAuthProvider::google);
    EXPECT_EQ(h.manager->state().kind, Case::signingIn);
    EXPECT_EQ(h.manager->signInProgress(), QStringLiteral("Connecting to sign-in…"));
    // An assertion rather than an expectation, because the lines below index the first session and
    // must not run without it.
    ASSERT_EQ(h.webSessions.size(), 1u);
    const QUrl url = h.webSessions[0]->url;
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), QStringLiteral("https://login.example.test/oauth2/authorize"));
    EXPECT_EQ(h.webSessions[0]->scheme, QStringLiteral("voxtide"));
    EXPECT_EQ(h.webSessions[0]->redirectURI, QUrl(QStringLiteral("voxtide://oauth/callback")));
    // The space in the scope has to be "%20". The fully encoded query is searched because a
    // decoded one would no longer show how the space was written.
    EXPECT_TRUE(url.query(QUrl::FullyEncoded).contains(QStringLiteral("scope=openid%20email%20profile")));

    // The pairs are read as a list, which keeps their order and any repeats. A lookup by name
    // would miss both a reordered and a doubled item.
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    QStringList names;
    for (const auto &[name, value] : items)
        names << name;
    EXPECT_EQ(names, (QStringList{"response_type", "client_id", "redirect_uri", "scope", "code_challenge_method",
                                  "code_challenge", "state", "identity_provider"}));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("response_type"), "code");
    EXPECT_EQ(query.queryItemValue("client_id"), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), "voxtide://oauth/callback");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(query.queryItemValue("identity_provider"), "Google");
    // Both values are new for each sign-in, so only their shape can be checked here. The challenge
    // has 43 characters because a SHA-256 digest is 32 bytes, or 256 bits, and base64url carries 6
    // bits a character: 256 / 6 rounds up to 43 once the padding is dropped.
    const QString state = query.queryItemValue("state");
    const QString challenge = query.queryItemValue("code_challenge");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(state).hasMatch()) << state.toStdString();
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{43}$").match(challenge).hasMatch()) << challenge.toStdString();

    // A code with characters that mean something in a form must arrive as it was sent.
    h.transport.answer("/oauth2/token", tokens("access-1", QStringLiteral("refresh-1")));
    // The callback must return the state read from the authorize address, or the exchange would
    // not be sent. The code decodes to "a+b&c=d"; sent on without encoding it again, it would
    // split into extra form fields.
    h.webSessions[0]->completion(QUrl("voxtide://oauth/callback?code=a%2Bb%26c%3Dd&state=" + state), nullptr);

    const auto sent = h.transport.requestsTo("/oauth2/token");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.url().toString(), "https://login.example.test/oauth2/token");
    EXPECT_EQ(sent[0].request.header(QNetworkRequest::ContentTypeHeader).toString(),
              "application/x-www-form-urlencoded");
    EXPECT_TRUE(sent[0].request.rawHeader("Authorization").isEmpty());
    // The verifier comes last and differs on each run, so the fixed part is compared as a prefix
    // and the verifier is taken out and checked on its own below.
    const QByteArray body = *sent[0].body;
    EXPECT_TRUE(body.startsWith("grant_type=authorization_code&client_id=abcdefghijklmnopqrstuvwxyz&code=a%2Bb%26c%3Dd"
                                "&redirect_uri=voxtide%3A%2F%2Foauth%2Fcallback&code_verifier="))
        << body.toStdString();
    const QString verifier = formValue(sent[0], "code_verifier");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{128}$").match(verifier).hasMatch());
    // Ties the two halves of PKCE together: the challenge worked out from the verifier in the
    // token request must equal the one that went out earlier in the authorize address.
    EXPECT_EQ(HostedAuthManager::codeChallenge(verifier), challenge);

    EXPECT_EQ(h.manager->state().kind, Case::signedIn);
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("access-1"));
    EXPECT_EQ(h.manager->signInProgress(), std::nullopt);
    ASSERT_TRUE(h.store.stored);
    EXPECT_EQ(h.store.stored->refreshToken, QStringLiteral("refresh-1"));
    // The refresh falls one minute before the end of a 3600-second lifetime: 3600 - 60 = 3540.
    EXPECT_DOUBLE_EQ(h.refreshDelay(), 3540);
}

// With no browser to open, the sign-in goes on waiting and offers its page to open by hand
// until the browser comes back, the user gives up or another sign-in starts.
TEST(HostedSignIn, WithoutABrowserTheSignInWaitsAndOffersItsPage)
{
    Harness h;
    // The session still starts, it just shows no page. That differs from webSessionsStart = false,
    // used further down, which makes the sign-in fail outright. The flag has to be set before
    // signIn, which starts the session.
    h.webSessionsShowPage = false;
    h.manager->signIn(HostedAuthProvider::google);
    EXPECT_EQ(h.manager->state().kind, Case::signingIn);
    ASSERT_EQ(h.webSessions.size(), 1u);
    EXPECT_EQ(h.manager->unopenedSignInPage(), h.webSessions[0]->url);
    h.manager->cancelSignIn();
    EXPECT_EQ(h.manager->unopenedSignInPage(), std::nullopt);
    EXPECT_EQ(h.manager->state().kind, Case::signedOut);

    // The page flag has not been set back yet, so the missing page afterwards comes from the
    // sign-in having finished and not from a browser that opened.
    h.signInHosted(tokens("a", QStringLiteral("r"), 3600));
    EXPECT_EQ(h.manager->state().kind, Case::signedIn);
    EXPECT_EQ(h.manager->unopenedSignInPage(), std::nullopt);

    // A browser that opens shows the page itself: nothing to open by hand.
    h.webSessionsShowPage = true;
    h.manager->signIn(HostedAuthProvider::microsoft);
    EXPECT_EQ(h.manager->state().kind, Case::signingIn);
    EXPECT_EQ(h.manager->unopenedSignInPage(), std::nullopt);
}

TEST(HostedSignIn, IdentityProviderItemAndDisabledProviders)
{
    // A provider name the manager has no special case for, such as "SomeOtherIdP", is passed on
    // unchanged, while an absent provider leaves the item out of the address altogether.
    struct Row
    {
        std::optional<QString> provider;
        std::optional<QString> sent; // nullopt: no item
    };
    const Row rows[] = {
        {QStringLiteral("Microsoft"), QStringLiteral("Microsoft")},
        {QStringLiteral("SomeOtherIdP"), QStringLiteral("SomeOtherIdP")},
        {QStringLiteral(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        Harness h;
        h.manager->signIn(row.provider);
        ASSERT_EQ(h.webSessions.size(), 1u);
        const QUrlQuery query(h.webSessions[0]->url);
        // Presence is checked apart from the value, because queryItemValue returns an empty string
        // for a missing item and could not tell it from a blank one.
        EXPECT_EQ(query.hasQueryItem("identity_provider"), row.sent.has_value());
        if (row.sent) {
            EXPECT_EQ(query.queryItemValue("identity_provider"), *row.sent);
        }
    }

    // With e-mail as the only enabled provider, both ways of naming a provider are refused before
    // a web session is made. The string "SignInWithApple" is recognised as Apple, as its message
    // shows. The second call also shows that a failed state does not block another attempt.
    auto config = Harness::configuration();
    config.enabledProviders = {HostedAuthProvider::email};
    Harness disabled(AppDistribution::direct, config);
    disabled.manager->signIn(HostedAuthProvider::google);
    EXPECT_EQ(disabled.manager->state(), HostedAuthManager::State::failed("Google sign-in is not configured"));
    disabled.manager->signIn(std::optional<QString>(QStringLiteral("SignInWithApple")));
    EXPECT_EQ(disabled.manager->state(), HostedAuthManager::State::failed("Apple sign-in is not configured"));
    EXPECT_TRUE(disabled.webSessions.empty());
}

// Scheme and host match in either case, but the path must match exactly. The state must occur
// exactly once and is judged before the code, so a callback without a state is a mismatch even
// when it carries a code. With the right state, an error item outweighs a code beside it, and a
// blank, repeated or absent code counts as missing.
TEST(HostedSignIn, CallbackChecks)
{
    const QUrl redirect("voxtide://oauth/callback");
    const QString state = "s1";
    const auto mismatch = SignInError::stateMismatch();
    const auto noCode = SignInError::missingAuthorizationCode();
    struct Row
    {
        const char *callback;
        std::optional<SignInError> error; // nullopt: the code "abc"
    };
    const Row rows[] = {
        {"voxtide://oauth/callback?code=abc&state=s1", std::nullopt},
        {"VOXTIDE://OAuth/callback?code=abc&state=s1", std::nullopt},
        {"voxtide://oauth/Callback?code=abc&state=s1", mismatch},
        {"voxtide://other/callback?code=abc&state=s1", mismatch},
        {"voxtide://oauth/callback?code=abc&state=s2", mismatch},
        {"voxtide://oauth/callback?code=abc&state=s1&state=s1", mismatch},
        {"voxtide://oauth/callback?code=abc", mismatch},
        {"voxtide://oauth/callback?error=access_denied&code=abc&state=s1", noCode},
        {"voxtide://oauth/callback?code=&state=s1", noCode},
        {"voxtide://oauth/callback?code=abc&code=abc&state=s1", noCode},
        {"voxtide://oauth/callback?state=s1", noCode},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.callback);
        // Either way out of the call is checked against the row: a returned code requires that no
        // error was expected, and a thrown error requires one. The assertion in the handler guards
        // the dereference after it.
        try {
            const QString code = HostedAuthManager::authorizationCode(QUrl(row.callback), state, redirect);
            EXPECT_FALSE(row.error);
            EXPECT_EQ(code, "abc");
        } catch (const SignInError &error) {
            ASSERT_TRUE(row.error);
            EXPECT_EQ(error, *row.error);
        }
    }
    // No callback address at all must throw too. The cast marks the result as dropped on purpose.
    EXPECT_THROW((void)HostedAuthManager::authorizationCode(std::nullopt, state, redirect), SignInError);
}

TEST(HostedSignIn, OnlyTheRedirectAnswersTheBrowserSignInAndOtherLinksGoOn)
{
    // Every "voxtide:" link the app is handed lands in the one inbox, so a link opened while the
    // browser sign-in waits must neither end the sign-in nor be swallowed by it.
    CallbackURLInbox inbox;
    QList<QUrl> passedOn;
    QObject::connect(&inbox, &CallbackURLInbox::unclaimedLink, [&passedOn](QUrl url) { passedOn.append(url); });
    // The inbox, this list and the list of links passed on are declared before the harness, so
    // they are destroyed after it. The browser function writes to this one by reference.
    std::vector<QUrl> opened;
    const auto browser = [&opened](QUrl url) {
        opened.push_back(url);
        return true;
    };
    Harness h(AppDistribution::direct, Harness::configuration(), makeSystemBrowserSessionFactory(browser, inbox));
    h.manager->signIn(HostedAuthProvider::google);
    ASSERT_EQ(opened.size(), 1u);
    const QString state = QUrlQuery(opened[0]).queryItemValue("state");

    // Four of these carry the correct state, so a matching state alone must not claim a link. They
    // differ from the redirect in path, in the case of the path, in host, and, in the last one, in
    // having no "//": there "oauth" is part of the path and the host is empty.
    const QList<QUrl> others = {
        QUrl("voxtide://recording/r1?t=12"),
        QUrl("voxtide://oauth/other?code=abc&state=" + state),
        QUrl("voxtide://oauth/Callback?code=abc&state=" + state),
        QUrl("voxtide://elsewhere/callback?code=abc&state=" + state),
        QUrl("voxtide:oauth/callback?code=abc&state=" + state),
    };
    for (const QUrl &link : others)
        EXPECT_FALSE(inbox.deliver(link)) << link.toString().toStdString();
    // Comparing the whole list proves that each link was passed on once, in order, and that none
    // was dropped.
    EXPECT_EQ(passedOn, others);
    EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signingIn());
    EXPECT_EQ(h.manager->signInProgress(), QStringLiteral("Connecting to sign-in…"));

    h.transport.answer("/oauth2/token", tokens("access-1"));
    // Scheme and host differ from the redirect only in case, so this one is claimed and deliver
    // returns true. The token answer has to be queued beforehand, since the exchange has already
    // finished when the next line reads the state.
    EXPECT_TRUE(inbox.deliver(QUrl("VOXTIDE://OAuth/callback?code=abc&state=" + state)));
    EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedIn());
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("access-1"));
    const auto sent = h.transport.requestsTo("/oauth2/token");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(formValue(sent[0], "code"), "abc");

    // Nothing waits any more: a second redirect goes on like any other link.
    EXPECT_FALSE(inbox.deliver(QUrl("voxtide://oauth/callback?code=again&state=" + state)));
    EXPECT_EQ(passedOn.size(), others.size() + 1);
}

TEST(HostedSignIn, FailuresCancellationAndStaleResults)
{
    {
        Harness h;
        h.manager->signIn(HostedAuthProvider::google);
        // The service's own "invalid_grant" does not reach the user. During a hosted sign-in, a
        // refused exchange shows the fixed text below.
        h.transport.answer("/oauth2/token", json(400, {{"error", "invalid_grant"}}));
        const QString state = QUrlQuery(h.webSessions[0]->url).queryItemValue("state");
        h.webSessions[0]->completion(QUrl("voxtide://oauth/callback?code=abc&state=" + state), nullptr);
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::failed("Cognito token exchange failed"));
        EXPECT_EQ(h.manager->signInProgress(), std::nullopt);
    }
    {
        Harness h;
        h.manager->signIn(HostedAuthProvider::google);
        // A token made only of blanks counts as empty and must not lead to a signed-in state,
        // although the answer itself succeeded.
        h.transport.answer("/oauth2/token", tokens("   "));
        const QString state = QUrlQuery(h.webSessions[0]->url).queryItemValue("state");
        h.webSessions[0]->completion(QUrl("voxtide://oauth/callback?code=abc&state=" + state), nullptr);
        EXPECT_EQ(h.manager->state(),
                  HostedAuthManager::State::failed("The sign-in service returned an empty access token"));
    }
    {
        // A second start while one runs is ignored; a user who gives up sees no message.
        Harness h;
        h.manager->signIn(HostedAuthProvider::google);
        h.manager->signIn(HostedAuthProvider::microsoft);
        EXPECT_EQ(h.webSessions.size(), 1u);
        // Cancellation arrives as an error like others, yet it leads to the plain signed-out state
        // and not to a failed one with a message.
        h.webSessions[0]->completion(std::nullopt, std::make_exception_ptr(SignInError::webSessionCancelled()));
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedOut());
    }
    {
        // A session held before the attempt stays, and its refresh is scheduled again.
        Harness h;
        h.signInHosted(tokens("held", QStringLiteral("r"), 3600));
        h.manager->signIn(HostedAuthProvider::microsoft);
        // A delay of -1 means that no refresh is scheduled. Starting a sign-in stops the held
        // session's refresh, which is why cancelling must schedule it again. The clock has not
        // moved in between, so the delay comes back as 3600 - 60 = 3540.
        EXPECT_EQ(h.refreshDelay(), -1);
        h.manager->cancelSignIn();
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedIn());
        EXPECT_EQ(h.manager->accessToken(), QStringLiteral("held"));
        EXPECT_TRUE(h.webSessions[1]->cancelled);
        EXPECT_NEAR(h.refreshDelay(), 3540, 0.01);
        h.manager->cancelSignIn(); // nothing in progress: nothing changes
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedIn());
    }
    {
        // The answer of an attempt abandoned meanwhile changes nothing.
        Harness h;
        h.manager->signIn(HostedAuthProvider::google);
        // A held answer stays with the transport until the gate opens. That puts the cancellation
        // between the request and its answer, and the save count then shows that the late token
        // was not stored either.
        h.transport.answer("/oauth2/token", tokens("late"), /*hold*/ true);
        const QString state = QUrlQuery(h.webSessions[0]->url).queryItemValue("state");
        h.webSessions[0]->completion(QUrl("voxtide://oauth/callback?code=abc&state=" + state), nullptr);
        h.manager->cancelSignIn();
        h.transport.gate.open();
        EXPECT_EQ(h.manager->accessToken(), std::nullopt);
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedOut());
        EXPECT_EQ(h.store.saves, 0);
    }
    {
        Harness h;
        h.webSessionsStart = false;
        h.manager->signIn(HostedAuthProvider::google);
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::failed("Unable to start the secure sign-in session"));
        EXPECT_EQ(h.manager->signInProgress(), std::nullopt);
    }
}

// --- adoption and refresh ------------------------------------------------------------------------

TEST(TokenRefresh, LifetimesAndTheirRefreshDelays)
{
    // A missing lifetime counts as 3600 seconds, 10 is raised to 60, and 2,000,000 is cut to
    // 604,800, which is seven days. The delays here equal the larger of the lifetime less 60 and
    // half the lifetime: for 90 seconds that is 45 rather than 30, for 3600 it is 3540 rather than
    // 1800.
    struct Row
    {
        std::optional<double> expiresIn;
        double lifetime;
        double delay;
    };
    // The one-minute token waits half its lifetime rather than refreshing at once, in a loop.
    const Row rows[] = {{std::nullopt, 3600, 3540}, {10, 60, 30}, {90, 90, 45}, {2'000'000, 604'800, 604'740}};
    for (const Row &row : rows) {
        Harness h;
        const QDateTime start = h.clock.now();
        h.signInHosted(tokens("a", QStringLiteral("r"), row.expiresIn));
        ASSERT_TRUE(h.store.stored && h.store.stored->expiresAt);
        EXPECT_EQ(start.secsTo(*h.store.stored->expiresAt), qint64(row.lifetime));
        EXPECT_DOUBLE_EQ(h.refreshDelay(), row.delay);
    }
}

TEST(TokenRefresh, HostedRefreshKeepsTheOldRefreshTokenAndIdentity)
{
    Harness h;
    // The space and the line break around the name are there on purpose: the identity must come
    // out trimmed.
    const QString id = jwt({{"sub", "u1"}, {"name", " Ada Lovelace\n"}, {"email", "ada@example.test"}});
    h.signInHosted(tokens("a1", QStringLiteral("r1"), 3600, id));
    ASSERT_TRUE(h.manager->accountIdentity());
    EXPECT_EQ(h.manager->accountIdentity()->name, QStringLiteral("Ada Lovelace"));

    // This answer has neither a refresh token nor an ID token. Adopting it must keep "r1" and the
    // identity from the sign-in; losing "r1" would leave the next refresh with nothing to send.
    h.transport.answer("/oauth2/token", tokens("a2", std::nullopt, 3600));
    // Moving the clock to the due time runs the refresh. It is the second request to this address,
    // after the code exchange of the sign-in, hence index 1 below.
    h.clock.advance(3540s);
    const auto sent = h.transport.requestsTo("/oauth2/token");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, QByteArray("grant_type=refresh_token&client_id=abcdefghijklmnopqrstuvwxyz&refresh_token=r1"));
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("a2"));
    EXPECT_EQ(h.store.stored->refreshToken, QStringLiteral("r1"));
    EXPECT_EQ(h.manager->accountIdentity()->email, QStringLiteral("ada@example.test"));
}

TEST(TokenRefresh, AFailedRefreshRetriesAtHalfTheRemainingTimeThenEndsOnceExpired)
{
    // With 50 seconds left the refresh runs at once and the retry waits half of that, 25. With 90
    // left it runs after 30 seconds, when 60 remain, so the retry waits 30. With 1.5 left, half
    // would be 0.75, which is raised to 1.
    struct Row
    {
        double secondsLeft;
        double retry;
    };
    for (const Row row : {Row{50, 25}, Row{90, 30}, Row{1.5, 1}}) {
        // A session taken over refreshes a minute before it expires (at once when less is
        // left); one too close to its expiry is refreshed by the restore itself.
        Harness h(AppDistribution::appStore);
        h.store.stored = StoredAuthSession{"a", QStringLiteral("nat1.r"),
                                           h.clock.now().addMSecs(qint64(row.secondsLeft * 1000)), std::nullopt};
        h.transport.answer("apple/refresh", json(400, {{"error", "invalid_grant"}}));
        runCoro(h.manager->restoreStoredSession());
        // Only a session that was taken over has a first refresh waiting to be triggered. In the
        // 1.5-second row the restore has already sent it, and moving the clock would run the retry
        // and spoil the count of one below.
        if (h.manager->state().kind == Case::signedIn)
            h.clock.advance(std::chrono::milliseconds(qint64(h.refreshDelay() * 1000)));
        EXPECT_EQ(h.transport.requestsTo("apple/refresh").size(), 1u);
        // Taken over and kept while the retry waits; too close to its expiry to take over, it
        // is still being restored.
        EXPECT_EQ(h.manager->state().kind, row.secondsLeft > 30 ? Case::signedIn : Case::signingIn);
        EXPECT_DOUBLE_EQ(h.refreshDelay(), row.retry) << row.secondsLeft;
    }

    Harness h;
    h.signInHosted(tokens("a", QStringLiteral("r"), 3600));
    // The token ran out at 3600 seconds and the clock now reads 4000. The same refusal that was
    // retried above while time remained now ends the session and removes it from the store.
    h.clock.setNow(h.clock.now().addSecs(4000)); // the computer slept past the expiry
    h.transport.answer("/oauth2/token", json(400, {{"error", "invalid_grant"}}));
    h.clock.advance(0ms);
    EXPECT_EQ(h.manager->state(),
              HostedAuthManager::State::failed("Your sign-in session expired. Sign in again to continue."));
    EXPECT_EQ(h.manager->accessToken(), std::nullopt);
    EXPECT_FALSE(h.store.stored);
}

TEST(TokenRefresh, TransientFailuresAfterExpiryBackOffAndASuccessStartsOver)
{
    Harness h(AppDistribution::appStore);
    // A native session whose token has run out: its refresh goes to the back end.
    h.store.stored = StoredAuthSession{"old", QStringLiteral("nat1.r"), h.clock.now().addSecs(-10), std::nullopt};
    for (int i = 0; i < 8; ++i)
        h.transport.answer("apple/refresh", json(503, {}));
    h.transport.answer("apple/refresh", json(429, {}));
    h.transport.answer("apple/refresh", tokens("new", std::nullopt, 3600));
    // The restore makes the first of ten attempts itself: eight 503 answers, one 429, then a
    // success. The nine retries are what the loop below steps through.
    runCoro(h.manager->restoreStoredSession());

    std::vector<double> delays;
    for (int i = 0; i < 9; ++i) {
        // The stored token has already expired, so the session is not taken over and the state
        // stays at signing in until a refresh succeeds.
        EXPECT_EQ(h.manager->state().kind, Case::signingIn);
        delays.push_back(h.refreshDelay());
        h.clock.advance(std::chrono::milliseconds(qint64(h.refreshDelay() * 1000)));
    }
    // The wait starts at 5 seconds and doubles with each 503: after 160 would come 320, which is
    // held at 300. The 429 in ninth place waits 60 instead of following the series.
    EXPECT_EQ(delays, (std::vector<double>{5, 10, 20, 40, 80, 160, 300, 300, 60}));
    EXPECT_EQ(h.manager->state().kind, Case::signedIn);
    // The success has to clear the failure count, or the next outage would begin with the long
    // waits reached here.
    EXPECT_EQ(h.manager->refreshFailures(), 0);
    EXPECT_EQ(h.store.stored->refreshToken, QStringLiteral("nat1.r"));
    const auto refreshes = h.transport.requestsTo("apple/refresh");
    ASSERT_FALSE(refreshes.empty());
    EXPECT_EQ(refreshes[0].request.url().toString(), "https://api.example.test/base/v1/auth/apple/refresh");
    EXPECT_EQ(jsonBody(refreshes[0]), QJsonObject({{"refreshToken", "nat1.r"}}));
    EXPECT_EQ(refreshes[0].request.rawHeader("X-Client"), QByteArray("mac-store"));
}

TEST(TokenRefresh, RefusalsEndTheSessionWithTheirMessages)
{
    {
        Harness h;
        // A token ten seconds past its expiry forces the restore to refresh. The message sent with
        // the 401 is shown as it is, and the stored session is removed.
        h.store.stored = StoredAuthSession{"old", QStringLiteral("eml1.r"), h.clock.now().addSecs(-10), std::nullopt};
        h.transport.answer("email/refresh",
                           json(401, {{"error", "session_ended"}, {"message", "Your session has ended."}}));
        runCoro(h.manager->restoreStoredSession());
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::failed("Your session has ended."));
        EXPECT_FALSE(h.store.stored);
    }
    {
        Harness h;
        h.store.stored = StoredAuthSession{"old", QStringLiteral("eml1.r"), h.clock.now().addSecs(-10), std::nullopt};
        // This answer has no message, so the text comes from the restriction that the error code
        // "account_banned" selects. The restriction is also kept on the manager.
        h.transport.answer("email/refresh", json(423, {{"error", "account_banned"}}));
        runCoro(h.manager->restoreStoredSession());
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::failed("This account has been banned."));
        ASSERT_TRUE(h.manager->accountRestriction());
        EXPECT_EQ(h.manager->accountRestriction()->kind(), AccountRestriction::Kind::banned);
        EXPECT_FALSE(h.store.stored);
    }
    {
        // A native refresh answering with an e-mail session is not adopted.
        Harness h;
        // With 100 seconds left the refresh is due after 40. The answer succeeds but carries an
        // "eml1." refresh token, so it is treated as a failed refresh: the old token stays, and
        // with 60 seconds left the retry waits 30.
        h.store.stored = StoredAuthSession{"old", QStringLiteral("nat1.r"), h.clock.now().addSecs(100), std::nullopt};
        h.transport.answer("apple/refresh", tokens("x", QStringLiteral("eml1.z")));
        runCoro(h.manager->restoreStoredSession());
        h.clock.advance(40s);
        EXPECT_EQ(h.manager->accessToken(), QStringLiteral("old"));
        EXPECT_DOUBLE_EQ(h.refreshDelay(), 30);
    }
    {
        // A session without a refresh token ends quietly a minute before it expires.
        Harness h;
        h.signInHosted(tokens("a", std::nullopt, 3600));
        h.clock.advance(3540s);
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedOut());
        EXPECT_FALSE(h.store.stored);
    }
}

// The first rejection renews at once and gives "b". The next comes 30 seconds later, within the
// minute, and must send nothing although an answer is waiting. At 30 + 31 = 61 seconds a rejection
// is acted on again and gives "c".
TEST(TokenRefresh, RejectedNativeTokensRefreshAtMostOnceAMinute)
{
    Harness h(AppDistribution::appStore);
    h.store.stored = StoredAuthSession{"a", QStringLiteral("nat1.r"), h.clock.now().addSecs(3600), std::nullopt};
    runCoro(h.manager->restoreStoredSession());
    h.transport.answer("apple/refresh", tokens("b", std::nullopt, 3600));
    h.transport.answer("apple/refresh", tokens("c", std::nullopt, 3600));

    h.manager->handleAccessTokenRejected();
    // Moving the clock by zero lets a refresh that is due now run, without using up any of the
    // minute being measured.
    h.clock.advance(0ms);
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("b"));
    h.clock.advance(30s);
    h.manager->handleAccessTokenRejected();
    h.clock.advance(0ms);
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("b"));
    h.clock.advance(31s);
    h.manager->handleAccessTokenRejected();
    h.clock.advance(0ms);
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("c"));

}

// The back end refusing the token held now renews any session at once; a session that
// cannot be renewed then ends as a revoked one does, signed out with the restriction's
// reason, and never stays signed in with a token nobody takes.
TEST(TokenRefresh, ARefusedTokenIsRenewedAtOnceOrTheSessionEndsSignedOut)
{
    const AccountRestriction signedOut = AccountRestriction::make(AccountRestriction::Kind::signedOut);
    // The stored token has an hour left in each row, so nothing but the rejection can cause a
    // refresh. Where the renewal is refused, the session must end despite that hour, unlike a
    // scheduled refresh, which is retried while time remains.
    struct Row
    {
        const char *name;
        std::optional<QString> refreshToken;
        QString endpoint;
        std::optional<HTTPResponse> refreshAnswer; // none: no refresh is asked for
        bool staysSignedIn;
    };
    const Row rows[] = {
        {"hosted, renewed", QStringLiteral("r"), "/oauth2/token", tokens("b", std::nullopt, 3600), true},
        {"hosted, refresh refused", QStringLiteral("r"), "/oauth2/token", json(400, {{"error", "invalid_grant"}}),
         false},
        {"e-mail, refresh refused", QStringLiteral("eml1.r"), "email/refresh",
         json(400, {{"error", "invalid_refresh_token"}}), false},
        {"native, refresh refused", QStringLiteral("nat1.r"), "apple/refresh", json(400, {{"error", "invalid_grant"}}),
         false},
        {"no refresh token", std::nullopt, "/oauth2/token", std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        h.store.stored = StoredAuthSession{"a", row.refreshToken, h.clock.now().addSecs(3600), std::nullopt};
        runCoro(h.manager->restoreStoredSession());
        ASSERT_EQ(h.manager->state().kind, Case::signedIn);
        if (row.refreshAnswer)
            h.transport.answer(row.endpoint, *row.refreshAnswer);

        // An answer to a token held before changes nothing.
        h.manager->handleAccessTokenRejected(QStringLiteral("earlier"));
        h.clock.advance(0ms);
        EXPECT_TRUE(h.transport.requests.empty());

        h.manager->handleAccessTokenRejected(QStringLiteral("a"));
        h.clock.advance(0ms);
        // The restore sent nothing, so this counts only what the rejection caused: exactly one
        // refresh, or none where there is no refresh token to send.
        EXPECT_EQ(h.transport.requestsTo(row.endpoint).size(), row.refreshAnswer ? 1u : 0u);
        if (row.staysSignedIn) {
            EXPECT_EQ(h.manager->state().kind, Case::signedIn);
            EXPECT_EQ(h.manager->accessToken(), QStringLiteral("b"));
            EXPECT_EQ(h.manager->accountRestriction(), std::nullopt);
            continue;
        }
        // The restriction's reason is also the text of the failed state, so the message shown and
        // the restriction kept on the manager cannot disagree.
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::failed(signedOut.reason()));
        EXPECT_EQ(h.manager->accessToken(), std::nullopt);
        EXPECT_EQ(h.manager->accountRestriction(), signedOut);
        EXPECT_FALSE(h.store.stored);
        EXPECT_EQ(h.refreshDelay(), -1) << "nothing is left to refresh";
    }
}

TEST(TokenRefresh, ARefusedTokenWhoseRenewalFailsForNowIsTriedAgainAndThenEnds)
{
    Harness h;
    h.signInHosted(tokens("a", QStringLiteral("r"), 3600));
    h.transport.answer("/oauth2/token", json(503, {}));
    h.transport.answer("/oauth2/token", json(400, {{"error", "invalid_grant"}}));

    h.manager->handleAccessTokenRejected(QStringLiteral("a"));
    h.clock.advance(0ms);
    // A failure that may pass keeps the session while the retry waits.
    EXPECT_EQ(h.manager->state().kind, Case::signedIn);
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("a"));
    // The retry comes after 30 seconds although the token has nearly an hour left; half the
    // remaining time would be 1800 seconds, far too long to go on with a token the back end has
    // refused.
    EXPECT_DOUBLE_EQ(h.refreshDelay(), 30);

    // The second answer is a final refusal. It ends the session as signed out, because the token
    // was already rejected and its remaining lifetime no longer counts.
    h.clock.advance(30s);
    EXPECT_EQ(h.transport.requestsTo("/oauth2/token").size(), 3u); // the sign-in's and two refreshes
    EXPECT_EQ(h.manager->accessToken(), std::nullopt);
    EXPECT_EQ(h.manager->accountRestriction(), AccountRestriction::make(AccountRestriction::Kind::signedOut));
}

TEST(TokenRefresh, SignOutDuringARunningRefreshDropsItsAnswer)
{
    Harness h;
    h.signInHosted(tokens("a", QStringLiteral("r"), 3600));
    h.transport.answer("/oauth2/token", tokens("late", std::nullopt, 3600), /*hold*/ true);
    h.clock.advance(3540s);
    h.manager->signOut();
    // The count is taken after the sign-out and before the gate opens, so any difference later
    // could only come from the late refresh answer.
    const int saves = h.store.saves;
    h.transport.gate.open();
    EXPECT_EQ(h.manager->accessToken(), std::nullopt);
    EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedOut());
    EXPECT_EQ(h.store.saves, saves);
    EXPECT_EQ(h.refreshDelay(), -1);
}

// --- restore ---------------------------------------------------------------------------------------

TEST(RestoreStoredSession, TakesOverRefreshesOrRemovesByExpiry)
{
    // The stored expiry is used first, and the token's own "exp" claim only when there is none.
    // More than 30 seconds ahead means the session is taken over; otherwise it is refreshed. An
    // "exp" given as a string does not count as an expiry, so that row refreshes, and with neither
    // an expiry nor a refresh token the session is removed.
    struct Row
    {
        std::optional<double> storedExpiresIn; // seconds from now
        QJsonValue exp;                        // the token's claim, seconds from now
        bool hasRefreshToken;
        const char *outcome; // "takeover", "refresh", "delete"
    };
    const Row rows[] = {
        {100, QJsonValue(), true, "takeover"},
        {30, QJsonValue(), true, "refresh"}, // exactly 30 s ahead is not enough
        {std::nullopt, 45, false, "takeover"},
        {std::nullopt, 20, true, "refresh"},
        {std::nullopt, QJsonValue(QStringLiteral("45")), true, "refresh"},
        {std::nullopt, QJsonValue(), false, "delete"},
    };
    for (const Row &row : rows) {
        Harness h;
        const QDateTime now = h.clock.now();
        QJsonObject claims{{"sub", "u"}};
        // A number in the row is seconds from now and becomes an absolute time in seconds since
        // the epoch, as the claim requires. Another kind of value goes in unchanged, and a null
        // one leaves the claim out.
        if (row.exp.isDouble())
            claims.insert("exp", double(now.toSecsSinceEpoch()) + row.exp.toDouble());
        else if (!row.exp.isNull() && !row.exp.isUndefined())
            claims.insert("exp", row.exp);
        h.store.stored = StoredAuthSession{
            jwt(claims), row.hasRefreshToken ? std::optional<QString>("r") : std::nullopt,
            row.storedExpiresIn ? std::optional<QDateTime>(now.addSecs(qint64(*row.storedExpiresIn))) : std::nullopt,
            AccountIdentity::make(QStringLiteral("Ada"), std::nullopt)};
        // Queued for every row, even those that must not use it, so an unwanted refresh would
        // succeed and show up in the request count.
        h.transport.answer("/oauth2/token", tokens("renewed", std::nullopt, 3600));
        runCoro(h.manager->restoreStoredSession());
        const QString outcome = QString::fromLatin1(row.outcome);
        SCOPED_TRACE(outcome.toStdString());
        if (outcome == "takeover") {
            EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedIn());
            EXPECT_EQ(h.transport.requests.size(), 0u);
            EXPECT_EQ(h.store.saves, 0);
            EXPECT_EQ(h.manager->accountIdentity()->name, QStringLiteral("Ada"));
        } else if (outcome == "refresh") {
            EXPECT_EQ(h.manager->accessToken(), QStringLiteral("renewed"));
            EXPECT_EQ(h.manager->accountIdentity()->name, QStringLiteral("Ada")); // the stored one as fallback
        } else {
            EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedOut());
            EXPECT_FALSE(h.store.stored);
        }
    }
}

TEST(RestoreStoredSession, RunsOnceAndLosesToASignInDuringTheLoad)
{
    Harness h;
    h.store.stored = StoredAuthSession{"stored", QStringLiteral("r"), h.clock.now().addSecs(3600), std::nullopt};
    h.store.holdLoad = true;
    // The task runs as far as the held load as soon as it is called. The sign-in below then
    // finishes while the load is still waiting, and the stored session that arrives afterwards
    // must not replace it.
    auto first = h.manager->restoreStoredSession();
    runCoro(h.manager->restoreStoredSession()); // returns at once while the first one waits
    h.signInHosted(tokens("fresh", QStringLiteral("r2"), 3600));
    h.store.loadGate.open();
    runCoro(std::move(first));
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("fresh"));

    Harness expired;
    // A whole day past its expiry the token has no time left for a retry, so the refusal ends the
    // session during the restore itself.
    expired.store.stored =
        StoredAuthSession{"old", QStringLiteral("r"), expired.clock.now().addSecs(-86'400), std::nullopt};
    expired.transport.answer("/oauth2/token", json(400, {{"error", "invalid_grant"}}));
    runCoro(expired.manager->restoreStoredSession());
    EXPECT_EQ(expired.manager->state(),
              HostedAuthManager::State::failed("Your sign-in session expired. Sign in again to continue."));
    EXPECT_FALSE(expired.store.stored);
}

// Where no session can be kept, the restore does not go looking for one (which would only
// wait for the secret store's calls to fail), and says once that a sign-in will not last.
TEST(RestoreStoredSession, WithoutASecretStoreNothingIsLoadedAndTheSignInWillNotBeRemembered)
{
    for (const bool storeAvailable : {true, false}) {
        SCOPED_TRACE(storeAvailable ? "with a store" : "without a store");
        Harness h;
        h.store.stored = StoredAuthSession{"stored", QStringLiteral("r"), h.clock.now().addSecs(3600), std::nullopt};
        int loads = 0;
        // Copies the harness's dependencies and replaces two of them, so a second manager works
        // with the same store and clock while its loads are counted.
        SignInDependencies dependencies = h.manager->dependencies();
        dependencies.loadSession = [&h, &loads] {
            ++loads;
            return h.store.load();
        };
        dependencies.canRememberSession = [storeAvailable]() -> QCoro::Task<bool> { co_return storeAvailable; };
        HostedAuthManager manager(Harness::configuration(), dependencies, h.clock);
        int changes = 0;
        QObject::connect(&manager, &HostedAuthManager::remembersSignInChanged, [&changes] { ++changes; });
        // The manager assumes that a sign-in will last until the restore has asked. That is why
        // the signal is expected once without a store and not at all with one.
        EXPECT_TRUE(manager.remembersSignIn());

        runCoro(manager.restoreStoredSession());
        runCoro(manager.restoreStoredSession()); // once per process
        EXPECT_EQ(manager.remembersSignIn(), storeAvailable);
        EXPECT_EQ(changes, storeAvailable ? 0 : 1);
        EXPECT_EQ(loads, storeAvailable ? 1 : 0);
        EXPECT_EQ(manager.state(),
                  storeAvailable ? HostedAuthManager::State::signedIn() : HostedAuthManager::State::signedOut());
    }
}

// --- e-mail adoption and sign-out --------------------------------------------------------------------

TEST(EmailAdoption, AcceptsOnlyEmailSessions)
{
    Harness h;
    const QByteArray first = tokens("a1", QStringLiteral("eml1.r"), 3600,
                                    jwt({{"name", "Ada"}, {"email", "ada@example.test"}}))
                                 .body;
    // Accepted although nobody was signed in, because the answer brings its own "eml1." refresh
    // token. The empty harness at the end shows that without such a token, and with no session
    // held, the same call throws.
    h.manager->adoptEmailSession(first);
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("a1"));

    // Renamed: no refresh token in the answer, the held one stays, so does the identity.
    h.manager->adoptEmailSession(tokens("a2").body);
    EXPECT_EQ(h.store.stored->refreshToken, QStringLiteral("eml1.r"));
    EXPECT_EQ(h.manager->accountIdentity()->email, QStringLiteral("ada@example.test"));

    // A native refresh token and a body that is not JSON are refused with the same unknown
    // failure. A refusal must leave the held session untouched, which the check for "a2" after the
    // loop confirms.
    for (const QByteArray &refused : {tokens("x", QStringLiteral("nat1.r")).body, QByteArray("not json")}) {
        try {
            h.manager->adoptEmailSession(refused);
            FAIL() << "adopted " << refused.toStdString();
        } catch (const EmailAuthFailure &failure) {
            EXPECT_EQ(failure, EmailAuthFailure::unknown());
        }
    }
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("a2"));

    Harness none;
    EXPECT_THROW(none.manager->adoptEmailSession(tokens("a").body), EmailAuthFailure);
}

TEST(SignOut, OnlyANativeSessionSendsTheNotice)
{
    Harness native(AppDistribution::appStore);
    native.store.stored = StoredAuthSession{"a", QStringLiteral("nat1.r"), native.clock.now().addSecs(3600),
                                            std::nullopt};
    runCoro(native.manager->restoreStoredSession());
    // The notice is answered with an error on purpose: signing out has to succeed on this device
    // whatever the back end says.
    native.transport.answer("apple/sign-out", json(500, {}));
    native.manager->signOut();
    // The second call finds no session and must not send another notice. The one that is sent
    // carries the refresh token in its body and has no Authorization header.
    native.manager->signOut();
    const auto notices = native.transport.requestsTo("apple/sign-out");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(jsonBody(notices[0]), QJsonObject({{"refreshToken", "nat1.r"}}));
    EXPECT_TRUE(notices[0].request.rawHeader("Authorization").isEmpty());
    EXPECT_EQ(native.manager->state(), HostedAuthManager::State::signedOut());
    EXPECT_FALSE(native.store.stored);

    Harness hosted;
    hosted.signInHosted(tokens("a", QStringLiteral("r"), 3600));
    hosted.manager->signOut();
    EXPECT_TRUE(hosted.transport.requestsTo("sign-out").empty());
}

// --- the native Apple route ------------------------------------------------------------------------------

HTTPResponse challengeAnswer(double expiresIn = 300)
{
    return json(200, {{"challengeId", "ch-1"}, {"nonce", "n0nce"}, {"expiresIn", expiresIn}});
}

// The state has to repeat the challenge id "ch-1" from challengeAnswer. Passing no state gives the
// mismatch case.
NativeAppleCredential credential(std::optional<QString> state = QStringLiteral("ch-1"))
{
    return NativeAppleCredential{state, jwt({{"sub", "apple-1"}, {"email", "ada@example.test"}}), "code-1"};
}

TEST(NativeAppleSignIn, ChallengeSheetAndExchange)
{
    Harness h(AppDistribution::appStore);
    h.transport.answer("apple/challenge", challengeAnswer());
    h.transport.answer("apple/exchange", tokens("a", QStringLiteral("nat1.r"), 3600));
    h.manager->signIn(HostedAuthProvider::apple);
    EXPECT_TRUE(h.webSessions.empty());
    ASSERT_EQ(h.appleAuthorizations.size(), 1u);
    // Signing in has already fetched the challenge and opened the sheet by now. The sheet's state
    // is the challenge id, and its nonce is the SHA-256 of the challenge's nonce in hex, so the
    // plain nonce does not go to Apple.
    const auto &apple = *h.appleAuthorizations[0];
    EXPECT_TRUE(apple.started);
    EXPECT_EQ(apple.request.scopes, QStringList{"email"});
    EXPECT_EQ(apple.request.state, "ch-1");
    EXPECT_EQ(apple.request.nonce,
              QString::fromLatin1(QCryptographicHash::hash("n0nce", QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(h.manager->signInProgress(), QStringLiteral("Opening Apple sign-in…"));
    const auto challenge = h.transport.requestsTo("apple/challenge");
    // The limits are in milliseconds: 8 seconds for fetching the challenge and 20 for the exchange
    // further down.
    EXPECT_EQ(challenge[0].request.transferTimeout(), 8000);
    EXPECT_EQ(challenge[0].request.rawHeader("X-Client"), QByteArray("mac-store"));

    apple.completion(credential());
    const auto exchange = h.transport.requestsTo("apple/exchange");
    ASSERT_EQ(exchange.size(), 1u);
    EXPECT_EQ(exchange[0].request.transferTimeout(), 20000);
    EXPECT_EQ(jsonBody(exchange[0]), QJsonObject({{"challengeId", "ch-1"},
                                                  {"identityToken", credential().identityToken},
                                                  {"authorizationCode", "code-1"}}));
    EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedIn());
    EXPECT_EQ(h.manager->accountIdentity()->email, QStringLiteral("ada@example.test")); // Apple's token as fallback
}

TEST(NativeAppleSignIn, FailuresShowTheirTexts)
{
    // Each action runs after the challenge has arrived and the sheet is open, so a row only has to
    // supply what goes wrong from there on. The message is the exact text the failed state must
    // carry.
    struct Row
    {
        const char *name;
        std::function<void(Harness &)> run;
        QString message;
    };
    const auto completeWith = [](NativeAppleAuthorizing::Result result) {
        return [result](Harness &h) { h.appleAuthorizations.at(0)->completion(result); };
    };
    // A message from the service is shown only up to a certain length. At 301 characters this one
    // gives way to the fixed text, while the short one in the row before it is shown with its
    // blanks trimmed.
    const QString longMessage(301, u'x');
    const Row rows[] = {
        {"state mismatch", completeWith(credential(std::nullopt)),
         "Apple sign-in could not be verified. Please try again."},
        {"expired challenge",
         [](Harness &h) {
             // The challenge lasts 300 seconds, so one second more makes even a correct credential
             // too late.
             h.clock.advance(301s);
             h.appleAuthorizations.at(0)->completion(credential());
         },
         "Apple sign-in timed out. Please try again."},
        {"sheet error",
         completeWith(std::make_exception_ptr(SignInError("AppleAuthorization", 1000, "unavailable"))),
         "Apple sign-in could not finish. Check your Apple Account in system settings and try again."},
        {"not a native session",
         [](Harness &h) {
             h.transport.answer("apple/exchange", tokens("a", QStringLiteral("eml1.r")));
             h.appleAuthorizations.at(0)->completion(credential());
         },
         "Apple sign-in did not return a usable session. Please try again."},
        {"refusal with a message",
         [](Harness &h) {
             h.transport.answer("apple/exchange", json(400, {{"message", "  Try later.  "}}));
             h.appleAuthorizations.at(0)->completion(credential());
         },
         "Try later."},
        {"refusal with an overlong message",
         [longMessage](Harness &h) {
             h.transport.answer("apple/exchange", json(400, {{"message", longMessage}}));
             h.appleAuthorizations.at(0)->completion(credential());
         },
         "Apple sign-in could not be verified. Please try again."},
        {"unavailable",
         [](Harness &h) {
             h.transport.answer("apple/exchange", HTTPResponse{503, {}, {}});
             h.appleAuthorizations.at(0)->completion(credential());
         },
         "Apple sign-in is temporarily unavailable. Please try again later."},
        {"timeout",
         [](Harness &h) {
             h.transport.fail("apple/exchange", QNetworkReply::TimeoutError);
             h.appleAuthorizations.at(0)->completion(credential());
         },
         "Sign-in took too long. Check your connection and try again."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Harness h(AppDistribution::appStore);
        h.transport.answer("apple/challenge", challengeAnswer());
        h.manager->signIn(HostedAuthProvider::apple);
        row.run(h);
        EXPECT_EQ(h.manager->state(), HostedAuthManager::State::failed(row.message));
        EXPECT_EQ(h.manager->accessToken(), std::nullopt);
    }

    Harness dismissed(AppDistribution::appStore);
    dismissed.transport.answer("apple/challenge", challengeAnswer());
    dismissed.manager->signIn(HostedAuthProvider::apple);
    // Code 1001 is the user closing the sheet, which ends signed out without a message. The same
    // kind of error with code 1000 appears in the table above as a failure with a text.
    dismissed.appleAuthorizations.at(0)->completion(
        std::make_exception_ptr(SignInError("AppleAuthorization", 1001, "dismissed")));
    EXPECT_EQ(dismissed.manager->state(), HostedAuthManager::State::signedOut());

    Harness invalid(AppDistribution::appStore);
    // A challenge whose stated lifetime is 600.5 seconds is refused, and this has to happen before
    // a sheet opens.
    invalid.transport.answer("apple/challenge", challengeAnswer(600.5));
    invalid.manager->signIn(HostedAuthProvider::apple);
    EXPECT_EQ(invalid.manager->state(),
              HostedAuthManager::State::failed("Apple sign-in could not start. Please try again."));
    EXPECT_TRUE(invalid.appleAuthorizations.empty());
}

// The edition decides the route: the same call that opens the native sheet in the store edition
// opens a web session here, and no challenge is requested from the back end.
TEST(NativeAppleSignIn, TheDirectEditionSendsAppleThroughTheHostedPage)
{
    Harness h(AppDistribution::direct);
    h.manager->signIn(HostedAuthProvider::apple);
    ASSERT_EQ(h.webSessions.size(), 1u);
    EXPECT_EQ(QUrlQuery(h.webSessions[0]->url).queryItemValue("identity_provider"), "SignInWithApple");
    EXPECT_TRUE(h.transport.requests.empty());
}

TEST(TransientFailureCodes, AsTheRefreshSeesThem)
{
    // A code means that the failure may pass and the refresh is worth retrying; no value means
    // that it is not of that kind. Status 429 gives "rate_limited" and the 5xx ones "unknown", for
    // the hosted exchange as for the Apple error with 503, while 400 gives none. A cancelled
    // request counts as offline, just like an unknown host.
    const std::pair<std::exception_ptr, std::optional<QString>> rows[] = {
        {std::make_exception_ptr(EmailAuthFailure("rate_limited", "m")), "rate_limited"},
        {std::make_exception_ptr(EmailAuthFailure("account_exists", "m")), std::nullopt},
        {std::make_exception_ptr(TransportError(QNetworkReply::OperationCanceledError, "c")), "offline"},
        {std::make_exception_ptr(TransportError(QNetworkReply::HostNotFoundError, "h")), "offline"},
        {std::make_exception_ptr(TransportError(QNetworkReply::ProtocolUnknownError, "p")), std::nullopt},
        {std::make_exception_ptr(SignInError::tokenExchangeFailed(429)), "rate_limited"},
        {std::make_exception_ptr(SignInError::tokenExchangeFailed(502)), "unknown"},
        {std::make_exception_ptr(SignInError::tokenExchangeFailed(400)), std::nullopt},
        {std::make_exception_ptr(SignInError("AppleSignIn", 503, "x")), "unknown"},
        {std::make_exception_ptr(SignInError("EmailSignIn", 1, "x")), std::nullopt},
    };
    for (const auto &[error, code] : rows)
        EXPECT_EQ(HostedAuthManager::transientFailureCode(error), code);
}

} // namespace

namespace {

TEST(SystemAuthClock, FiresOnceMayBeDestroyedByItsCallAndNeverFiresOnceCancelled)
{
    SystemAuthClock clock;
    int fired = 0;
    // Declared before it is assigned so that the callback can capture it by reference and destroy
    // the very timer that is calling it.
    std::unique_ptr<AuthClock::Timer> timer;
    timer = clock.schedule(5ms, [&] {
        ++fired;
        timer.reset(); // as the sign-in manager does when a refresh falls due
    });
    bool cancelledFired = false;
    // Due at once, but nothing can fire before the event loop runs. Resetting it on the next line
    // therefore cancels it in time, and the waits below give it the chance to fire wrongly.
    std::unique_ptr<AuthClock::Timer> cancelled = clock.schedule(0ms, [&] { cancelledFired = true; });
    cancelled.reset();
    // Returns as soon as the first timer has fired; the five seconds are only the limit for a slow
    // machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 5'000));
    QTest::qWait(20); // bounded: proves that neither timer fires again
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(cancelledFired);
}

} // namespace
