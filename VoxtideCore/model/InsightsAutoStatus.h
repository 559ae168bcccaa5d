#pragma once

#include "foundation/RawEnum.h"
#include "model/RemoteRecordingInsightJob.h"

#include <QByteArray>
#include <optional>

// The service's word on why a recording has no insight job yet.
enum class InsightsAutoStatus {
    pending,
    noCaptions,
    tooShort,
    noAI,
    failed,
};

template <>
struct RawValues<InsightsAutoStatus>
{
    using E = InsightsAutoStatus;
    static constexpr std::array values{
        std::pair{E::pending, std::string_view{"pending"}},     std::pair{E::noCaptions, std::string_view{"no_captions"}},
        std::pair{E::tooShort, std::string_view{"too_short"}},  std::pair{E::noAI, std::string_view{"no_ai"}},
        std::pair{E::failed, std::string_view{"failed"}},
    };
};

// The "autoStatus" string of a response body (the insights endpoint's 404 answer).
// Anything unreadable or unknown gives no status; never throws.
[[nodiscard]] std::optional<InsightsAutoStatus> insightsAutoStatusFromResponse(const QByteArray &responseData);

// Whether a recording's insights are still on their way, so that loading them again may
// bring more: its job while it is queued or processing; without a job, the service's
// word that it is pending or waiting for captions.
[[nodiscard]] bool shouldPollInsights(const std::optional<RemoteRecordingInsightJob> &job,
                                      std::optional<InsightsAutoStatus> autoStatus);

// The status the insights section shows: pending while the user's own generation runs or
// the job is under way, failed for a failed job, nothing once a job has completed (whatever
// the service also said) and, without a job, the service's word.
[[nodiscard]] std::optional<InsightsAutoStatus>
effectiveInsightsAutoStatus(const std::optional<RemoteRecordingInsightJob> &job,
                            std::optional<InsightsAutoStatus> autoStatus, bool isGenerating);
