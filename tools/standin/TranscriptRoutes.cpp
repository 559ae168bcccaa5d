/*
 * Stores batches of transcript segments and returns them sorted by start time. Both handlers first
 * resolve the caller from the request, then use the caller's subject and the session id from the
 * path as keys into the shared state, so one account cannot reach another's transcripts. A stored
 * batch either adds segments or replaces those with the same id, kind and language; reading works
 * on a copy and changes nothing.
 */
#include "standin/TranscriptRoutes.h"

#include "foundation/JsonCoding.h"
#include "standin/RouteHelpers.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Counts segments, not bytes: 500 pass, 501 are answered with 413.
constexpr qsizetype maxBatch = 500;

// The code is put into the JSON as it is, without escaping, so it must hold no quotes or
// backslashes.
StandInAnswer refusal(int status, const char *error)
{
    return StandInAnswer::json(status, QByteArrayLiteral(R"({"error":")") + error + QByteArrayLiteral(R"("})"));
}

// One reconciled segment; nullopt for one the back end would refuse.
std::optional<TranscriptState::Segment> segmentFrom(const QJsonValue &value)
{
    // A missing or mistyped field surfaces as a DecodingError, which the catch below turns into
    // the same nullopt as a value out of range.
    try {
        const QJsonObject object = Json::requireObject(value, "segment");
        // The initializers follow the member order of Segment, so reordering that struct means
        // reordering these. The last one, createdAt, stays unset until reconcile knows whether the
        // segment is new.
        TranscriptState::Segment segment{
            Json::string(object, QLatin1StringView("id")),
            Json::string(object, QLatin1StringView("language")),
            Json::string(object, QLatin1StringView("kind")),
            Json::string(object, QLatin1StringView("text")),
            Json::integer(object, QLatin1StringView("startMs")),
            Json::integer(object, QLatin1StringView("endMs")),
            {},
        };
        // Only final segments are reconciled.
        if (!Json::boolean(object, QLatin1StringView("isFinal")))
            return std::nullopt;
        // Equal start and end times are allowed, and so is an empty text; 500 to 499 is refused.
        if (segment.id.isEmpty() || segment.language.isEmpty()
            || (segment.kind != u"source" && segment.kind != u"translation") || segment.startMs < 0
            || segment.endMs < segment.startMs)
            return std::nullopt;
        return segment;
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

StandInAnswer reconcile(const RecordedRequest &request, const QRegularExpressionMatch &match, StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    // Text that does not parse gives a null document, whose object is empty, so the check below
    // answers it with 400 as well.
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    const QJsonValue segmentsValue = document.object().value(QStringLiteral("segments"));
    if (!document.isObject() || !segmentsValue.isArray())
        return refusal(400, "validation_error");
    const QJsonArray segments = segmentsValue.toArray();
    if (segments.size() > maxBatch)
        return refusal(413, "too_many_segments");

    // The whole batch is checked before any of it is stored.
    std::vector<TranscriptState::Segment> batch;
    for (const QJsonValue &value : segments) {
        std::optional<TranscriptState::Segment> segment = segmentFrom(value);
        if (!segment)
            return refusal(400, "validation_error");
        batch.push_back(std::move(*segment));
    }

    // The lookup creates the transcript when there is none, so even an empty batch leaves an empty
    // one behind and is answered with zero for both counts. The reference stays valid because the
    // loop inserts nothing into either hash.
    TranscriptState::Transcript &transcript =
        state.transcripts.byOwner[caller->subject][RouteHelpers::decodedCapture(match, 1)];
    // Cut to whole seconds, and taken once so that all new segments of a batch share one time.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    for (TranscriptState::Segment &segment : batch) {
        // The search also sees segments added earlier in this loop, so a repeated key within one
        // batch replaces its predecessor. Two such entries sent to an empty transcript give
        // "reconciled" 2 but "stored" 1.
        const auto same = std::find_if(transcript.begin(), transcript.end(), [&segment](const auto &held) {
            return held.id == segment.id && held.kind == segment.kind && held.language == segment.language;
        });
        if (same != transcript.end()) {
            // Must come before the move, which overwrites the held segment; a replacement keeps
            // its first creation time and its place in the order.
            segment.createdAt = same->createdAt;
            *same = std::move(segment);
        } else {
            segment.createdAt = now;
            transcript.push_back(std::move(segment));
        }
    }
    return StandInAnswer::json(200,
                               Json::serialize(QJsonObject{{QStringLiteral("reconciled"), segments.size()},
                                                           {QStringLiteral("stored"), qint64(transcript.size())}}));
}

StandInAnswer fetch(const RecordedRequest &request, const QRegularExpressionMatch &match, StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const QString sessionId = RouteHelpers::decodedCapture(match, 1);
    // Using value() yields a copy, so the sort leaves the stored arrival order alone, and an
    // unknown session gives an empty array instead of a new entry.
    TranscriptState::Transcript transcript = state.transcripts.byOwner.value(caller->subject).value(sessionId);
    // Stable, so segments with the same start, such as a source and its translation, stay in order
    // of arrival.
    std::stable_sort(transcript.begin(), transcript.end(),
                     [](const auto &a, const auto &b) { return a.startMs < b.startMs; });

    QJsonArray answer;
    for (const TranscriptState::Segment &segment : transcript) {
        answer.append(QJsonObject{
            {QStringLiteral("id"), segment.id},
            {QStringLiteral("sessionId"), sessionId},
            {QStringLiteral("language"), segment.language},
            {QStringLiteral("kind"), segment.kind},
            {QStringLiteral("text"), segment.text},
            {QStringLiteral("startMs"), segment.startMs},
            {QStringLiteral("endMs"), segment.endMs},
            {QStringLiteral("isFinal"), true},
            {QStringLiteral("createdAt"), WireDate::formatISO8601(segment.createdAt)},
        });
    }
    return StandInAnswer::json(200, Json::serialize(answer));
}

} // namespace

void installTranscriptRoutes(StandInServer &server, StandInState &state)
{
    server.addRoute("POST", QRegularExpression(QStringLiteral("^/v1/sessions/([^/]+)/transcript-segments/reconcile$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                        return reconcile(request, match, state);
                    });
    server.addRoute("GET", QRegularExpression(QStringLiteral("^/v1/sessions/([^/]+)/transcript-segments$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                        return fetch(request, match, state);
                    });
}
