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

// Whether the insight work of a recording is still under way and worth asking about again:
// with a job, while it is queued or processing; without one, while the service's status is
// pending or waiting for captions. No status is nothing to wait for.
[[nodiscard]] bool insightsShouldPoll(const std::optional<RemoteRecordingInsightJob> &job,
                                      std::optional<InsightsAutoStatus> autoStatus);
