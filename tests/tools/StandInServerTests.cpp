#include "tools/HttpExchange.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInServer.h"

#include "standin/StandInState.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// The URL is taken by value so that the coroutine frame owns it across the suspension. The list is
// only pointed to and must outlive the task; bodies land in it in the order the answers complete.
QCoro::Task<void> postNotingArrival(QNetworkAccessManager *manager, QUrl url, QStringList *arrivals)
{
    QNetworkRequest request = requestFor(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const HttpOutcome outcome = co_await exchange(manager, request, "POST", "{}");
    arrivals->append(QString::fromUtf8(outcome.body));
}

// Both requests are in flight at once, on separate connections.
QCoro::Task<QStringList> postBothNotingArrivals(QNetworkAccessManager *manager, QUrl first, QUrl second)
{
    QStringList arrivals;
    // QCoro tasks start running when called, so the second request goes out before the first is
    // awaited. Both are awaited before returning because they write into this frame's list; the
    // order of the two awaits does not decide the order of the entries.
    auto firstTask = postNotingArrival(manager, first, &arrivals);
    auto secondTask = postNotingArrival(manager, second, &arrivals);
    co_await std::move(secondTask);
    co_await std::move(firstTask);
    co_return arrivals;
}

class StandInServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Maps the bearer value "token" to user-1 for the tests that end a session.
        backend.onServerThread([](StandInServer &, StandInState &state) {
            state.subjectByToken.insert(QStringLiteral("token"), QStringLiteral("user-1"));
        });
    }

    [[nodiscard]] QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(backend.origin().toString() + pathAndQuery);
    }

    // Sends no Authorization header, so tests that need one build their request themselves.
    // Content-Type is set only when there is a body.
    HttpOutcome send(const QString &pathAndQuery, QByteArray method, QByteArray body = {})
    {
        QNetworkRequest request = requestFor(url(pathAndQuery));
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return runCoro(exchange(manager.get(), request, std::move(method), std::move(body)));
    }

    StandInBackend backend;
    // Declared after the backend and so destroyed before it: the client is gone before the server
    // it talks to.
    std::unique_ptr<QNetworkAccessManager> manager = loopbackManager();
};

TEST_F(StandInServerTest, RecordsEveryRequestVerbatimAndInOrder)
{
    // The parameters are out of alphabetical order and contain %20 and %2F, so sorting or decoding
    // the target would show in the comparisons below.
    QNetworkRequest post = requestFor(url(QStringLiteral("/api/v1/things?b=2&a=%20x%2F")));
    post.setRawHeader("X-Probe", "first value");
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    runCoro(exchange(manager.get(), post, "POST", R"({"k":[1,2]})"));
    send(QStringLiteral("/api/v1/other"), "PUT", "x");
    send(QStringLiteral("/outside"), "GET");

    const QList<RecordedRequest> requests = backend.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/v1/things?b=2&a=%20x%2F");
    EXPECT_EQ(requests[0].path(), "/api/v1/things");
    EXPECT_EQ(requests[0].query(), "b=2&a=%20x%2F");
    // Header lookup ignores case, and a header that was not sent gives nullopt rather than an
    // empty value.
    EXPECT_EQ(requests[0].header("x-probe"), QByteArray("first value"));
    EXPECT_EQ(requests[0].header("CONTENT-TYPE"), QByteArray("application/json"));
    EXPECT_EQ(requests[0].header("X-Absent"), std::nullopt);
    EXPECT_EQ(requests[0].body, R"({"k":[1,2]})");
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].body, "x");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[2].target, "/outside");

    backend.clearRequests();
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(StandInServerTest, CannedAnswersComeBackFirstInFirstOutThenRoutesAnswerAgain)
{
    StandInAnswer first = StandInAnswer::json(201, R"({"n":1})");
    first.headers.append({QByteArray("X-Next-Cursor"), QByteArray("c1")});
    backend.queueAnswer("GET", "/api/v1/list", first);
    backend.queueAnswer("GET", "/api/v1/list", StandInAnswer::json(503, R"({"error":"busy"})"));
    // A canned answer wins over a route that would answer the same request.
    backend.queueAnswer("DELETE", "/api/v1/sessions/s1", StandInAnswer::json(500, R"({"n":3})"));

    // The query is not part of the key: with ?limit=5 the request still takes the first answer
    // queued for the bare path.
    const HttpOutcome a = send(QStringLiteral("/api/v1/list?limit=5"), "GET");
    EXPECT_EQ(a.error, QNetworkReply::NoError);
    EXPECT_EQ(a.status, 201);
    EXPECT_EQ(a.body, R"({"n":1})");
    EXPECT_EQ(a.header("X-Next-Cursor"), QByteArray("c1"));
    EXPECT_EQ(a.header("Content-Type"), QByteArray("application/json"));

    const HttpOutcome b = send(QStringLiteral("/api/v1/list"), "GET");
    EXPECT_EQ(b.status, 503);
    EXPECT_EQ(b.body, R"({"error":"busy"})");
    EXPECT_EQ(b.header("X-Next-Cursor"), std::nullopt);

    // Both queued answers are used up and no route serves this path.
    EXPECT_EQ(send(QStringLiteral("/api/v1/list"), "GET").status, 404);
    // The method is part of the key.
    EXPECT_EQ(send(QStringLiteral("/api/v1/sessions/s1"), "GET").status, 404);

    QNetworkRequest end = requestFor(url(QStringLiteral("/api/v1/sessions/s1")));
    end.setRawHeader("Authorization", "Bearer token");
    // The GET above left the DELETE answer in the queue, so this call gets the queued 500 and the
    // next one reaches the route, which answers 204.
    EXPECT_EQ(runCoro(exchange(manager.get(), end, "DELETE")).status, 500);
    EXPECT_EQ(runCoro(exchange(manager.get(), end, "DELETE")).status, 204);
}

TEST_F(StandInServerTest, DelayedAnswerArrivesAfterAnImmediateOne)
{
    StandInAnswer slow = StandInAnswer::json(200, R"({"which":"slow"})");
    // Long enough for the fast answer, asked for second, to overtake it; a server that held up
    // other connections during the delay would give the reverse order.
    slow.delay = 1500ms;
    backend.queueAnswer("POST", "/api/slow", slow);
    backend.queueAnswer("POST", "/api/fast", StandInAnswer::json(200, R"({"which":"fast"})"));

    const QStringList arrivals = runCoro(
        postBothNotingArrivals(manager.get(), url(QStringLiteral("/api/slow")), url(QStringLiteral("/api/fast"))));
    EXPECT_EQ(arrivals, (QStringList{QStringLiteral(R"({"which":"fast"})"), QStringLiteral(R"({"which":"slow"})")}));
}

TEST_F(StandInServerTest, DroppedConnectionIsATransportErrorAndTheServerCarriesOn)
{
    // The client resends a request whose connection closed before any answer, even a POST,
    // so every attempt it may make is dropped.
    StandInAnswer drop;
    drop.dropConnection = true;
    for (int attempt = 0; attempt < 3; ++attempt)
        backend.queueAnswer("POST", "/api/v1/upload", drop);

    const HttpOutcome dropped = send(QStringLiteral("/api/v1/upload"), "POST", "{}");
    EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(dropped.status, 0);
    EXPECT_TRUE(dropped.body.isEmpty());
    // The number of attempts is left open, because resending is up to the client, but at least one
    // must be recorded even though it was dropped.
    const QList<RecordedRequest> attempts = backend.requests();
    ASSERT_FALSE(attempts.isEmpty());
    for (const RecordedRequest &request : attempts)
        EXPECT_EQ(request.target, "/api/v1/upload");

    EXPECT_EQ(send(QStringLiteral("/api/v1/other"), "POST", "{}").status, 404);
}

TEST_F(StandInServerTest, RedirectCarriesItsLocation)
{
    // The query holds an escaped plus sign; comparing encoded forms catches a Location in which
    // %2B has become a plain +. The 307 itself must reach the caller, so the redirect is not
    // followed.
    const QUrl target(QStringLiteral("https://storage.example.invalid/put?sig=a%2Bb"));
    backend.queueAnswer("GET", "/api/v1/export", StandInAnswer::redirect(307, target));

    const HttpOutcome outcome = send(QStringLiteral("/api/v1/export"), "GET");
    EXPECT_EQ(outcome.status, 307);
    EXPECT_EQ(outcome.header("Location"), target.toEncoded());
}

TEST_F(StandInServerTest, UnmatchedRequestsGetNotFound)
{
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("/api/v1/nothing"), "GET"},
        {QStringLiteral("/"), "GET"},
        {QStringLiteral("/api/v1/sessions/s1/extra"), "DELETE"},
        // Only whole path segments count as the prefix.
        {QStringLiteral("/apiv1/sessions/s1"), "DELETE"},
        {QStringLiteral("/v1/sessions/s1"), "DELETE"},
    };
    for (const auto &[path, method] : cases) {
        const HttpOutcome outcome = send(path, method);
        EXPECT_EQ(outcome.status, 404) << path.toStdString();
        EXPECT_EQ(outcome.body, R"({"error":"not_found"})") << path.toStdString();
    }
}

TEST_F(StandInServerTest, RoutesMatchBelowThePrefixAndRootRoutesOnTheWholePath)
{
    backend.onServerThread([](StandInServer &server, StandInState &) {
        // The pattern is matched after the prefix is taken off: /api/v1/echo/a%2Fb is tested as
        // /v1/echo/a%2Fb. The escaped slash does not split the segment, so [^/]+ captures a%2Fb
        // whole.
        server.addRoute("GET", QRegularExpression(QStringLiteral("^/v1/echo/([^/]+)$")),
                        [](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                            return StandInAnswer::json(200, match.captured(1).toUtf8() + '|' + request.query());
                        });
        server.addRootRoute("POST", QRegularExpression(QStringLiteral("^/feeds/latest$")),
                            [](const RecordedRequest &, const QRegularExpressionMatch &) {
                                return StandInAnswer::json(200, "token");
                            });
        server.addRoute("GET", QRegularExpression(QStringLiteral("^/v1/broken$")),
                        [](const RecordedRequest &, const QRegularExpressionMatch &) -> StandInAnswer {
                            // An exception from a handler must become a 500 with a fixed body that
                            // does not pass on its text.
                            throw std::runtime_error("handler bug");
                        });
    });

    const HttpOutcome echo = send(QStringLiteral("/api/v1/echo/a%2Fb?x=1"), "GET");
    EXPECT_EQ(echo.status, 200);
    EXPECT_EQ(echo.body, "a%2Fb|x=1"); // captures stay percent-encoded
    EXPECT_EQ(send(QStringLiteral("/v1/echo/a"), "GET").status, 404);
    EXPECT_EQ(send(QStringLiteral("/feeds/latest"), "POST", "{}").body, "token");
    EXPECT_EQ(send(QStringLiteral("/api/feeds/latest"), "POST", "{}").status, 404);

    const HttpOutcome broken = send(QStringLiteral("/api/v1/broken"), "GET");
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.body, R"({"error":"internal"})");
}

TEST_F(StandInServerTest, AnotherApiPrefixMovesTheRoutes)
{
    // Given without a leading slash and with a trailing one, the prefix must still work as
    // /backend.
    backend.onServerThread([](StandInServer &server, StandInState &) { server.setApiPrefix("backend/"); });
    QNetworkRequest end = requestFor(url(QStringLiteral("/backend/v1/sessions/s1")));
    end.setRawHeader("Authorization", "Bearer token");
    EXPECT_EQ(runCoro(exchange(manager.get(), end, "DELETE")).status, 204);
    // Same token, old prefix: a 404 shows that the routes moved and are not served under both.
    end.setUrl(url(QStringLiteral("/api/v1/sessions/s1")));
    EXPECT_EQ(runCoro(exchange(manager.get(), end, "DELETE")).status, 404);
}

} // namespace
