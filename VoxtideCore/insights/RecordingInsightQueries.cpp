/*
 * Answers whether the insight state holds a finished summary for a given recording, and derives
 * the chapters from that one answer.
 */
#include "insights/RecordingInsightQueries.h"

#include "insights/WorkbenchInsightsState.h"

const RecordingInsightResult *completedInsightResult(const WorkbenchInsightsState &insights,
                                                     const QString &recordingID)
{
    // The state holds one recording's insight at a time, so another recording's must not be
    // returned.
    if (insights.insightRecordingID.get() != recordingID)
        return nullptr;
    const std::optional<RemoteRecordingInsightJob> &job = insights.recordingInsight.get();
    // The result is tested besides the status, since it is optional.
    if (!job || job->status != RemoteRecordingInsightJob::Status::completed || !job->result)
        return nullptr;
    return &*job->result;
}

std::vector<RecordingChapter> insightChapters(const WorkbenchInsightsState &insights, const QString &recordingID)
{
    const RecordingInsightResult *result = completedInsightResult(insights, recordingID);
    return result ? RecordingChapters::chapters(*result) : std::vector<RecordingChapter>();
}
