/*
 * Reads and writes the state of an insight job, as the client sees it when polling. fromJson
 * requires the fields that describe the job and its status, and takes those about its outcome,
 * such as completedAt, errorCode and result, only when they are there. Status and result are not
 * checked against each other, so a caller should test result even on a completed job.
 */
#include "model/RemoteRecordingInsightJob.h"

#include "foundation/JsonCoding.h"

namespace {
using L = QLatin1StringView;
} // namespace

RemoteRecordingInsightJob RemoteRecordingInsightJob::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "insight job");
    RemoteRecordingInsightJob job;
    job.id = Json::string(object, L("id"));
    job.recordingId = Json::string(object, L("recordingId"));
    // "template" is a C++ keyword, hence the different member name; the JSON key stays as it is.
    job.templateName = Json::string(object, L("template"));
    job.language = Json::string(object, L("language"));
    job.sourceHash = Json::string(object, L("sourceHash"));
    // Matched against the raw texts in the RawValues table in the header; a new status needs an
    // entry there as well as an enumerator.
    job.status = Json::enumeration<Status>(object, L("status"));
    job.model = Json::string(object, L("model"));
    job.createdAt = Json::string(object, L("createdAt"));
    job.updatedAt = Json::string(object, L("updatedAt"));
    job.completedAt = Json::optionalString(object, L("completedAt"));
    job.retentionClass = Json::optionalString(object, L("retentionClass"));
    job.expiresAt = Json::optionalString(object, L("expiresAt"));
    job.errorCode = Json::optionalString(object, L("errorCode"));
    // The key is tested first because a job without a result is normal. One that is present goes
    // to its own reader, and an error thrown there ends the whole decode.
    if (!Json::isAbsent(object, L("result")))
        job.result = RecordingInsightResult::fromJson(object.value(L("result")));
    return job;
}

QJsonObject RemoteRecordingInsightJob::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("recordingId"), recordingId},
        {QStringLiteral("template"), templateName},
        {QStringLiteral("language"), language},
        {QStringLiteral("sourceHash"), sourceHash},
        {QStringLiteral("status"), rawValue(status)},
        {QStringLiteral("model"), model},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("updatedAt"), updatedAt},
    };
    Json::insertIfPresent(object, L("completedAt"), completedAt);
    Json::insertIfPresent(object, L("retentionClass"), retentionClass);
    Json::insertIfPresent(object, L("expiresAt"), expiresAt);
    Json::insertIfPresent(object, L("errorCode"), errorCode);
    if (result)
        object.insert(QStringLiteral("result"), result->toJson());
    return object;
}
