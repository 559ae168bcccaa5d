/*
 * Reads the service's insight status out of a response body, and decides from the job or that
 * status whether to keep polling.
 */
#include "model/InsightsAutoStatus.h"

#include "foundation/JsonCoding.h"

std::optional<InsightsAutoStatus> insightsAutoStatusFromResponse(const QByteArray &responseData)
{
    const auto object = Json::parseObject(responseData);
    if (!object)
        return std::nullopt;
    if (const auto text = Json::lenientString(*object, QLatin1StringView("autoStatus")))
        return fromRawValue<InsightsAutoStatus>(*text);
    return std::nullopt;
}

bool insightsShouldPoll(const std::optional<RemoteRecordingInsightJob> &job, std::optional<InsightsAutoStatus> autoStatus)
{
    // A job decides alone: once it is not pending, polling ends whatever autoStatus says.
    if (job)
        return job->isPending();
    return autoStatus == InsightsAutoStatus::pending || autoStatus == InsightsAutoStatus::noCaptions;
}
