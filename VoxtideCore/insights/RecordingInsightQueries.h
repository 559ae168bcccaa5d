#pragma once

#include "captions/RecordingChapters.h"
#include "model/RecordingInsightResult.h"

#include <QString>

#include <vector>

class WorkbenchInsightsState;

// The summary of the recording's completed insight job, when the insight state holds that
// recording's; null otherwise. It points into the state: read it before the state changes.
[[nodiscard]] const RecordingInsightResult *completedInsightResult(const WorkbenchInsightsState &insights,
                                                                   const QString &recordingID);
// The chapters of that summary; none without one.
[[nodiscard]] std::vector<RecordingChapter> insightChapters(const WorkbenchInsightsState &insights,
                                                            const QString &recordingID);
