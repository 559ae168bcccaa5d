/*
 * Converts one assistant question and answer between JSON and a plain record, reusing the insight
 * reference's own conversion for the transcript moments the answer cites.
 */
#include "model/RemoteAiMessageTurn.h"

#include "foundation/JsonCoding.h"

namespace {
using L = QLatin1StringView;
} // namespace

RemoteAiMessageTurn RemoteAiMessageTurn::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "assistant turn");
    RemoteAiMessageTurn turn;
    turn.id = Json::string(object, L("id"));
    turn.recordingId = Json::string(object, L("recordingId"));
    turn.clientRequestId = Json::string(object, L("clientRequestId"));
    turn.question = Json::string(object, L("question"));
    turn.answer = Json::string(object, L("answer"));
    // A reference that does not decode throws out of the loop and fails the whole turn; an empty
    // array is accepted and gives an answer without references.
    for (const QJsonValue &reference : Json::array(object, L("references")))
        turn.references.append(RecordingInsightReference::fromJson(reference));
    // Kept as text rather than parsed into a date, so toJson returns the same characters that were
    // read.
    turn.createdAt = Json::string(object, L("createdAt"));
    return turn;
}

QJsonObject RemoteAiMessageTurn::toJson() const
{
    QJsonArray referenceArray;
    for (const RecordingInsightReference &reference : references)
        referenceArray.append(reference.toJson());
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("recordingId"), recordingId},
        {QStringLiteral("clientRequestId"), clientRequestId},
        {QStringLiteral("question"), question},
        {QStringLiteral("answer"), answer},
        {QStringLiteral("references"), referenceArray},
        {QStringLiteral("createdAt"), createdAt},
    };
}
