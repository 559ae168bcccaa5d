/*
 * Puts the network, storage, browser and Apple sheet of a HostedAuthManager under the control of a
 * test. Harness wires the fakes in through lambdas that capture its address, and the fakes note
 * what the manager does in records that the test reads and completes. A transport answer has to be
 * queued before the manager sends the matching request, or that request fails. Held requests and
 * loads suspend their coroutine until a Gate opens, so a test can act in between.
 */
#pragma once

// Fakes around the sign-in manager: a scripted transport, a session store in memory, a
// browser round trip and an Apple sheet that the test completes by hand.

#include "auth/HostedAuthManager.h"
#include "auth/FakeAuthClock.h"
#include "auth/TestJwt.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QObject>
#include <QUrlQuery>

#include <deque>
#include <map>
#include <memory>

namespace AuthTest {

inline HTTPResponse json(int status, const QJsonObject &body)
{
    return HTTPResponse{status, {}, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

// Optional members that are not given are left out of the body, not sent as null: tokens("a", "r")
// yields only access_token and refresh_token.
inline HTTPResponse tokens(const QString &access, std::optional<QString> refresh = std::nullopt,
                           std::optional<double> expiresIn = std::nullopt, std::optional<QString> idToken = std::nullopt)
{
    QJsonObject body{{QStringLiteral("access_token"), access}};
    if (refresh)
        body.insert(QStringLiteral("refresh_token"), *refresh);
    if (expiresIn)
        body.insert(QStringLiteral("expires_in"), *expiresIn);
    if (idToken)
        body.insert(QStringLiteral("id_token"), *idToken);
    return json(200, body);
}

// Releases held requests.
class Gate final : public QObject
{
    Q_OBJECT
public:
    // Wakes only the coroutines already waiting. The signal is not remembered, so opening before a
    // request is held does nothing for it.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// Answers requests by the last path segment(s) of their URL, in order; records every request.
class FakeTransport
{
public:
    // Either response or failure is set, never both; answer() and fail() keep this, and send()
    // relies on it when it dereferences response.
    struct Step
    {
        std::optional<HTTPResponse> response;
        std::optional<QNetworkReply::NetworkError> failure;
        bool hold = false; // waits for gate.open()
    };

    // `pathEnd` matches the end of the URL path, e.g. "/oauth2/token" or "apple/refresh".
    void answer(const QString &pathEnd, HTTPResponse response, bool hold = false)
    {
        // Each step serves one request, so repeated calls for one path end script successive
        // answers.
        m_steps[pathEnd].push_back(Step{std::move(response), std::nullopt, hold});
    }
    void fail(const QString &pathEnd, QNetworkReply::NetworkError error)
    {
        m_steps[pathEnd].push_back(Step{std::nullopt, error, false});
    }

    [[nodiscard]] AuthTransport transport()
    {
        // Captures this, so the fake has to outlive the returned function and stay at its address.
        return [this](HTTPRequest request) { return send(std::move(request)); };
    }

    // Filled before an answer is looked up, so held, failed and unscripted requests are included.
    std::vector<HTTPRequest> requests;
    // Shared by all held steps: one open() releases every request waiting at that moment.
    Gate gate;

    [[nodiscard]] std::vector<HTTPRequest> requestsTo(const QString &pathEnd) const
    {
        std::vector<HTTPRequest> matching;
        for (const HTTPRequest &request : requests) {
            if (request.request.url().path().endsWith(pathEnd))
                matching.push_back(request);
        }
        return matching;
    }

private:
    // Takes the request by value so that it stays alive while the coroutine is suspended.
    QCoro::Task<HTTPResponse> send(HTTPRequest request)
    {
        requests.push_back(request);
        const QString path = request.request.url().path();
        // Path ends are tried in map order, and an emptied queue is passed over. With
        // "/oauth2/token" and "token" both scripted, the first answers until it runs out, then the
        // second.
        for (auto &[pathEnd, steps] : m_steps) {
            if (!path.endsWith(pathEnd) || steps.empty())
                continue;
            // The step leaves the queue before any wait, so a second request arriving during a
            // hold gets the next step.
            Step step = std::move(steps.front());
            steps.pop_front();
            if (step.hold)
                co_await qCoro(&gate, &Gate::opened);
            if (step.failure)
                throw TransportError(*step.failure, QStringLiteral("scripted failure"));
            co_return *step.response;
        }
        throw TransportError(QNetworkReply::ContentNotFoundError, QStringLiteral("no scripted answer for ") + path);
    }

    std::map<QString, std::deque<Step>> m_steps;
};

// The stored session, in memory.
struct SessionStore
{
    std::optional<StoredAuthSession> stored;
    int saves = 0;
    // Counts deletions by both routes, deleteSession and deleteSessionOffMain.
    int deletes = 0;
    bool holdLoad = false;
    Gate loadGate;

    [[nodiscard]] QCoro::Task<std::optional<StoredAuthSession>> load()
    {
        if (holdLoad)
            co_await qCoro(&loadGate, &Gate::opened);
        // Read after the wait, so a held load returns what is stored when the gate opens, not when
        // the load began.
        co_return stored;
    }
};

// A browser round trip that the test completes.
class FakeWebSession final : public WebAuthenticationSession
{
public:
    // Shared by the test and the fake, so it can still be inspected after the manager has
    // destroyed the session.
    struct Record
    {
        QUrl url;
        QString scheme;
        QUrl redirectURI;
        Completion completion;
        bool started = false;
        bool cancelled = false;
        // False: no browser could be opened for the page, and the session waits all the same.
        bool showsPage = true;
    };

    FakeWebSession(std::shared_ptr<Record> record, bool startable)
        : m_record(std::move(record))
        , m_startable(startable)
    {
    }
    bool start() override
    {
        m_record->started = m_startable;
        return m_startable;
    }
    [[nodiscard]] bool showedPage() const override { return m_record->showsPage; }
    void cancel() override
    {
        m_record->cancelled = true;
        // A cancelled session must not deliver a result, so the test has to check for an empty
        // completion before calling it late.
        m_record->completion = nullptr;
    }

private:
    std::shared_ptr<Record> m_record;
    bool m_startable;
};

// An Apple sheet that the test completes.
class FakeAppleAuthorization final : public NativeAppleAuthorizing
{
public:
    // Shared in the same way as the browser record; cancel() empties its completion too.
    struct Record
    {
        NativeAppleChallenge challenge;
        NativeAppleRequest request;
        Completion completion;
        bool started = false;
        bool cancelled = false;
    };
    explicit FakeAppleAuthorization(std::shared_ptr<Record> record)
        : m_record(std::move(record))
    {
    }
    void start() override { m_record->started = true; }
    void cancel() override
    {
        m_record->cancelled = true;
        m_record->completion = nullptr;
    }

private:
    std::shared_ptr<Record> m_record;
};

// The manager over all the fakes.
struct Harness
{
    FakeAuthClock clock;
    FakeTransport transport;
    SessionStore store;
    std::vector<std::shared_ptr<FakeWebSession::Record>> webSessions;
    std::vector<std::shared_ptr<FakeAppleAuthorization::Record>> appleAuthorizations;
    // This flag and the next are read when a session is created, so set them before signing in.
    bool webSessionsStart = true;
    bool webSessionsShowPage = true;
    // Declared last so that it is destroyed first, while the clock, transport and store it works
    // with still exist.
    std::unique_ptr<HostedAuthManager> manager;

    // signInHosted builds its callback from the same redirect address, so change the two together.
    static HostedAuthManager::Configuration configuration()
    {
        using P = HostedAuthProvider;
        return HostedAuthManager::Configuration{
            QUrl(QStringLiteral("https://login.example.test")),
            QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
            QUrl(QStringLiteral("voxtide://oauth/callback")),
            QStringLiteral("voxtide"),
            QUrl(QStringLiteral("https://api.example.test/base")),
            {P::email, P::apple, P::microsoft, P::google},
        };
    }

    // `browser` replaces the scripted browser round trip when given.
    explicit Harness(AppDistribution distribution = AppDistribution::direct,
                     HostedAuthManager::Configuration config = configuration(),
                     WebAuthenticationSessionFactory browser = {})
    {
        SignInDependencies dependencies;
        dependencies.dataForRequest = transport.transport();
        dependencies.loadSession = [this] { return store.load(); };
        dependencies.saveSession = [this](StoredAuthSession session) {
            store.stored = std::move(session);
            ++store.saves;
        };
        dependencies.deleteSession = [this] {
            store.stored.reset();
            ++store.deletes;
        };
        // QCoro tasks start eagerly and this body never suspends, so the deletion is done when the
        // call returns.
        dependencies.deleteSessionOffMain = [this]() -> QCoro::Task<void> {
            store.stored.reset();
            ++store.deletes;
            co_return;
        };
        dependencies.makeAuthorization = [this](NativeAppleChallenge challenge,
                                                NativeAppleAuthorizing::Completion completion) {
            // Comes before the record is made, so a challenge that throws here leaves no entry in
            // appleAuthorizations.
            challenge.validate();
            auto record = std::make_shared<FakeAppleAuthorization::Record>(FakeAppleAuthorization::Record{
                challenge, NativeAppleRequest::forChallenge(challenge), std::move(completion)});
            appleAuthorizations.push_back(record);
            return std::unique_ptr<NativeAppleAuthorizing>(std::make_unique<FakeAppleAuthorization>(record));
        };
        dependencies.makeWebAuthenticationSession = [this](QUrl url, QString scheme, QUrl redirectURI,
                                                           WebAuthenticationSession::Completion completion) {
            auto record = std::make_shared<FakeWebSession::Record>(FakeWebSession::Record{
                std::move(url), std::move(scheme), std::move(redirectURI), std::move(completion)});
            record->showsPage = webSessionsShowPage;
            webSessions.push_back(record);
            return std::unique_ptr<WebAuthenticationSession>(std::make_unique<FakeWebSession>(record, webSessionsStart));
        };
        // With a replacement, webSessions stays empty, and signInHosted, which reads its last
        // entry, cannot be used.
        if (browser)
            dependencies.makeWebAuthenticationSession = std::move(browser);
        dependencies.distribution = distribution;
        manager = std::make_unique<HostedAuthManager>(std::move(config), std::move(dependencies), clock);
    }

    // Seconds until the pending refresh fires, or -1 without one.
    [[nodiscard]] double refreshDelay() const
    {
        // A delay of 0 is a real schedule, hence -1 for none.
        const auto &scheduled = manager->scheduledRefresh();
        return scheduled ? scheduled->delaySeconds : -1;
    }

    // Signs in through the hosted route with a scripted token answer.
    void signInHosted(const HTTPResponse &tokenAnswer)
    {
        // Has to create the browser session before it returns, because the next line takes the
        // newest record.
        manager->signIn(HostedAuthProvider::google);
        auto &session = *webSessions.back();
        const QUrlQuery query(session.url);
        // Queued before the completion runs, since that is what leads to the token request.
        transport.answer(QStringLiteral("/oauth2/token"), tokenAnswer);
        QUrl callback(QStringLiteral("voxtide://oauth/callback"));
        // Echoes the state from the URL the manager opened, so the callback belongs to this
        // attempt: state=xyz gives code=abc&state=xyz.
        callback.setQuery(QStringLiteral("code=abc&state=") + query.queryItemValue(QStringLiteral("state")));
        session.completion(callback, nullptr);
    }
};

} // namespace AuthTest
