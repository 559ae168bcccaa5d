/*
 * Answers requests for a recording's insights, outlines and question turns from in-memory state.
 * Each route resolves the caller first, then hands the decoded recording id to a handler that
 * looks up the entry for that caller and recording. Insight jobs do no work: a POST stores one
 * with its outcome already chosen, and later reads derive its status from the time elapsed.
 * Questions get a canned answer and are remembered by their request id. installInsightRoutes wires
 * this up and also drops an account's insights when the account is deleted.
 */
#include "standin/InsightRoutes.h"

#include "standin/RouteHelpers.h"
#include "standin/RouteJson.h"
#include "standin/SessionState.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QCryptographicHash>
#include <QUrlQuery>

namespace {

using L = QLatin1StringView;

// Fallback result for a completed job that carries no document of its own. Both placeholders of
// the subtitle are filled in one arg() call, so a "%2" inside the recording id is not replaced in
// turn. In the mind map, node-2 names node-1 as its parent, and node-1 is the root because it has
// no parentId.
QJsonObject defaultDocument(const QString &recordingId, const QString &language)
{
    const QJsonArray noReferences;
    return QJsonObject{
        {QStringLiteral("schema"), QStringLiteral("voxtide.insight")},
        {QStringLiteral("version"), 1},
        {QStringLiteral("title"), QStringLiteral("Lecture insights")},
        {QStringLiteral("subtitle"), QStringLiteral("Recording %1 (%2)").arg(recordingId, language)},
        {QStringLiteral("overview"), QStringLiteral("An overview of the lecture.")},
        {QStringLiteral("topics"), QJsonArray{QStringLiteral("Introduction"), QStringLiteral("Main ideas")}},
        {QStringLiteral("sections"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("section-1")},
                                {QStringLiteral("heading"), QStringLiteral("Introduction")},
                                {QStringLiteral("body"), QStringLiteral("What the lecture sets out to cover.")},
                                {QStringLiteral("references"), noReferences}}}},
        {QStringLiteral("mindMap"),
         QJsonObject{{QStringLiteral("nodes"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("node-1")},
                                             {QStringLiteral("label"), QStringLiteral("Lecture")},
                                             {QStringLiteral("detail"), QStringLiteral("The whole lecture.")},
                                             {QStringLiteral("references"), noReferences}},
                                 QJsonObject{{QStringLiteral("id"), QStringLiteral("node-2")},
                                             {QStringLiteral("parentId"), QStringLiteral("node-1")},
                                             {QStringLiteral("label"), QStringLiteral("Main ideas")},
                                             {QStringLiteral("detail"), QStringLiteral("The ideas it develops.")},
                                             {QStringLiteral("references"), noReferences}}}}}},
    };
}

// The job as the back end reports it now.
QJsonObject jobJson(const StandInInsightJob &job, const QString &recordingId, const InsightState &insights)
{
    // Status is worked out anew at each read; no timer runs and nothing is written back to the
    // job. With a delay of 1000 ms it is queued up to 499 ms, processing from 500 and finished
    // from 1000. A delay of 0 is finished at once.
    const auto elapsed = std::chrono::milliseconds(job.age.elapsed());
    const bool finished = elapsed >= job.completionDelay;
    QString status = QStringLiteral("queued");
    if (finished)
        status = job.failureCode ? QStringLiteral("failed") : QStringLiteral("completed");
    else if (elapsed * 2 >= job.completionDelay)
        status = QStringLiteral("processing");

    // Taken from the creation time rather than the time of this read, so repeated polls report the
    // same completedAt and expiresAt however late they come.
    const QDateTime finishedAt = job.createdAt.addMSecs(job.completionDelay.count());
    // The model is read from the shared state at each call, unlike the template and language,
    // which the job keeps from its request. updatedAt stays at the creation time through queued
    // and processing.
    QJsonObject object{
        {QStringLiteral("id"), job.id},
        {QStringLiteral("recordingId"), recordingId},
        {QStringLiteral("template"), job.templateName},
        {QStringLiteral("language"), job.language},
        {QStringLiteral("sourceHash"), job.sourceHash},
        {QStringLiteral("status"), status},
        {QStringLiteral("model"), insights.model},
        {QStringLiteral("createdAt"), RouteJson::timestamp(job.createdAt)},
        {QStringLiteral("updatedAt"), RouteJson::timestamp(finished ? finishedAt : job.createdAt)},
    };
    if (finished) {
        object.insert(QStringLiteral("completedAt"), RouteJson::timestamp(finishedAt));
        // A finished job carries either an errorCode or a result with its retention fields, not
        // both.
        if (job.failureCode) {
            object.insert(QStringLiteral("errorCode"), *job.failureCode);
        } else {
            object.insert(QStringLiteral("retentionClass"), QStringLiteral("standard"));
            object.insert(QStringLiteral("expiresAt"), RouteJson::timestamp(finishedAt.addDays(30)));
            object.insert(QStringLiteral("result"), job.document.value_or(defaultDocument(recordingId, job.language)));
        }
    }
    return object;
}

// Has to use the same boundary as `finished` in jobJson. Otherwise a job already reported as
// finished could still block a new request, or a running one could be replaced.
bool isPending(const StandInInsightJob &job)
{
    return std::chrono::milliseconds(job.age.elapsed()) < job.completionDelay;
}

StandInAnswer fetchInsights(const RouteHelpers::Caller &caller, const QString &recordingId, StandInState &state)
{
    const StandInRecordingInsights &recording = state.insights.recording(caller.subject, recordingId);
    // A stored job is returned with 200 whatever its status, failed included. The autoStatus is
    // reported only while there is no job.
    if (recording.job)
        return RouteJson::answer(200, jobJson(*recording.job, recordingId, state.insights));
    QJsonObject body{{QStringLiteral("error"), QStringLiteral("insights_not_found")}};
    if (recording.autoStatus)
        body.insert(QStringLiteral("autoStatus"), *recording.autoStatus);
    return RouteJson::answer(404, body);
}

// Validates the body, then either returns the job still running or stores a new one. 200 marks an
// existing job and 202 a new one. A finished job, failed or completed, does not block a request
// and is overwritten.
StandInAnswer requestInsights(const RouteHelpers::Caller &caller, const QString &recordingId,
                              const RecordedRequest &request, StandInState &state)
{
    const auto body = RouteJson::objectBody(request);
    if (!body || !body->value(L("template")).isString() || !body->value(L("language")).isString())
        return RouteJson::refusal(400, QStringLiteral("invalid_request"),
                                  QStringLiteral("template and language are required strings."));
    const QString templateName = body->value(L("template")).toString();
    const QString language = body->value(L("language")).toString();
    if (!state.insights.templates.contains(templateName))
        return RouteJson::refusal(400, QStringLiteral("unknown_template"));
    if (!SessionState::languageCodes().contains(language))
        return RouteJson::refusal(400, QStringLiteral("unsupported_language"));

    InsightState &insights = state.insights;
    StandInRecordingInsights &recording = insights.recording(caller.subject, recordingId);
    // A job that is still running is the answer to a repeated request.
    if (recording.job && isPending(*recording.job))
        return RouteJson::answer(200, jobJson(*recording.job, recordingId, insights));

    StandInInsightJob job;
    // The counter is shared with the turns in askQuestion: insight-1 may be followed by turn-2.
    // Numbers are therefore unique across both kinds but may have gaps within one.
    job.id = QStringLiteral("insight-%1").arg(insights.nextNumber++);
    job.templateName = templateName;
    job.language = language;
    // Depends on the recording id alone, so jobs for the same recording id share one hash.
    job.sourceHash = QString::fromLatin1(
        QCryptographicHash::hash(recordingId.toUtf8(), QCryptographicHash::Sha256).toHex());
    job.createdAt = QDateTime::currentDateTimeUtc();
    // `age` drives the status while createdAt supplies the reported timestamps, so both are set
    // together here.
    job.age.start();
    // The delay, failure code and document are copied into the job, so changing the shared
    // settings later affects new jobs and not this one.
    job.completionDelay = insights.completionDelay;
    job.failureCode = insights.failureCode;
    job.document = insights.resultDocument;
    recording.job = job;
    // The new job now speaks for the recording, so the earlier automatic status is cleared.
    recording.autoStatus.reset();
    // With a completion delay of 0 this 202 answer already shows the job as completed or failed.
    return RouteJson::answer(202, jobJson(job, recordingId, insights));
}

StandInAnswer fetchOutline(const RouteHelpers::Caller &caller, const QString &recordingId,
                           const RecordedRequest &request, StandInState &state)
{
    const QUrlQuery query(QString::fromLatin1(request.query()));
    const StandInRecordingInsights &recording = state.insights.recording(caller.subject, recordingId);
    // Without a language the outline last in the list is returned. An empty "language=" still
    // counts as present and is refused by the length check below.
    if (!query.hasQueryItem(QStringLiteral("language"))) {
        if (recording.outlines.isEmpty())
            return RouteJson::refusal(404, QStringLiteral("outline_not_found"));
        return RouteJson::answer(200, recording.outlines.last());
    }
    const QString language = query.queryItemValue(QStringLiteral("language"), QUrl::FullyDecoded);
    const qsizetype length = RouteJson::graphemeCount(language);
    // Surrounding spaces are refused, not trimmed away. Lengths 2 to 32 pass, so "de" is accepted
    // and "d" is not. This runs before the lookup, so a bad value gets 400 even when there are no
    // outlines.
    if (language != language.trimmed() || length < 2 || length > 32)
        return RouteJson::refusal(400, QStringLiteral("invalid_language"));
    for (const QJsonObject &outline : recording.outlines) {
        // The match is exact and case-sensitive: "pt-br" does not find "pt-BR".
        if (outline.value(L("targetLanguage")).toString() == language)
            return RouteJson::answer(200, outline);
    }
    return RouteJson::refusal(404, QStringLiteral("outline_not_found"));
}

// Turns come back in stored order, and askQuestion appends, so newer questions follow older ones.
// With no turns the answer is 200 with an empty array, not 404.
StandInAnswer listTurns(const RouteHelpers::Caller &caller, const QString &recordingId, StandInState &state)
{
    QJsonArray turns;
    for (const QJsonObject &turn : state.insights.recording(caller.subject, recordingId).turns)
        turns.append(turn);
    return RouteJson::answer(200, turns);
}

StandInAnswer askQuestion(const RouteHelpers::Caller &caller, const QString &recordingId,
                          const RecordedRequest &request, StandInState &state)
{
    const auto body = RouteJson::objectBody(request);
    if (!body || !body->value(L("question")).isString() || !body->value(L("clientRequestId")).isString())
        return RouteJson::refusal(400, QStringLiteral("invalid_request"),
                                  QStringLiteral("question and clientRequestId are required strings."));
    // Trimming comes before the bounds check and the lookup, so a question of spaces only is
    // refused, and " a " and "a" are the same request id.
    const QString question = body->value(L("question")).toString().trimmed();
    const QString clientRequestId = body->value(L("clientRequestId")).toString().trimmed();
    const qsizetype questionLength = RouteJson::graphemeCount(question);
    const qsizetype requestIdLength = RouteJson::graphemeCount(clientRequestId);
    if (questionLength < 1 || questionLength > 2000 || requestIdLength < 1 || requestIdLength > 128)
        return RouteJson::refusal(400, QStringLiteral("invalid_request"),
                                  QStringLiteral("The question or its request id is out of bounds."));

    InsightState &insights = state.insights;
    StandInRecordingInsights &recording = insights.recording(caller.subject, recordingId);
    // A resent question (same request id) is answered once.
    for (const QJsonObject &turn : recording.turns) {
        // Only the id is compared. A resend with different question text gets the first turn back
        // unchanged, with 200 instead of 201, and uses up no number. The search covers this
        // recording's turns, so the same id may be used again on another recording.
        if (turn.value(L("clientRequestId")).toString() == clientRequestId)
            return RouteJson::answer(200, turn);
    }
    const QJsonObject turn{
        {QStringLiteral("id"), QStringLiteral("turn-%1").arg(insights.nextNumber++)},
        {QStringLiteral("recordingId"), recordingId},
        {QStringLiteral("clientRequestId"), clientRequestId},
        {QStringLiteral("question"), question},
        {QStringLiteral("answer"), QStringLiteral("Here is what the recording says about: %1").arg(question)},
        {QStringLiteral("references"), QJsonArray()},
        {QStringLiteral("createdAt"), RouteJson::timestamp()},
    };
    recording.turns.append(turn);
    return RouteJson::answer(201, turn);
}

using RecordingHandler = StandInAnswer (*)(const RouteHelpers::Caller &, const QString &, const RecordedRequest &,
                                           StandInState &);

// Routes below one recording act for the caller; recordings of guests and accounts are
// kept apart by their owner.
void addRecordingRoute(StandInServer &server, StandInState &state, QByteArray method, const char *last,
                       RecordingHandler handler)
{
    // The pattern is anchored and the id is a single path segment, so deeper paths do not match.
    // `last` goes into the expression unescaped and must hold no characters special to a regular
    // expression unless they are meant as such.
    server.addRoute(std::move(method),
                    QRegularExpression(QStringLiteral("^/v1/recordings/([^/]+)/%1$").arg(QString::fromLatin1(last))),
                    [&state, handler](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                        const auto caller = RouteHelpers::caller(request, state);
                        // Handlers take a resolved caller, so a request without one is turned away
                        // before any recording is looked up.
                        if (!caller)
                            return RouteHelpers::unauthorized();
                        return handler(*caller, RouteHelpers::decodedCapture(match, 1), request, state);
                    });
}

} // namespace

// Call once per server and state: each call appends another deletion callback. The lambdas without
// captures drop the unused request parameter so that the shorter handlers fit RecordingHandler.
void installInsightRoutes(StandInServer &server, StandInState &state)
{
    addRecordingRoute(server, state, "GET", "insights",
                      [](const RouteHelpers::Caller &caller, const QString &id, const RecordedRequest &,
                         StandInState &s) { return fetchInsights(caller, id, s); });
    addRecordingRoute(server, state, "POST", "insights", &requestInsights);
    addRecordingRoute(server, state, "GET", "outline", &fetchOutline);
    addRecordingRoute(server, state, "GET", "ai-messages",
                      [](const RouteHelpers::Caller &caller, const QString &id, const RecordedRequest &,
                         StandInState &s) { return listTurns(caller, id, s); });
    addRecordingRoute(server, state, "POST", "ai-messages", &askQuestion);
    // This callback also refers to the state by reference. It removes insights by the same subject
    // that the handlers use for their lookups.
    state.account.onAccountDeleted.push_back(
        [&state](const QString &subject) { state.insights.forgetAccount(subject); });
}
