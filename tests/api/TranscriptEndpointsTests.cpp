// Transcript reconcile and fetch against the stand-in.
#include "StandInClientFixture.h"

#include "standin/StandInState.h"
#include "support/LogCapture.h"

#include <QJsonArray>

namespace {

// Everything follows from the index: 3 gives seg-3, the text "words 3" and the span 3000 to 3900
// ms. A target marks a translation and is also the segment's language; without one the segment is
// an English source.
TranscriptSegment segment(int index, bool isFinal = true, std::optional<LanguageCode> target = std::nullopt)
{
    return TranscriptSegment{QStringLiteral("seg-%1").arg(index),
                             target.value_or(LanguageCode::english),
                             QStringLiteral("words %1").arg(index),
                             index * 1000,
                             index * 1000 + 900,
                             isFinal,
                             target};
}

// Ids start at seg-0, so 1234 segments end at seg-1233.
std::vector<TranscriptSegment> finals(int count)
{
    std::vector<TranscriptSegment> out;
    for (int i = 0; i < count; ++i)
        out.push_back(segment(i));
    return out;
}

class TranscriptEndpoints : public StandInClientTest
{
protected:
    const QByteArray reconcilePath = apiPath("v1/sessions/s1/transcript-segments/reconcile");

    QList<RecordedRequest> reconcileRequests() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : backend.requests()) {
            if (request.path() == reconcilePath)
                out.append(request);
        }
        return out;
    }
};

TEST_F(TranscriptEndpoints, FinalSegmentsGoInBatchesOf500InTranscriptOrder)
{
    runCoro(client().reconcileTranscriptSegments(QStringLiteral("s1"), finals(1234)));

    const QList<RecordedRequest> requests = reconcileRequests();
    ASSERT_EQ(requests.size(), 3);
    // Counts on across the batches: 1234 segments split into 500, 500 and 234, and the ids must
    // run from seg-0 to seg-1233 with no gap, repeat or restart at a batch's edge.
    int next = 0;
    for (const auto &[request, expected] : {std::pair{requests[0], 500}, {requests[1], 500}, {requests[2], 234}}) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok-1"));
        const QJsonArray batch = jsonObject(request.body).value(QStringLiteral("segments")).toArray();
        ASSERT_EQ(batch.size(), expected);
        for (const QJsonValue &sent : batch)
            EXPECT_EQ(sent.toObject().value(QStringLiteral("id")).toString(), QStringLiteral("seg-%1").arg(next++));
    }

    // The stand-in kept every one of them, and hands them back in order.
    const std::vector<TranscriptSegment> fetched = runCoro(client().fetchTranscriptSegments(QStringLiteral("s1")));
    EXPECT_EQ(fetched, finals(1234));
}

TEST_F(TranscriptEndpoints, TheFirstRefusedBatchEndsTheReconcile)
{
    // Queued answers are handed out in order, so the first batch is accepted and the second
    // refused.
    backend.queueAnswer("POST", reconcilePath, StandInAnswer::json(200, "{}"));
    backend.queueAnswer("POST", reconcilePath, StandInAnswer::json(500, R"({"error":"internal"})"));

    const APIClientError error = failureOf(client().reconcileTranscriptSegments(QStringLiteral("s1"), finals(1234)));

    EXPECT_EQ(error, APIClientError::httpStatus(500, QStringLiteral(R"({"error":"internal"})")));
    // The third batch, 234 segments, was not sent after the refusal.
    EXPECT_EQ(reconcileRequests().size(), 2);
}

TEST_F(TranscriptEndpoints, OnlyFinalSegmentsAreSentAndTheWireCarriesKindNotTarget)
{
    // With no final segment there is nothing to send, and not even a request with an empty list
    // goes out.
    const std::vector<TranscriptSegment> partialsOnly{segment(1, false), segment(2, false)};
    runCoro(client().reconcileTranscriptSegments(QStringLiteral("s1"), partialsOnly));
    EXPECT_TRUE(backend.requests().isEmpty());

    const std::vector<TranscriptSegment> mixed{segment(1), segment(2, false), segment(3, true, LanguageCode::french)};
    runCoro(client().reconcileTranscriptSegments(QStringLiteral("s1"), mixed));

    // The count covers every request so far, so it is one because the partial segments above
    // caused none. It is asserted since first() needs an entry.
    ASSERT_EQ(backend.requests().size(), 1);
    const QJsonArray sent = jsonObject(backend.requests().first().body).value(QStringLiteral("segments")).toArray();
    ASSERT_EQ(sent.size(), 2);
    // Whole objects are compared, so an extra key, such as one for the target, would fail just as
    // a missing one would.
    EXPECT_EQ(sent[0].toObject(), (QJsonObject{{QStringLiteral("id"), QStringLiteral("seg-1")},
                                               {QStringLiteral("language"), QStringLiteral("en")},
                                               {QStringLiteral("kind"), QStringLiteral("source")},
                                               {QStringLiteral("text"), QStringLiteral("words 1")},
                                               {QStringLiteral("startMs"), 1000},
                                               {QStringLiteral("endMs"), 1900},
                                               {QStringLiteral("isFinal"), true}}));
    // seg-2 was not final and is gone, which puts seg-3 second. Its French target shows up as the
    // language fr and the kind translation.
    EXPECT_EQ(sent[1].toObject(), (QJsonObject{{QStringLiteral("id"), QStringLiteral("seg-3")},
                                               {QStringLiteral("language"), QStringLiteral("fr")},
                                               {QStringLiteral("kind"), QStringLiteral("translation")},
                                               {QStringLiteral("text"), QStringLiteral("words 3")},
                                               {QStringLiteral("startMs"), 3000},
                                               {QStringLiteral("endMs"), 3900},
                                               {QStringLiteral("isFinal"), true}}));

    // Read back, the translation is a translation again.
    const std::vector<TranscriptSegment> fetched = runCoro(client().fetchTranscriptSegments(QStringLiteral("s1")));
    // The wire has no target, so the client sets it from the language when the kind is translation
    // and leaves it empty for a source.
    EXPECT_EQ(fetched, (std::vector<TranscriptSegment>{segment(1), segment(3, true, LanguageCode::french)}));
}

TEST_F(TranscriptEndpoints, TranscriptsBelongToTheirAccount)
{
    // Guest and account use the same session id, and the account still reads nothing of the
    // guest's two segments.
    runCoro(guestClient().reconcileTranscriptSegments(QStringLiteral("s1"), finals(2)));
    EXPECT_EQ(runCoro(guestClient().fetchTranscriptSegments(QStringLiteral("s1"))).size(), 2u);
    EXPECT_TRUE(runCoro(client().fetchTranscriptSegments(QStringLiteral("s1"))).empty());

    // Neither a token nor a user id is given here. The list must hold a final segment, since
    // without one no request would go out and there would be no 401.
    EXPECT_EQ(failureOf(client(std::nullopt, std::nullopt).reconcileTranscriptSegments(QStringLiteral("s1"), finals(1)))
                  .statusCode(),
              401);
}

// The fixed part ends in a comma, so the argument must hold at least one member and no comma at
// its end.
QByteArray element(const char *members)
{
    return QByteArray(R"({"id":"x","sessionId":"s1","text":"t","startMs":5,"isFinal":true,)") + members + '}';
}

TEST_F(TranscriptEndpoints, FetchedElementsAreConvertedOneByOne)
{
    // The four elements give three segments. The one in language "it" is dropped without harming
    // its neighbours. The unknown kind "summary" is read as a source, and a missing or null endMs
    // falls back to startMs, here 5. The date may carry an offset such as +02:00.
    const QByteArray body =
        '[' + element(R"("language":"ja","kind":"translation","endMs":9,"createdAt":"2025-03-01T09:30:00Z")") + ',' +
        element(R"("language":"it","kind":"source","endMs":9,"createdAt":"2025-03-01T09:30:00Z")") + ',' +
        element(R"("language":"en","kind":"summary","createdAt":"2025-03-01T09:30:00Z")") + ',' +
        element(R"("language":"de","kind":"source","endMs":null,"createdAt":"2025-03-01T09:30:00+02:00")") + ']';
    backend.queueAnswer("GET", apiPath("v1/sessions/s1/transcript-segments"), StandInAnswer::json(200, body));

    const std::vector<TranscriptSegment> fetched = runCoro(client().fetchTranscriptSegments(QStringLiteral("s1")));

    const auto expected = [](LanguageCode language, qint64 endMs, std::optional<LanguageCode> target) {
        return TranscriptSegment{QStringLiteral("x"), language, QStringLiteral("t"), 5, endMs, true, target};
    };
    EXPECT_EQ(fetched, (std::vector<TranscriptSegment>{expected(LanguageCode::japanese, 9, LanguageCode::japanese),
                                                       expected(LanguageCode::english, 5, std::nullopt),
                                                       expected(LanguageCode::german, 5, std::nullopt)}));
}

// A segment whose text is beyond any caption's is left out with a line in the log; the rest
// of the answer, and a segment of the longest text allowed, come through.
TEST_F(TranscriptEndpoints, ASegmentBeyondAnyCaptionIsLeftOutAndLogged)
{
    const auto withText = [](const char *id, const QString &text) {
        return QJsonObject{{"id", id},           {"sessionId", "s1"}, {"language", "en"},
                           {"kind", "source"},   {"text", text},      {"startMs", 5},
                           {"endMs", 9},         {"isFinal", true},   {"createdAt", "2025-03-01T09:30:00Z"}};
    };
    // 16 * 1024 is 16384 characters, the longest text let through; the huge one has 1048576.
    const QString longest(16 * 1024, u'w');
    const QJsonArray answer{withText("short", QStringLiteral("Good morning")),
                            withText("huge", QString(1024 * 1024, u'x')), withText("longest", longest)};
    backend.queueAnswer("GET", apiPath("v1/sessions/s1/transcript-segments"),
                        StandInAnswer::json(200, Json::serialize(answer)));
    // The capture has to exist before the fetch, or the line written during it would be missed.
    LogCapture log;

    const std::vector<TranscriptSegment> fetched = runCoro(client().fetchTranscriptSegments(QStringLiteral("s1")));

    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(fetched[0].text, QStringLiteral("Good morning"));
    EXPECT_EQ(fetched[1].text, longest);
    const QStringList lines = log.messages().filter(QStringLiteral("com.voxtide.serverdata"));
    ASSERT_EQ(lines.size(), 1) << log.messages().join(u'\n').toStdString();
    // The line must give the size of the text that was left out, 1048576.
    EXPECT_TRUE(lines.first().contains(QString::number(1024 * 1024))) << lines.first().toStdString();
}

TEST_F(TranscriptEndpoints, AnyOtherBadElementFailsTheWholeFetch)
{
    // Unlike a missing or null endMs, one of the wrong type is an error, here the string "9".
    // createdAt must be present and without fractional seconds, and the answer has to be a bare
    // array, so an object around the list is refused too.
    const QByteArray cases[] = {
        '[' + element(R"("language":"en","kind":"source")") + ']', // no createdAt
        '[' + element(R"("language":"en","kind":"source","createdAt":"2025-03-01T09:30:00.123Z")") + ']',
        '[' + element(R"("language":"en","kind":"source","endMs":"9","createdAt":"2025-03-01T09:30:00Z")") + ']',
        R"({"segments":[]})",
    };
    for (const QByteArray &body : cases) {
        backend.queueAnswer("GET", apiPath("v1/sessions/s1/transcript-segments"), StandInAnswer::json(200, body));
        EXPECT_EQ(failureOf(client().fetchTranscriptSegments(QStringLiteral("s1"))).kind(),
                  APIClientError::Kind::invalidResponse)
            << body.constData();
    }

    // An empty list is a good answer and means a transcript without segments, not a failure.
    backend.queueAnswer("GET", apiPath("v1/sessions/s1/transcript-segments"), StandInAnswer::json(200, "[]"));
    EXPECT_TRUE(runCoro(client().fetchTranscriptSegments(QStringLiteral("s1"))).empty());
}

} // namespace
