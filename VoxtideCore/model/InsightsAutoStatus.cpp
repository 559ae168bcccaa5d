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

bool shouldPollInsights(const std::optional<RemoteRecordingInsightJob> &job,
                        std::optional<InsightsAutoStatus> autoStatus)
{
    if (job)
        return job->isPending();
    return autoStatus == InsightsAutoStatus::pending || autoStatus == InsightsAutoStatus::noCaptions;
}

std::optional<InsightsAutoStatus> effectiveInsightsAutoStatus(const std::optional<RemoteRecordingInsightJob> &job,
                                                              std::optional<InsightsAutoStatus> autoStatus,
                                                              bool isGenerating)
{
    if (isGenerating)
        return InsightsAutoStatus::pending;
    if (!job)
        return autoStatus;
    switch (job->status) {
    case RemoteRecordingInsightJob::Status::queued:
    case RemoteRecordingInsightJob::Status::processing:
        return InsightsAutoStatus::pending;
    case RemoteRecordingInsightJob::Status::failed:
        return InsightsAutoStatus::failed;
    case RemoteRecordingInsightJob::Status::completed:
        return std::nullopt;
    }
    Q_UNREACHABLE();
    return std::nullopt;
}
