/*
 * Checks how a response body becomes an optional status, and how that status, an optional job and
 * a local generating flag decide whether to poll and what to show. Parsing is one test over a
 * table; the decisions are a parameterised suite whose jobs come from insightJob. An empty
 * optional is an ordinary value throughout: no job, no recognised status or nothing to show.
 */
#include "model/InsightsAutoStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(InsightsAutoStatus, ReadsOnlyAKnownAutoStatusString)
{
    // The spelling must match exactly, so "no_captions" is read but "noCaptions" and "PENDING" are
    // not. A wrong type, a null, another key, a top level that isn't an object and a body that
    // isn't JSON all end as nullopt instead of an error. Further keys, such as "error", do no
    // harm.
    const std::pair<const char *, std::optional<InsightsAutoStatus>> cases[] = {
        {R"({"autoStatus":"pending"})", InsightsAutoStatus::pending},
        {R"({"autoStatus":"no_captions","error":"not_found"})", InsightsAutoStatus::noCaptions},
        {R"({"autoStatus":"too_short"})", InsightsAutoStatus::tooShort},
        {R"({"autoStatus":"no_ai"})", InsightsAutoStatus::noAI},
        {R"({"autoStatus":"failed"})", InsightsAutoStatus::failed},
        {R"({"autoStatus":"noCaptions"})", std::nullopt},
        {R"({"autoStatus":"PENDING"})", std::nullopt},
        {R"({"autoStatus":1})", std::nullopt},
        {R"({"autoStatus":null})", std::nullopt},
        {R"({"status":"pending"})", std::nullopt},
        {R"({})", std::nullopt},
        {R"(["pending"])", std::nullopt},
        {R"("pending")", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    // All rows share one test, so the body is printed to tell which one failed; EXPECT lets the
    // remaining rows run.
    for (const auto &[body, expected] : cases)
        EXPECT_EQ(insightsAutoStatusFromResponse(QByteArray(body)), expected) << body;
}

using JobStatus = RemoteRecordingInsightJob::Status;

std::optional<RemoteRecordingInsightJob> insightJob(std::optional<JobStatus> status)
{
    // Keeps "no job" distinct from a job in its default state, because the decisions differ
    // between the two.
    if (!status)
        return std::nullopt;
    RemoteRecordingInsightJob job;
    job.id = QStringLiteral("job-1");
    job.recordingId = QStringLiteral("rec-1");
    job.status = *status;
    return job;
}

struct AutoStatusDecisionCase
{
    const char *name;
    std::optional<JobStatus> job;
    std::optional<InsightsAutoStatus> autoStatus;
    bool isGenerating;
    bool polls;
    // nullopt means that no status is shown, as for a completed job.
    std::optional<InsightsAutoStatus> shown;
};

class InsightsAutoStatusDecisions : public testing::TestWithParam<AutoStatusDecisionCase>
{
};

TEST_P(InsightsAutoStatusDecisions, FollowTheJobFirstAndTheServicesWordWithoutOne)
{
    const AutoStatusDecisionCase &c = GetParam();
    const std::optional<RemoteRecordingInsightJob> job = insightJob(c.job);
    // Polling isn't told about the user's own generation; only the shown status takes isGenerating
    // into account.
    EXPECT_EQ(shouldPollInsights(job, c.autoStatus), c.polls);
    EXPECT_EQ(effectiveInsightsAutoStatus(job, c.autoStatus, c.isGenerating), c.shown);
}

using AutoStatus = InsightsAutoStatus;
// Named empty values of the right optional type, so that the rows below say which of the two is
// absent.
const std::optional<JobStatus> noJob;
const std::optional<InsightsAutoStatus> noStatus;

// With a job, queued and processing keep polling while completed and failed stop. Without one,
// pending and noCaptions keep polling, since captions may still come, and the other statuses stop.
// ProcessingJob shows the precedence: tooShort alone would end polling, but the running job makes
// it poll and show pending.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsightsAutoStatusDecisions,
    testing::Values(
        AutoStatusDecisionCase{"QueuedJob", JobStatus::queued, noStatus, false, true, AutoStatus::pending},
        AutoStatusDecisionCase{"ProcessingJob", JobStatus::processing, AutoStatus::tooShort,
                               false, true, AutoStatus::pending},
        // A job outranks whatever status came with it.
        AutoStatusDecisionCase{"CompletedJobDespiteFailedStatus", JobStatus::completed, AutoStatus::failed,
                               false, false, noStatus},
        AutoStatusDecisionCase{"CompletedJobDespitePendingStatus", JobStatus::completed, AutoStatus::pending,
                               false, false, noStatus},
        AutoStatusDecisionCase{"FailedJob", JobStatus::failed, noStatus, false, false, AutoStatus::failed},
        AutoStatusDecisionCase{"NoJobPending", noJob, AutoStatus::pending, false, true, AutoStatus::pending},
        AutoStatusDecisionCase{"NoJobNoCaptionsYet", noJob, AutoStatus::noCaptions,
                               false, true, AutoStatus::noCaptions},
        AutoStatusDecisionCase{"NoJobTooShort", noJob, AutoStatus::tooShort, false, false, AutoStatus::tooShort},
        AutoStatusDecisionCase{"NoJobNoAI", noJob, AutoStatus::noAI, false, false, AutoStatus::noAI},
        AutoStatusDecisionCase{"NoJobFailed", noJob, AutoStatus::failed, false, false, AutoStatus::failed},
        AutoStatusDecisionCase{"NothingAtAll", noJob, noStatus, false, false, noStatus},
        // The user's own generation shows as pending whatever the job says; polling still
        // follows the job.
        AutoStatusDecisionCase{"GeneratingOverCompletedJob", JobStatus::completed, noStatus,
                               true, false, AutoStatus::pending},
        AutoStatusDecisionCase{"GeneratingOverFailedJob", JobStatus::failed, AutoStatus::failed,
                               true, false, AutoStatus::pending},
        AutoStatusDecisionCase{"GeneratingWithoutJob", noJob, AutoStatus::tooShort, true, false, AutoStatus::pending}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
