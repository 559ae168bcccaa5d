#pragma once

#include "model/InsightsAutoStatus.h"
#include "model/RemoteRecordingInsightJob.h"

#include <optional>

// What the insights endpoint says about a recording: its job, or, while there is
// none, the server's reason (when it gives one). Never both.
struct RecordingInsightsFetchResult
{
    std::optional<RemoteRecordingInsightJob> job;
    std::optional<InsightsAutoStatus> autoStatus;

    friend bool operator==(const RecordingInsightsFetchResult &, const RecordingInsightsFetchResult &) = default;
};
