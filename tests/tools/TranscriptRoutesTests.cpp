// The stand-in's transcript routes: batches are checked whole, segments are updated in place.
#include "tools/HttpExchange.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

class TranscriptRoutes : public ::testing::Test
{
protected:
    TranscriptRoutes() { backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1")); }

    HttpOutcome send(QByteArray method, const QString &path, QByteArray body = {})
    {
        QNetworkRequest request = requestFor(QUrl(backend.apiBaseURL().toString() + path));
        request.setRawHeader("Authorization", "Bearer tok-1");
        // The body is looked at here, before the return below moves it away; a GET goes without a
        // content type.
        if (!body.isEmpty())
            request.setRawHeader("Content-Type", "application/json");
        return runCoro(exchange(manager.get(), request, std::move(method), std::move(body)));
    }

    StandInBackend backend;
    std::unique_ptr<QNetworkAccessManager> manager = loopbackManager();
};

TEST_F(TranscriptRoutes, BatchesAreCheckedWholeAndSegmentsUpdatedInPlace)
{
    const auto segment = [](int i, qint64 endMs) {
        return QJsonObject{{QStringLiteral("id"), QStringLiteral("s%1").arg(i)},
                           {QStringLiteral("language"), QStringLiteral("en")},
                           {QStringLiteral("kind"), QStringLiteral("source")},
                           {QStringLiteral("text"), QStringLiteral("t")},
                           {QStringLiteral("startMs"), i * 10},
                           {QStringLiteral("endMs"), endMs},
                           {QStringLiteral("isFinal"), true}};
    };
    const auto batch = [](const QJsonArray &segments) {
        return QJsonDocument(QJsonObject{{QStringLiteral("segments"), segments}}).toJson(QJsonDocument::Compact);
    };
    const QString reconcile = QStringLiteral("/v1/sessions/s1/transcript-segments/reconcile");

    QJsonArray tooMany;
    // Segment i runs from i * 10 to i * 10 + 5 and has its own id, so each is valid alone and only
    // their number can be refused.
    for (int i = 0; i < 501; ++i)
        tooMany.append(segment(i, i * 10 + 5));
    EXPECT_EQ(send("POST", reconcile, batch(tooMany)).status, 413);

    // One segment that ends before it starts refuses the whole batch.
    EXPECT_EQ(send("POST", reconcile, batch({segment(1, 15), segment(2, 5)})).status, 400);
    // s1 (10 to 15) was valid and s2 (20 to 5) was not; the empty list shows that s1 was not kept
    // either.
    EXPECT_EQ(send("GET", QStringLiteral("/v1/sessions/s1/transcript-segments")).body, "[]");

    EXPECT_EQ(send("POST", reconcile, batch({segment(1, 15)})).status, 200);
    EXPECT_EQ(send("POST", reconcile, batch({segment(1, 19)})).status, 200); // the same segment, updated
    const QJsonArray held =
        QJsonDocument::fromJson(send("GET", QStringLiteral("/v1/sessions/s1/transcript-segments")).body).array();
    // Both batches named s1, so an append would give two entries; the assertion also guards the
    // index below.
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0].toObject().value(QStringLiteral("endMs")).toInteger(), 19);
}

} // namespace
