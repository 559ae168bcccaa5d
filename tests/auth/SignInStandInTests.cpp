// The sign-in manager against the stand-in back end: the hosted round trip with PKCE, the
// native Apple exchange and an e-mail session, each refreshed and signed out for real, with
// the session kept in the token store; and nothing secret in any log line on the way.
#include "AuthManagerTestSupport.h"

#include "api/SessionAPIClient.h"
#include "auth/EmailAuthClient.h"
#include "auth/InMemorySecretStore.h"
#include "auth/KeychainTokenStore.h"
#include "auth/SignInError.h"
#include "standin/SignInState.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace AuthTest;
using Case = HostedAuthManager::State::Case;
using namespace std::chrono_literals;

// Every log line of the process while it lives, whatever its category or level.
class LogCapture
{
public:
    // s_self must be set before the handler is installed, because handle() dereferences it on the
    // first message, which may come at once from another thread.
    LogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
        s_self = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Goes in the opposite order: the previous handler is back before s_self is cleared, so a
    // message logged in between does not reach handle() with a null pointer.
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_self = nullptr;
    }

    [[nodiscard]] QStringList lines() const
    {
        // Qt calls the handler on whichever thread logs, so reading takes the same lock as
        // writing, and the caller gets its own copy of the list.
        const QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    // qInstallMessageHandler takes a plain function pointer, so this is static and finds its
    // object through s_self; two captures must therefore not be alive at once. Messages are kept
    // here and not passed on to the previous handler. The category may be null, hence the
    // fallback.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        const QMutexLocker lock(&s_self->m_mutex);
        s_self->m_lines << QString::fromLatin1(context.category ? context.category : "") + u' ' + message;
    }

    static inline LogCapture *s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// Goes through the authorize page the way a person in a browser would: the page opens, and
// its "Continue" posts the request's parameters back; that answer's redirect is the callback.
class FollowingWebSession final : public WebAuthenticationSession
{
public:
    FollowingWebSession(QUrl url, Completion completion)
        : m_url(std::move(url))
        , m_completion(std::make_shared<Completion>(std::move(completion)))
    {
    }
    // Returns as soon as follow() first suspends. The task is not kept, so the outcome reaches the
    // caller only through the completion.
    bool start() override
    {
        follow(m_url, m_completion);
        return true;
    }
    // Empties the function that a running follow() shares. The requests still run to their end,
    // but follow() then finds nothing to call.
    void cancel() override { *m_completion = nullptr; }

private:
    // Static, with its own copy of the URL and a share of the completion, so the coroutine can go
    // on after the session object is destroyed.
    static QCoro::Task<void> follow(QUrl url, std::shared_ptr<Completion> completion)
    {
        HTTPRequest request{QNetworkRequest(url), QByteArrayLiteral("GET"), std::nullopt, std::nullopt};
        std::optional<QUrl> callback;
        std::exception_ptr error;
        try {
            // Redirects are refused so that the answer itself comes back with its Location header;
            // following it would lead to the app's own scheme, which is no HTTP address.
            HTTPResponse answer = co_await HTTPSession().data(std::move(request), HTTPSession::Redirects::refuse);
            // A 200 is the page with its "Continue". With another status the post is skipped and
            // this first answer is examined for a Location.
            if (answer.statusCode == 200) {
                QNetworkRequest form(url.adjusted(QUrl::RemoveQuery));
                form.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
                // The query moves from the address to the body. It stays percent-encoded, so the
                // form parser decodes each value exactly once.
                HTTPRequest post{form, QByteArrayLiteral("POST"), url.query(QUrl::FullyEncoded).toUtf8(), std::nullopt};
                HTTPResponse continued = co_await HTTPSession().data(std::move(post), HTTPSession::Redirects::refuse);
                answer = std::move(continued);
            }
            // An answer without a Location, such as an error page, counts as the person giving up.
            if (const auto location = answer.header("Location"))
                callback = QUrl::fromEncoded(*location);
            else
                error = std::make_exception_ptr(SignInError::webSessionCancelled());
        } catch (...) {
            error = std::current_exception();
        }
        // The exchange empties the shared function before the call, so it is delivered at most
        // once and the callee is free to cancel or destroy the session.
        if (Completion deliver = std::exchange(*completion, nullptr))
            deliver(callback, error);
    }

    QUrl m_url;
    std::shared_ptr<Completion> m_completion;
};

// An Apple sheet that signs in at once with an identity token bound to the request's nonce.
class SigningAppleSheet final : public NativeAppleAuthorizing
{
public:
    SigningAppleSheet(NativeAppleChallenge challenge, Completion completion)
        : m_request(NativeAppleRequest::forChallenge(challenge))
        , m_completion(std::make_shared<Completion>(std::move(completion)))
    {
    }
    void start() override
    {
        // The credential repeats the state and nonce of the request derived from the challenge, so
        // the manager can match it to the sign-in it began.
        const NativeAppleCredential credential{
            m_request.state, jwt({{"sub", "apple-7"}, {"nonce", m_request.nonce}, {"email", "ada@example.test"}}),
            QStringLiteral("apple-code")};
        // Queued, so the completion runs from the event loop after start() has returned. With
        // m_context as receiver, Qt drops the call if the sheet is destroyed first; after a
        // cancel() it runs but finds an empty completion.
        QMetaObject::invokeMethod(
            &m_context,
            [completion = m_completion, credential] {
                if (Completion deliver = std::exchange(*completion, nullptr))
                    deliver(credential);
            },
            Qt::QueuedConnection);
    }
    void cancel() override { *m_completion = nullptr; }

private:
    NativeAppleRequest m_request;
    std::shared_ptr<Completion> m_completion;
    QObject m_context;
};

struct StandInSignIn
{
    StandInBackend backend;
    FakeAuthClock clock{QDateTime::currentDateTimeUtc()};
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::vector<HTTPRequest> sent; // every sign-in request, bodies included
    std::unique_ptr<HostedAuthManager> manager;

    explicit StandInSignIn(AppDistribution distribution = AppDistribution::direct)
    {
        const KeychainTokenStore store(secrets);
        SignInDependencies dependencies;
        const AuthTransport network = defaultAuthTransport();
        dependencies.dataForRequest = [this, network](HTTPRequest request) {
            // Records a copy before the request is moved into the transport, so the test can later
            // read the codes and tokens that were sent.
            sent.push_back(request);
            return network(std::move(request));
        };
        // The stores in these callbacks and the one made in stored() all rest on the same secrets
        // object, so stored() sees what the manager has written.
        dependencies.loadSession = [store] { return store.load(); };
        dependencies.saveSession = [store](StoredAuthSession session) { (void)store.save(std::move(session)); };
        dependencies.deleteSession = [store] { (void)store.remove(); };
        dependencies.deleteSessionOffMain = [store]() -> QCoro::Task<void> { co_await store.remove(); };
        dependencies.makeAuthorization = [](NativeAppleChallenge challenge, NativeAppleAuthorizing::Completion done) {
            challenge.validate();
            return std::unique_ptr<NativeAppleAuthorizing>(std::make_unique<SigningAppleSheet>(challenge, std::move(done)));
        };
        // The scheme and the redirect address go unused, since FollowingWebSession reads the
        // callback from the Location header.
        dependencies.makeWebAuthenticationSession = [](QUrl url, QString, QUrl, WebAuthenticationSession::Completion done) {
            return std::unique_ptr<WebAuthenticationSession>(std::make_unique<FollowingWebSession>(url, std::move(done)));
        };
        dependencies.distribution = distribution;
        using P = HostedAuthProvider;
        manager = std::make_unique<HostedAuthManager>(
            HostedAuthManager::Configuration{backend.origin(), QStringLiteral("5tandin0c1ient0identif1er0"),
                                              QUrl(QStringLiteral("voxtide://oauth/callback")),
                                              QStringLiteral("voxtide"), backend.apiBaseURL(),
                                              {P::email, P::apple, P::microsoft, P::google}},
            std::move(dependencies), clock);
    }

    void setLifetime(std::chrono::seconds lifetime)
    {
        // Set this before signing in: the back end's state belongs to the server thread, so the
        // change is made there.
        backend.onServerThread([lifetime](StandInServer &, StandInState &state) {
            state.signIn.accessTokenLifetime = lifetime;
        });
    }

    bool waitFor(Case state)
    {
        // Runs the event loop while it waits, which the network replies and coroutines need, and
        // gives up after ten real seconds.
        return QTest::qWaitFor([&] { return manager->state().kind == state; }, 10'000);
    }

    // Whether the back end takes the manager's token as a signed-in account's.
    bool backEndAccepts()
    {
        SessionAPIClient client;
        client.baseURL = backend.apiBaseURL();
        client.accessToken = manager->accessToken();
        // Any exception counts as a refusal, a network failure included, so false alone does not
        // tell why.
        try {
            runCoro(client.fetchEmailPreferences());
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    std::optional<StoredAuthSession> stored() { return runCoro(KeychainTokenStore(secrets).load()); }

    // Refreshes the session by letting its scheduled refresh fall due.
    bool refresh()
    {
        // Needs a session with a scheduled refresh, since that is dereferenced. A delay of 30 s
        // moves the fake clock by 30000 ms; the answer then takes real time, and a token that
        // differs from the old one marks its arrival.
        const std::optional<QString> before = manager->accessToken();
        clock.advance(std::chrono::milliseconds(qint64(manager->scheduledRefresh()->delaySeconds * 1000)));
        return QTest::qWaitFor([&] { return manager->accessToken() && manager->accessToken() != before; }, 10'000);
    }
};

QString formValue(const QByteArray &body, const char *name)
{
    // Decoded, because a log line might hold the plain value rather than its percent-encoded form.
    // A name that is not in the body gives an empty string.
    return QUrlQuery(QString::fromUtf8(body)).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

TEST(SignInAgainstTheStandIn, HostedRoundTripRefreshAndSignOutLeaveNoSecretInTheLogs)
{
    // Declared before the harness, so the lines logged while the back end and the manager start up
    // are captured too.
    LogCapture logs;
    StandInSignIn h;
    h.setLifetime(60s);
    h.manager->signIn(HostedAuthProvider::google);
    ASSERT_TRUE(h.waitFor(Case::signedIn)) << h.manager->state().message.toStdString();
    EXPECT_TRUE(h.backEndAccepts());
    ASSERT_TRUE(h.manager->accountIdentity());
    EXPECT_EQ(h.manager->accountIdentity()->name, QStringLiteral("Hosted User"));
    const std::optional<StoredAuthSession> stored = h.stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->accessToken, *h.manager->accessToken());
    QStringList secrets{stored->accessToken, *stored->refreshToken};

    // A one-minute token is refreshed after half its lifetime, then the new token works.
    EXPECT_DOUBLE_EQ(h.manager->scheduledRefresh()->delaySeconds, 30);
    ASSERT_TRUE(h.refresh());
    EXPECT_TRUE(h.backEndAccepts());
    secrets << *h.manager->accessToken();
    // The refresh replaces the access token only; the refresh token in the store stays the same.
    EXPECT_EQ(h.stored()->refreshToken, stored->refreshToken);

    // Adds the secrets that travelled in request bodies, which the stored session alone would not
    // show. Requests without a body add nothing.
    for (const HTTPRequest &request : h.sent) {
        const QByteArray body = request.body.value_or(QByteArray());
        for (const char *name : {"code", "code_verifier", "refresh_token"}) {
            if (const QString value = formValue(body, name); !value.isEmpty())
                secrets << value;
        }
    }
    // Keeps the search from passing for want of secrets: sign-in gave two and the refresh one, so
    // at least two must have come from the bodies.
    EXPECT_GE(secrets.size(), 5);

    h.manager->signOut();
    EXPECT_FALSE(h.stored());
    EXPECT_FALSE(h.backEndAccepts());

    const QStringList lines = logs.lines();
    // An empty capture would make the loop below pass without having checked anything.
    EXPECT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        for (const QString &secret : secrets)
            EXPECT_FALSE(line.contains(secret)) << "a secret in the log: " << line.toStdString();
    }
}

TEST(SignInAgainstTheStandIn, NativeAppleExchangeRefreshAndSignOutNotice)
{
    StandInSignIn h(AppDistribution::appStore);
    h.manager->signIn(HostedAuthProvider::apple);
    ASSERT_TRUE(h.waitFor(Case::signedIn)) << h.manager->state().message.toStdString();
    EXPECT_TRUE(h.backEndAccepts());
    const QString refreshToken = *h.stored()->refreshToken;
    EXPECT_TRUE(refreshToken.startsWith(QLatin1StringView("nat1.")));

    ASSERT_TRUE(h.refresh());
    EXPECT_TRUE(h.backEndAccepts());

    h.manager->signOut();
    // The notice is still on its way when signOut() returns, so the count is polled until it is
    // exactly one.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            qsizetype count = 0;
            // The count is filled by reference and read straight after, which relies on
            // onServerThread() returning only once the function has run.
            h.backend.onServerThread([&count](StandInServer &, StandInState &state) {
                count = state.signIn.appleSignOutCount();
            });
            return count == 1;
        },
        10'000));
}

TEST(SignInAgainstTheStandIn, AnEmailSessionIsAdoptedRefreshedAndEndedByTheBackEnd)
{
    LogCapture logs;
    StandInSignIn h;
    h.backend.onServerThread([](StandInServer &, StandInState &state) {
        state.signIn.seedEmailAccount(QStringLiteral("ada@example.test"), QStringLiteral("Correct-horse-9"));
    });
    // This client has its own transport, so its requests do not show up in h.sent; the secrets are
    // listed by hand below.
    const EmailAuthClient client(h.backend.apiBaseURL(), defaultAuthTransport());
    const QByteArray answer =
        runCoro(client.signIn(QStringLiteral("ada@example.test"), QStringLiteral("Correct-horse-9")));
    h.manager->adoptEmailSession(answer);
    // Adopting needs no wait: the answer already holds the session, so the state changes within
    // the call.
    EXPECT_EQ(h.manager->state(), HostedAuthManager::State::signedIn());
    EXPECT_TRUE(h.backEndAccepts());
    QStringList secrets{QStringLiteral("Correct-horse-9"), *h.manager->accessToken(), *h.stored()->refreshToken};
    ASSERT_TRUE(h.refresh());
    EXPECT_TRUE(h.backEndAccepts());
    secrets << *h.manager->accessToken();

    // The back end ends the session: the next refresh ends it here too, with its message.
    const QString refreshToken = *h.stored()->refreshToken;
    // Revokes the token read from the store after the first refresh, the one the next refresh will
    // send.
    h.backend.onServerThread([refreshToken](StandInServer &, StandInState &state) {
        state.signIn.revokeRefreshToken(refreshToken);
    });
    // Not h.refresh(), which waits for a new access token: none comes here, so it would only run
    // into its ten seconds.
    h.clock.advance(std::chrono::milliseconds(qint64(h.manager->scheduledRefresh()->delaySeconds * 1000)));
    ASSERT_TRUE(h.waitFor(Case::failed));
    EXPECT_FALSE(h.manager->state().message.isEmpty());
    EXPECT_EQ(h.manager->accessToken(), std::nullopt);
    // The stored session may be removed a little after the state turns to failed, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.stored(); }, 10'000));

    for (const QString &line : logs.lines()) {
        for (const QString &secret : secrets)
            EXPECT_FALSE(line.contains(secret)) << "a secret in the log: " << line.toStdString();
    }
}

} // namespace
