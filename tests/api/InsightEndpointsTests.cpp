// Insight, outline and assistant endpoints against the stand-in back end.
#include "api/SessionAPIClient.h"
#include "support/APIFailure.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Kind = APIClientError::Kind;

// Turns a task with any result into one without, so that calls with different result types fit the
// one signature of Case::call. An exception from the inner task still comes through the co_await.
template <typename T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Puts the padding on both sides of the repeated unit. repeated("a", 129, " ") is 131 characters
// long and still 129 once trimmed, so a length check can be tested apart from trimming.
QString repeated(const char *unit, int times, const char *around = "")
{
    const QString padding = QString::fromUtf8(around);
    return padding + QString::fromUtf8(unit).repeated(times) + padding;
}

const QJsonObject seededOutline{
    {QStringLiteral("recordingId"), QStringLiteral("r1")},
    {QStringLiteral("targetLanguage"), QStringLiteral("zh-HK")},
    {QStringLiteral("batchSequence"), 3},
    {QStringLiteral("sessionKind"), QStringLiteral("lecture")},
    {QStringLiteral("tagMeaning"), QStringLiteral("importance")},
    {QStringLiteral("points"),
     QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("p1")},
                            {QStringLiteral("text"), QStringLiteral("Cells divide")},
                            {QStringLiteral("level"), QStringLiteral("high")},
                            {QStringLiteral("startMs"), 1000},
                            {QStringLiteral("segmentIds"), QJsonArray{QStringLiteral("seg-1")}}}}},
    {QStringLiteral("terms"), QJsonArray()},
    {QStringLiteral("updatedAt"), QStringLiteral("2025-03-01T09:30:00Z")},
};

class InsightEndpoints : public ::testing::Test
{
protected:
    // Makes the credentials that client() uses known to the back end; a test that needs a second
    // account registers its own token.
    void SetUp() override { backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1")); }

    // Builds a new client on each call, over the one shared manager, so what carries over from one
    // call to the next lies in the back end and not in the client.
    SessionAPIClient client() const
    {
        return SessionAPIClient{backend.apiBaseURL(), QStringLiteral("user-1"), QStringLiteral("tok-1"),
                                HTTPSession(&manager)};
    }

    // Changes what the back end holds for a recording of user-1, on the server's own thread
    // because the state is used there. The lambda captures its arguments by reference, so it
    // relies on onServerThread not returning before the change has run.
    void onRecording(const QString &id, const std::function<void(StandInRecordingInsights &)> &change) const
    {
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            change(state.insights.recording(QStringLiteral("user-1"), id));
        });
    }

    StandInBackend backend;
    // Mutable because client() is const, yet the session takes a pointer to a non-const manager.
    mutable QNetworkAccessManager manager;
};

TEST_F(InsightEndpoints, WithoutAJobTheNotFoundAnswerSaysWhy)
{
    onRecording(QStringLiteral("r1"), [](StandInRecordingInsights &r) { r.autoStatus = QStringLiteral("too_short"); });
    EXPECT_EQ(runCoro(client().fetchRecordingInsights(QStringLiteral("r1"))),
              (RecordingInsightsFetchResult{std::nullopt, InsightsAutoStatus::tooShort}));
    const RecordedRequest request = backend.requests().first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.target, QByteArray("/api/v1/recordings/r1/insights"));

    // Nothing was set up for r2, so the result has neither a job nor a reason.
    EXPECT_EQ(runCoro(client().fetchRecordingInsights(QStringLiteral("r2"))), RecordingInsightsFetchResult{});

    // A 404 body is never read as a job, whatever it holds.
    for (const QByteArray &body : {QByteArray(), QByteArray("not json"), QByteArray(R"({"autoStatus":"paused"})"),
                                  QByteArray(R"({"autoStatus":3,"id":"j"})")}) {
        // The bodies are empty, not JSON, a status with an unknown name, and a status of the wrong
        // type beside an id. They all give the plain empty result instead of an error.
        backend.queueAnswer("GET", "/api/v1/recordings/r3/insights", StandInAnswer::json(404, body));
        EXPECT_EQ(runCoro(client().fetchRecordingInsights(QStringLiteral("r3"))), RecordingInsightsFetchResult{})
            << body.data();
    }
}

TEST_F(InsightEndpoints, AJobAnswerCarriesNoStatusAndBadJobsAreInvalid)
{
    // The body carries an autoStatus next to a complete job, to show that the status is dropped
    // when there is a job.
    const QByteArray job = R"({"id":"j1","recordingId":"r1","template":"education","language":"en","sourceHash":"h",
        "status":"processing","model":"m","createdAt":"c","updatedAt":"u","autoStatus":"pending"})";
    backend.queueAnswer("GET", "/api/v1/recordings/r1/insights", StandInAnswer::json(200, job));
    const RecordingInsightsFetchResult fetched = runCoro(client().fetchRecordingInsights(QStringLiteral("r1")));
    ASSERT_TRUE(fetched.job.has_value());
    EXPECT_EQ(fetched.job->id, QStringLiteral("j1"));
    EXPECT_TRUE(fetched.job->isPending());
    EXPECT_EQ(fetched.autoStatus, std::nullopt);

    // The word "processing" occurs once in the body, so the replacement changes just the job's
    // status. An unknown job status makes the answer invalid, whereas an unknown autoStatus in a
    // 404 is passed over.
    QByteArray paused = job;
    paused.replace("processing", "paused");
    backend.queueAnswer("GET", "/api/v1/recordings/r1/insights", StandInAnswer::json(200, paused));
    EXPECT_EQ(apiFailure(client().fetchRecordingInsights(QStringLiteral("r1"))).kind(), Kind::invalidResponse);

    // Other failures keep their status code and the body text in the error.
    backend.queueAnswer("GET", "/api/v1/recordings/r1/insights", StandInAnswer::json(500, "busy"));
    EXPECT_EQ(apiFailure(client().fetchRecordingInsights(QStringLiteral("r1"))),
              APIClientError::httpStatus(500, QStringLiteral("busy")));
}

TEST_F(InsightEndpoints, ARequestedJobIsPolledUntilItCompletes)
{
    // The delay keeps the job unfinished long enough for the checks of the queued state and of the
    // repeated request below.
    backend.onServerThread([](StandInServer &, StandInState &state) {
        state.insights.completionDelay = std::chrono::milliseconds(400);
    });
    // The language is padded with blanks on purpose; both the job and the request body below must
    // show it as "en".
    const RemoteRecordingInsightJob started = runCoro(
        client().requestRecordingInsights(QStringLiteral("r1"), QStringLiteral("  en \n"), QStringLiteral("education")));
    EXPECT_EQ(started.status, RemoteRecordingInsightJob::Status::queued);
    EXPECT_EQ(started.language, QStringLiteral("en"));
    EXPECT_FALSE(started.result.has_value());

    const RecordedRequest request = backend.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.target, QByteArray("/api/v1/recordings/r1/insights"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.jsonObject(), (QJsonObject{{QStringLiteral("template"), QStringLiteral("education")},
                                              {QStringLiteral("language"), QStringLiteral("en")}}));

    // Asking again while it runs gives the same job.
    EXPECT_EQ(runCoro(client().requestRecordingInsights(QStringLiteral("r1"), QStringLiteral("en"),
                                                        QStringLiteral("education")))
                  .id,
              started.id);

    std::optional<RemoteRecordingInsightJob> job;
    // The poll also stops when the job is gone, so that case fails at the has_value assertion
    // below and is not reported as still pending.
    ASSERT_TRUE(waitUntil([&] {
        job = runCoro(client().fetchRecordingInsights(QStringLiteral("r1"))).job;
        return !job || !job->isPending();
    })) << "the job is still pending";
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->id, started.id);
    EXPECT_EQ(job->status, RemoteRecordingInsightJob::Status::completed);
    ASSERT_TRUE(job->result.has_value());
    EXPECT_FALSE(job->result->mindMap.nodes.empty());
    EXPECT_TRUE(job->completedAt.has_value());
}

TEST_F(InsightEndpoints, AFailingJobEndsFailedWithItsCode)
{
    // With no delay the job is already finished when the request is answered, so the failure is
    // read from that first answer without polling.
    backend.onServerThread([](StandInServer &, StandInState &state) {
        state.insights.completionDelay = std::chrono::milliseconds(0);
        state.insights.failureCode = QStringLiteral("transcript_unavailable");
    });
    const RemoteRecordingInsightJob job = runCoro(
        client().requestRecordingInsights(QStringLiteral("r1"), QStringLiteral("fr"), QStringLiteral("education")));
    EXPECT_EQ(job.status, RemoteRecordingInsightJob::Status::failed);
    EXPECT_EQ(job.errorCode, QStringLiteral("transcript_unavailable"));
    EXPECT_FALSE(job.result.has_value());
}

TEST_F(InsightEndpoints, TheTemplateIsSentUnchangedAndANotFoundRequestFails)
{
    // The stand-in knows no template " education "; what matters is that it arrived untrimmed.
    const APIClientError unknown = apiFailure(
        client().requestRecordingInsights(QStringLiteral("r1"), QStringLiteral("en"), QStringLiteral(" education ")));
    EXPECT_EQ(unknown.errorCode(), QStringLiteral("unknown_template"));
    EXPECT_EQ(backend.requests().last().jsonObject().value(u"template"), QStringLiteral(" education "));

    // The same kind of body gives a fetch its reason for having no job. For a request to start
    // one, a 404 is an error.
    backend.queueAnswer("POST", "/api/v1/recordings/r1/insights", StandInAnswer::json(404, R"({"autoStatus":"pending"})"));
    EXPECT_EQ(apiFailure(client().requestRecordingInsights(QStringLiteral("r1"), QStringLiteral("en"),
                                                           QStringLiteral("education")))
                  .statusCode(),
              404);
}

TEST_F(InsightEndpoints, ArgumentsOutsideTheirBoundsAreRefusedWithoutARequest)
{
    struct Case
    {
        const char *name;
        // Takes the client as an argument, so the table can be written before the client exists
        // and the loop can run its cases against one client.
        std::function<QCoro::Task<void>(const SessionAPIClient &)> call;
    };
    // This and the two helpers below return a lambda that captures by copy, because their
    // parameters are gone by the time the case is run.
    const auto requestWith = [](QString recording, QString language) {
        return [=](const SessionAPIClient &c) {
            return discard(c.requestRecordingInsights(recording, language, QStringLiteral("education")));
        };
    };
    const auto outlineWith = [](QString recording, std::optional<QString> language) {
        return [=](const SessionAPIClient &c) { return discard(c.fetchRecordingOutline(recording, language)); };
    };
    const auto askWith = [](QString recording, QString question, QString requestID) {
        return [=](const SessionAPIClient &c) { return discard(c.askAIQuestion(recording, question, requestID)); };
    };
    // The long values sit one past the limits: 33 for a language, 2001 for a question and 129 for
    // a request id. The next test shows that 32, 2000 and 128 are accepted. " e " has three
    // characters but one after trimming, which is too short. 2001 accented letters built from two
    // code points each are 4002 UTF-16 units, yet they are over the limit by just one character.
    const Case cases[] = {
        {"fetchInsightsEmptyId",
         [](const SessionAPIClient &c) { return discard(c.fetchRecordingInsights(QString())); }},
        {"listMessagesEmptyId", [](const SessionAPIClient &c) { return discard(c.listAIMessages(QString())); }},
        {"requestEmptyId", requestWith(QString(), QStringLiteral("en"))},
        {"requestOneLetterLanguage", requestWith(QStringLiteral("r1"), QStringLiteral(" e "))},
        {"requestLanguageOf33", requestWith(QStringLiteral("r1"), repeated("a", 33))},
        {"requestBlankLanguage", requestWith(QStringLiteral("r1"), QStringLiteral(" \n\t "))},
        {"outlineEmptyId", outlineWith(QString(), std::nullopt)},
        {"outlineBlankLanguage", outlineWith(QStringLiteral("r1"), QStringLiteral("   "))},
        {"outlineLanguageOf33Flags", outlineWith(QStringLiteral("r1"), repeated("🇫🇷", 33))},
        {"askEmptyId", askWith(QString(), QStringLiteral("Why?"), QStringLiteral("q1"))},
        {"askBlankQuestion", askWith(QStringLiteral("r1"), QStringLiteral(" \n "), QStringLiteral("q1"))},
        {"askQuestionOf2001", askWith(QStringLiteral("r1"), repeated("x", 2001), QStringLiteral("q1"))},
        {"askQuestionOf2001Graphemes", askWith(QStringLiteral("r1"), repeated("e\u0301", 2001), QStringLiteral("q1"))},
        {"askBlankRequestId", askWith(QStringLiteral("r1"), QStringLiteral("Why?"), QStringLiteral("\n"))},
        {"askRequestIdOf129", askWith(QStringLiteral("r1"), QStringLiteral("Why?"), repeated("a", 129, " "))},
    };
    const SessionAPIClient c = client();
    for (const Case &testCase : cases) {
        try {
            // Both making the call and awaiting it are inside the try, so a refusal is caught
            // whichever of the two throws it.
            runCoro(testCase.call(c));
            ADD_FAILURE() << testCase.name << " was not refused";
        } catch (const APIClientError &error) {
            // A refused argument is reported with the same kind as an unreadable answer, so the
            // kind alone does not tell them apart.
            EXPECT_EQ(error.kind(), Kind::invalidResponse) << testCase.name;
        }
    }
    // Checked once after the loop: a single request from any of the cases would show here.
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(InsightEndpoints, LengthsCountUserPerceivedCharacters)
{
    // 32 flags are 128 UTF-16 units but 32 characters.
    EXPECT_EQ(SessionAPIClient::validatedOutlineLanguage(repeated("🇫🇷", 32, "\n")), repeated("🇫🇷", 32));
    // Trimming touches the ends only; the hyphen and the capitals inside the tag stay as they are.
    EXPECT_EQ(SessionAPIClient::validatedOutlineLanguage(QStringLiteral(" zh-HK\n")), QStringLiteral("zh-HK"));
    // Unicode blanks are trimmed too, not only ASCII ones.
    EXPECT_EQ(SessionAPIClient::validatedOutlineLanguage(QString::fromUtf8("\u3000\u00a0en\u2028")), QStringLiteral("en"));

    // 2,000 families of three (8 UTF-16 units each) fit, surrounded by blanks that are trimmed.
    const QString question = repeated("👨‍👩‍👧", 2000);
    // The question is 16,000 UTF-16 units plus four blanks, and the request id is 128 characters
    // plus four blanks. Both would be over their limits if the blanks were counted, so trimming
    // has to come before the length check.
    const RemoteAiMessageTurn turn = runCoro(
        client().askAIQuestion(QStringLiteral("r1"), QStringLiteral(" \n") + question + QStringLiteral("\t "),
                               repeated("é", 128, "  ")));
    EXPECT_EQ(turn.question, question);
    // The trimmed values are what goes on the wire, not the text as it was passed in.
    EXPECT_EQ(backend.requests().last().jsonObject(),
              (QJsonObject{{QStringLiteral("question"), question},
                           {QStringLiteral("clientRequestId"), repeated("é", 128)}}));
}

TEST_F(InsightEndpoints, TheOutlineIsAskedForByLanguage)
{
    onRecording(QStringLiteral("r1"), [](StandInRecordingInsights &r) { r.outlines.append(seededOutline); });

    // The trailing line break must not reach the query, as the target checked below shows.
    const std::optional<LiveOutline> byLanguage =
        runCoro(client().fetchRecordingOutline(QStringLiteral("r1"), QStringLiteral("zh-HK\n")));
    EXPECT_EQ(backend.requests().last().target, QByteArray("/api/v1/recordings/r1/outline?language=zh-HK"));
    ASSERT_TRUE(byLanguage.has_value());
    EXPECT_EQ(*byLanguage, LiveOutline::fromJson(seededOutline));

    // Without a language the query is left out altogether, and the one stored outline comes back.
    EXPECT_EQ(runCoro(client().fetchRecordingOutline(QStringLiteral("r1"), std::nullopt)), byLanguage);
    EXPECT_EQ(backend.requests().last().target, QByteArray("/api/v1/recordings/r1/outline"));

    // None in that language, or none at all: no outline rather than an error.
    EXPECT_EQ(runCoro(client().fetchRecordingOutline(QStringLiteral("r1"), QStringLiteral("fr"))), std::nullopt);
    // r2 has no outlines in any language, unlike r1, which has one in another language than the
    // one asked for.
    EXPECT_EQ(runCoro(client().fetchRecordingOutline(QStringLiteral("r2"), std::nullopt)), std::nullopt);

    // Reserved characters reach the server as themselves.
    EXPECT_EQ(runCoro(client().fetchRecordingOutline(QStringLiteral("r1"), QStringLiteral("a+b&c=d"))), std::nullopt);
    // The raw target is compared because an unescaped "&" would end the value early and a "+"
    // could be read as a blank.
    EXPECT_EQ(backend.requests().last().target,
              QByteArray("/api/v1/recordings/r1/outline?language=a%2Bb%26c%3Dd"));

    // A successful answer that lacks the other fields of an outline is an error; it is not taken
    // for an outline without points.
    backend.queueAnswer("GET", "/api/v1/recordings/r1/outline", StandInAnswer::json(200, R"({"points":[]})"));
    EXPECT_EQ(apiFailure(client().fetchRecordingOutline(QStringLiteral("r1"), std::nullopt)).kind(),
              Kind::invalidResponse);
}

TEST_F(InsightEndpoints, TheAssistantKeepsTheConversation)
{
    // A recording about which nothing was asked yet has an empty conversation, not an error.
    EXPECT_TRUE(runCoro(client().listAIMessages(QStringLiteral("r1"))).empty());
    EXPECT_EQ(backend.requests().last().target, QByteArray("/api/v1/recordings/r1/ai-messages"));

    const RemoteAiMessageTurn first =
        runCoro(client().askAIQuestion(QStringLiteral("r1"), QStringLiteral("What is mitosis?"), QStringLiteral("q-1")));
    const RecordedRequest ask = backend.requests().last();
    EXPECT_EQ(ask.method, QByteArray("POST"));
    EXPECT_EQ(ask.target, QByteArray("/api/v1/recordings/r1/ai-messages"));
    EXPECT_EQ(ask.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(first.clientRequestId, QStringLiteral("q-1"));
    EXPECT_EQ(first.recordingId, QStringLiteral("r1"));

    // The same request id resent (after a lost answer, say) is answered once.
    const RemoteAiMessageTurn resent =
        runCoro(client().askAIQuestion(QStringLiteral("r1"), QStringLiteral("What is mitosis?"), QStringLiteral("q-1")));
    // The repeat returns the first turn itself, so a caller can resend with the same id without
    // asking twice.
    EXPECT_EQ(resent, first);
    const RemoteAiMessageTurn second =
        runCoro(client().askAIQuestion(QStringLiteral("r1"), QStringLiteral("And meiosis?"), QStringLiteral("q-2")));

    // The list holds the turns in the order they were asked, and the resent question has added no
    // third entry.
    EXPECT_EQ(runCoro(client().listAIMessages(QStringLiteral("r1"))), (std::vector{first, second}));
    EXPECT_TRUE(runCoro(client().listAIMessages(QStringLiteral("r2"))).empty());
}

TEST_F(InsightEndpoints, AssistantAnswersThatAreMissingOrUnreadable)
{
    // The body is a list with an incomplete entry. Getting an empty list shows that the body of a
    // 404 is not parsed.
    backend.queueAnswer("GET", "/api/v1/recordings/r1/ai-messages", StandInAnswer::json(404, "[{}]"));
    EXPECT_TRUE(runCoro(client().listAIMessages(QStringLiteral("r1"))).empty());

    // An object in place of a list, a list whose second entry is incomplete, and text that is not
    // JSON. In the second case the good first entry is not returned alone: one bad turn makes the
    // whole list invalid.
    const QByteArray badLists[] = {
        "{}",
        R"([{"id":"t1","recordingId":"r1","clientRequestId":"q","question":"?","answer":"!","references":[],"createdAt":"c"},{"id":"t2"}])",
        "nonsense",
    };
    for (const QByteArray &body : badLists) {
        backend.queueAnswer("GET", "/api/v1/recordings/r1/ai-messages", StandInAnswer::json(200, body));
        EXPECT_EQ(apiFailure(client().listAIMessages(QStringLiteral("r1"))).kind(), Kind::invalidResponse) << body.data();
    }

    // While a 404 on listing means an empty conversation, on asking it is an error, since there is
    // no turn to return.
    backend.queueAnswer("POST", "/api/v1/recordings/r1/ai-messages", StandInAnswer::json(404, "gone"));
    EXPECT_EQ(apiFailure(client().askAIQuestion(QStringLiteral("r1"), QStringLiteral("Why?"), QStringLiteral("q")))
                  .statusCode(),
              404);
}

TEST_F(InsightEndpoints, EachAccountSeesOnlyItsOwnInsights)
{
    // The outline is stored under user-1, so the other account below asks for a recording id that
    // does have an outline, though not one of its own.
    onRecording(QStringLiteral("r1"), [](StandInRecordingInsights &r) { r.outlines.append(seededOutline); });
    backend.acceptToken(QStringLiteral("user-2"), QStringLiteral("tok-2"));
    const SessionAPIClient other{backend.apiBaseURL(), QStringLiteral("user-2"), QStringLiteral("tok-2"),
                                 HTTPSession(&manager)};
    // The second account gets the same answer as for a recording without an outline, not a
    // refusal.
    EXPECT_EQ(runCoro(other.fetchRecordingOutline(QStringLiteral("r1"), std::nullopt)), std::nullopt);

    // A missing token is not refused locally as bad arguments are: the request goes out and the
    // 401 is the server's answer.
    const SessionAPIClient nobody{backend.apiBaseURL(), QStringLiteral("user-1"), std::nullopt, HTTPSession(&manager)};
    EXPECT_EQ(apiFailure(nobody.fetchRecordingOutline(QStringLiteral("r1"), std::nullopt)).statusCode(), 401);
}

} // namespace
