// The client against a real HTTP server on loopback.
#include "api/ClientUpdateGate.h"
#include "api/SessionAPIClient.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {

// Talks to a local HTTP server through a real QNetworkAccessManager, so Qt's own handling of
// redirects, resends and odd statuses is part of what is tested. Ending a session is the usual
// request, being a simple DELETE without a body.
class SessionAPIClientIntegration : public ::testing::Test
{
protected:
    void SetUp() override { backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1")); }

    // Signed in by default; passing std::nullopt as the token gives a client that still names its
    // user.
    SessionAPIClient client(std::optional<QString> token = QStringLiteral("tok-1"),
                            std::optional<QString> user = QStringLiteral("user-1")) const
    {
        // The client takes the user before the token, the reverse of this helper's parameters.
        // Both have the same type, so the compiler would not notice a swap.
        return SessionAPIClient{backend.apiBaseURL(), std::move(user), std::move(token), HTTPSession(&manager)};
    }

    // Turns the expected exception into a value, so a test can check its parts. Only
    // APIClientError is caught; an exception of an unrelated type passes through to the test.
    APIClientError endSessionFailure(const SessionAPIClient &c, const QString &id)
    {
        try {
            runCoro(c.endSession(id));
        } catch (const APIClientError &error) {
            return error;
        }
        // Records a failure without leaving the function, as FAIL() cannot be used where a value
        // is returned. The error below only satisfies the return type.
        ADD_FAILURE() << "endSession succeeded";
        return APIClientError::invalidResponse();
    }

    StandInBackend backend;
    // Mutable because client() is const yet hands out a non-const pointer. Declared after the
    // backend, so it is destroyed first, while the server still exists.
    mutable QNetworkAccessManager manager;
};

TEST_F(SessionAPIClientIntegration, EndingASessionSendsTheIdentityAndCredentials)
{
    runCoro(client().endSession(QStringLiteral("s1")));

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1);
    const RecordedRequest &request = requests.first();
    EXPECT_EQ(request.method, QByteArray("DELETE"));
    EXPECT_EQ(request.target, QByteArray("/api/v1/sessions/s1"));
    EXPECT_EQ(request.header("X-Client"), QByteArray("mac-direct"));
    EXPECT_TRUE(request.header("X-Client-Version").has_value());
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(request.header("x-user-id"), QByteArray("user-1"));
    EXPECT_FALSE(request.header("Content-Type").has_value());
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(SessionAPIClientIntegration, IdentifiersStayOneSegmentAndEmptyOnesNeverLeave)
{
    // The answer is queued under the encoded path, the form in which the target arrives.
    backend.queueAnswer("DELETE", "/api/v1/sessions/a%2F..%2Fb", StandInAnswer::empty(204));
    // Left unescaped, the dots and slashes could be resolved as path steps and address another
    // session.
    runCoro(client().endSession(QStringLiteral("a/../b")));
    EXPECT_EQ(backend.requests().last().target, QByteArray("/api/v1/sessions/a%2F..%2Fb"));

    // Drops the request above, so that the emptiness check speaks only about the empty id.
    backend.clearRequests();
    EXPECT_EQ(endSessionFailure(client(), QString()).kind(), APIClientError::Kind::invalidResponse);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(SessionAPIClientIntegration, RefusalsCarryStatusAndBody)
{
    backend.queueAnswer("DELETE", "/api/v1/sessions/s2",
                        StandInAnswer::json(409, R"({"error":"session_ended","message":"This session already ended."})"));
    const APIClientError ended = endSessionFailure(client(), QStringLiteral("s2"));
    EXPECT_EQ(ended.statusCode(), 409);
    // The description is taken from the "message" member of the JSON body, not from the status.
    EXPECT_EQ(ended.errorDescription(), QStringLiteral("This session already ended."));

    StandInAnswer garbled = StandInAnswer::empty(500);
    // 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot continue, so the nine bytes are not
    // valid text. The error then carries a fixed phrase instead of a damaged body.
    garbled.body = QByteArray("\xc3\x28 broken", 9);
    backend.queueAnswer("DELETE", "/api/v1/sessions/s3", garbled);
    EXPECT_EQ(endSessionFailure(client(), QStringLiteral("s3")), APIClientError::httpStatus(500, QStringLiteral("Request failed")));

    // Without a token the stand-in refuses like the back end.
    EXPECT_EQ(endSessionFailure(client(std::nullopt), QStringLiteral("s4")).statusCode(), 401);

    // Qt files some statuses under errors of its own (407 under the proxy errors); each is
    // still the back end's answer.
    const QByteArray refusal = R"({"error":"refused","message":"Not now."})";
    for (const int status : {405, 407, 410, 418, 501, 503, 599}) {
        SCOPED_TRACE(status);
        backend.queueAnswer("DELETE", "/api/v1/sessions/s8", StandInAnswer::json(status, refusal));
        // The body is kept whole as the server sent it; only errorDescription() picks the message
        // out.
        EXPECT_EQ(endSessionFailure(client(), QStringLiteral("s8")),
                  APIClientError::httpStatus(status, QString::fromUtf8(refusal)));
    }
}

// Whoever holds the sign-in hears of every token the back end refuses, and of nothing else:
// not of a request without a token, nor of another refusal.
TEST_F(SessionAPIClientIntegration, ARefusedBearerTokenIsToldToWhoeverHoldsTheSignIn)
{
    QStringList refused;
    // Takes the client by value, adds the callback and returns it. The callback refers to the
    // local list, so these clients must not outlive it.
    const auto told = [&refused](SessionAPIClient c) {
        c.onAccessTokenRefused = [&refused](const QString &token) { refused.append(token); };
        return c;
    };

    EXPECT_EQ(endSessionFailure(told(client(QStringLiteral("tok-unknown"))), QStringLiteral("s1")).statusCode(), 401);
    EXPECT_EQ(refused, QStringList{QStringLiteral("tok-unknown")});
    // Another endpoint and the same token: the report does not depend on the call, and a token
    // refused twice is told twice.
    EXPECT_THROW(runCoro(told(client(QStringLiteral("tok-unknown"))).listRecordings()), APIClientError);
    EXPECT_EQ(refused, (QStringList{QStringLiteral("tok-unknown"), QStringLiteral("tok-unknown")}));

    // From here the list has to stay empty through a 401 without a token, a 403 with a good token,
    // and a success.
    refused.clear();
    EXPECT_EQ(endSessionFailure(told(client(std::nullopt)), QStringLiteral("s2")).statusCode(), 401);
    backend.queueAnswer("DELETE", "/api/v1/sessions/s3", StandInAnswer::json(403, R"({"error":"forbidden"})"));
    EXPECT_EQ(endSessionFailure(told(client()), QStringLiteral("s3")).statusCode(), 403);
    runCoro(told(client()).endSession(QStringLiteral("s4")));
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u',').toStdString();
}

TEST_F(SessionAPIClientIntegration, AnUpdateDemandReachesTheGateOnTheMainThread)
{
    const QByteArray demand =
        R"({"code":"client_update_required","message":"Update to continue.","updateUrl":"https://example.test/get"})";
    // The body is the same as in the 426 case below, so the status alone decides whether the gate
    // is told.
    backend.queueAnswer("DELETE", "/api/v1/sessions/s5", StandInAnswer::json(403, demand));
    EXPECT_EQ(endSessionFailure(client(), QStringLiteral("s5")).statusCode(), 403);
    // Gives a queued notice the chance to arrive; without this the empty gate would prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(ClientUpdateGate::shared().required(), std::nullopt);

    // The manager as context object ends the connection together with this test; the shared gate
    // would otherwise keep the handler.
    QObject::connect(&ClientUpdateGate::shared(), &ClientUpdateGate::requiredChanged, &manager,
                     [] { EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread()); });
    backend.queueAnswer("DELETE", "/api/v1/sessions/s6", StandInAnswer::json(426, demand));
    const APIClientError refused = endSessionFailure(client(), QStringLiteral("s6"));
    EXPECT_EQ(refused.statusCode(), 426);
    EXPECT_EQ(refused.errorDescription(), QStringLiteral("Update to continue."));
    // The gate is read only after the event queue has run, since the demand may reach it through a
    // queued call.
    QCoreApplication::processEvents();
    ASSERT_TRUE(ClientUpdateGate::shared().required().has_value());
    EXPECT_EQ(ClientUpdateGate::shared().required()->updateUrl, QUrl(QStringLiteral("https://example.test/get")));
}

// Two servers on loopback differ in their port, which is enough to make them different origins.
TEST_F(SessionAPIClientIntegration, CredentialsNeverFollowARedirectToAnotherOrigin)
{
    StandInBackend elsewhere;
    // The second server would accept this token, so its absence there is the client's doing and
    // not the result of a refusal.
    elsewhere.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1"));
    QUrl target = elsewhere.apiBaseURL();
    target.setPath(target.path() + QStringLiteral("/v1/sessions/s7"));
    // 307 keeps the method, so the followed request has to be a DELETE again and not turn into a
    // GET.
    backend.queueAnswer("DELETE", "/api/v1/sessions/s7", StandInAnswer::redirect(307, target));
    elsewhere.queueAnswer("DELETE", "/api/v1/sessions/s7", StandInAnswer::empty(204));

    runCoro(client().endSession(QStringLiteral("s7")));

    ASSERT_EQ(elsewhere.requests().size(), 1);
    const RecordedRequest followed = elsewhere.requests().first();
    EXPECT_EQ(followed.method, QByteArray("DELETE"));
    EXPECT_FALSE(followed.header("Authorization").has_value());
    EXPECT_FALSE(followed.header("x-user-id").has_value());
    // X-Client names the program and not the account, so it still travels to the other origin.
    EXPECT_EQ(followed.header("X-Client"), QByteArray("mac-direct"));
}

TEST_F(SessionAPIClientIntegration, SameOriginRedirectsKeepTheCredentials)
{
    QUrl target = backend.apiBaseURL();
    target.setPath(target.path() + QStringLiteral("/v1/sessions/moved"));
    backend.queueAnswer("DELETE", "/api/v1/sessions/s8", StandInAnswer::redirect(308, target));

    runCoro(client().endSession(QStringLiteral("s8")));

    const auto requests = backend.requests();
    // Both the redirected request and its follow-up are recorded; last() below is the follow-up.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.last().target, QByteArray("/api/v1/sessions/moved"));
    EXPECT_EQ(requests.last().header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(requests.last().header("x-user-id"), QByteArray("user-1"));
}

TEST_F(SessionAPIClientIntegration, ADroppedConnectionIsATransportError)
{
    StandInAnswer drop;
    drop.dropConnection = true;
    // Qt resends a request once when the connection closes before any answer.
    for (int i = 0; i < 3; ++i)
        backend.queueAnswer("DELETE", "/api/v1/sessions/s9", drop);
    // Without any answer there is no status to report, so this failure has a type of its own and
    // callers have to catch it separately from refusals.
    EXPECT_THROW(runCoro(client().endSession(QStringLiteral("s9"))), TransportError);
}

} // namespace
