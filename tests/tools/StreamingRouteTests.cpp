// Streaming routes: bodies past the ordinary limit are counted and hashed as they arrive,
// and kept only when small.
#include "tools/HttpExchange.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/HttpRequestHead.h"
#include "standin/StandInServer.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

class StreamingRoute : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.onServerThread([](StandInServer &server, StandInState &) {
            // The handler answers 500 if the request has no streamed body, so a 200 shows that it
            // was given one. The tests send bodies well to either side of the 1024 passed here: 10
            // bytes, and more than maxBodyBytes.
            server.addStreamingRootRoute(
                "PUT", QRegularExpression(QStringLiteral("^/bucket/([^/]+)$")),
                [](const RecordedRequest &request, const QRegularExpressionMatch &) {
                    return request.streamedBody ? StandInAnswer::empty(200) : StandInAnswer::empty(500);
                },
                1024);
        });
    }

    HttpOutcome put(const QString &path, QByteArray body)
    {
        QNetworkRequest request = requestFor(QUrl(backend.origin().toString() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("audio/mp4"));
        // The wait has to cover a body larger than maxBodyBytes.
        return runCoro(exchange(manager.get(), request, "PUT", std::move(body)), std::chrono::seconds(60));
    }

    // Call only after a request has been recorded, since last() needs a list that is not empty.
    [[nodiscard]] RecordedRequest lastRequest() const { return backend.requests().last(); }

    StandInBackend backend;
    std::unique_ptr<QNetworkAccessManager> manager = loopbackManager();
};

TEST_F(StreamingRoute, SmallBodiesAreKeptAndHashed)
{
    const QByteArray body = "0123456789";
    EXPECT_EQ(put(QStringLiteral("/bucket/a"), body).status, 200);
    const RecordedRequest seen = lastRequest();

    EXPECT_EQ(seen.body, body);
    ASSERT_TRUE(seen.streamedBody.has_value());
    EXPECT_EQ(seen.streamedBody->length, 10);
    EXPECT_EQ(seen.streamedBody->sha256, QCryptographicHash::hash(body, QCryptographicHash::Sha256));
}

TEST_F(StreamingRoute, BodiesPastTheOrdinaryLimitAreCountedNotKept)
{
    QByteArray body(HttpLimits::maxBodyBytes + 4096, '\0');
    // Puts a changing value at every 4093rd byte of an otherwise zero body, 1 at offset 4093, 2 at
    // 8186 and so on, so that mixed-up chunks can show in the digest even when the length is
    // right.
    for (qsizetype i = 0; i < body.size(); i += 4093)
        body[i] = char(i / 4093);
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256);

    EXPECT_EQ(put(QStringLiteral("/bucket/big"), body).status, 200);
    const RecordedRequest seen = lastRequest();
    // Nothing is kept of this body, so the length and digest are what prove that all of it was
    // received.
    EXPECT_TRUE(seen.body.isEmpty());
    ASSERT_TRUE(seen.streamedBody.has_value());
    EXPECT_EQ(seen.streamedBody->length, body.size());
    EXPECT_EQ(seen.streamedBody->sha256, digest);

    // An ordinary route still refuses such a body before reading it.
    const HttpOutcome refused = put(QStringLiteral("/api/v1/anything"), body);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, R"({"error":"bad_request"})");
}

TEST_F(StreamingRoute, OrdinaryRequestsCarryNoStreamedBody)
{
    // A queued answer stands in for a route here, so the request succeeds without passing through
    // the streaming one.
    backend.queueAnswer("PUT", "/api/v1/plain", StandInAnswer::empty(204));
    EXPECT_EQ(put(QStringLiteral("/api/v1/plain"), "{}").status, 204);
    EXPECT_FALSE(lastRequest().streamedBody.has_value());
}

} // namespace
