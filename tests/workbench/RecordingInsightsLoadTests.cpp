// Loading a recording's saved insights against the stand-in back end: the job (or the
// service's status without one) and the assistant's turns arrive together or not at all,
// and an answer for a load that is no longer the latest is dropped.

#include "workbench/RecordingInsightsTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "insights/RecordingInsightQueries.h"
#include "support/EventLoopWaits.h"

using namespace std::chrono_literals;

namespace {

using namespace WorkbenchTest;

using RecordingInsightsLoadTest = RecordingInsightsTest;

TEST_F(RecordingInsightsLoadTest, ACompletedJobIsShownWithItsTurnsAndItsChapters)
{
    WorkbenchModel &m = signedIn();
    // The helper names the job "job-" plus the recording id, hence "job-r1" below, and stores two
    // turns, t1 and t2; index 1 is t2, whose question is "And heat?".
    seedCompletedJob(s("r1"), lectureSummary());
    // What a previous recording left is cleared by the load.
    ModelTestAccess::state(m.insights()).recordingInsightError.set(s("old failure"));

    load(s("r1"));

    const WorkbenchInsightsState &insights = m.insights().state();
    EXPECT_EQ(insights.insightRecordingID.get(), s("r1"));
    ASSERT_TRUE(insights.recordingInsight.get().has_value());
    EXPECT_EQ(insights.recordingInsight.get()->id, s("job-r1"));
    EXPECT_EQ(insights.recordingInsight.get()->status, RemoteRecordingInsightJob::Status::completed);
    EXPECT_EQ(insights.recordingInsightAutoStatus.get(), std::nullopt);
    ASSERT_EQ(insights.recordingAiMessages.get().size(), 2u);
    EXPECT_EQ(insights.recordingAiMessages.get()[1].question, s("And heat?"));
    EXPECT_FALSE(insights.isLoadingRecordingInsight.get());
    EXPECT_EQ(insights.recordingInsightError.get(), std::nullopt);

    // The result is handed out only for the recording that is loaded, so the id has to be passed
    // along: "r1" gives the summary, "r2" gives null even while r1's job is in the state.
    ASSERT_NE(completedInsightResult(m.insights().state(), s("r1")), nullptr);
    EXPECT_EQ(*completedInsightResult(m.insights().state(), s("r1")), lectureSummary());
    // Another recording's summary is not this one's.
    EXPECT_EQ(completedInsightResult(m.insights().state(), s("r2")), nullptr);
    EXPECT_TRUE(insightChapters(m.insights().state(), s("r2")).empty());
}

TEST_F(RecordingInsightsLoadTest, WithoutAJobTheServicesStatusIsShown)
{
    // One model serves the three passes, so each load has to replace what the one before left: the
    // last pass expects no status right after a pass that set tooShort.
    WorkbenchModel &m = signedIn();
    const struct
    {
        const char *name;
        std::optional<QString> wire;
        std::optional<InsightsAutoStatus> status;
    } cases[] = {
        {"pending", s("pending"), InsightsAutoStatus::pending},
        {"too short", s("too_short"), InsightsAutoStatus::tooShort},
        {"no word at all", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            state.insights.recording(s("user-1"), s("r2")).autoStatus = c.wire;
        });
        load(s("r2"));
        EXPECT_EQ(m.insights().state().recordingInsight.get(), std::nullopt);
        EXPECT_EQ(m.insights().state().recordingInsightAutoStatus.get(), c.status);
        EXPECT_TRUE(m.insights().state().recordingAiMessages.get().empty());
        EXPECT_EQ(m.insights().state().recordingInsightError.get(), std::nullopt);
        EXPECT_FALSE(m.insights().state().isLoadingRecordingInsight.get());
        EXPECT_EQ(completedInsightResult(m.insights().state(), s("r2")), nullptr);
    }
}

TEST_F(RecordingInsightsLoadTest, AFailureOfEitherRequestShowsTheErrorAndNothingElse)
{
    // One request of the pair fails per pass while the other still gets its good answer from the
    // seed. With the conversation failing, the job did arrive, and the state must still show none
    // of it.
    const struct
    {
        const char *name;
        const char *path;
    } failures[] = {
        {"the insights fail", "/api/v1/recordings/r1/insights"},
        {"the conversation fails", "/api/v1/recordings/r1/ai-messages"},
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.name);
        WorkbenchModel &m = signedIn();
        seedCompletedJob(s("r1"), lectureSummary());
        backend.queueAnswer("GET", failure.path, StandInAnswer::json(500, R"({"error":"internal"})"));
        load(s("r1"));

        EXPECT_EQ(m.insights().state().recordingInsight.get(), std::nullopt);
        EXPECT_TRUE(m.insights().state().recordingAiMessages.get().empty());
        ASSERT_TRUE(m.insights().state().recordingInsightError.get().has_value());
        EXPECT_FALSE(m.insights().state().recordingInsightError.get()->isEmpty());
        EXPECT_FALSE(m.insights().state().isLoadingRecordingInsight.get());
        EXPECT_EQ(m.insights().state().insightRecordingID.get(), s("r1"));
        // The failure is the panel's to show, not the window's banner.
        EXPECT_FALSE(m.account().banner().bannerError.get());
    }
}

TEST_F(RecordingInsightsLoadTest, WithoutARecordingOrSignedOutTheStateIsClearedAndNothingIsAsked)
{
    // Each pass breaks one condition only: signed in with a null id, then signed out with the
    // valid id "r1".
    for (const bool isSignedIn : {true, false}) {
        SCOPED_TRACE(isSignedIn ? "an empty recording id" : "signed out");
        WorkbenchModel &m = isSignedIn ? signedIn() : signedOut();
        // Leftovers of an earlier recording are planted, because the load has to clear them even
        // when it sends no request.
        ModelTestAccess::state(m.insights()).recordingInsightError.set(s("old failure"));
        ModelTestAccess::state(m.insights()).recordingAiMessages.set({RemoteAiMessageTurn{}});
        backend.clearRequests();
        const QString id = isSignedIn ? QString() : s("r1");
        load(id);
        // The id asked for is stored even though nothing is fetched; in the first pass the
        // optional must hold an empty string, as std::nullopt would not compare equal.
        EXPECT_EQ(m.insights().state().insightRecordingID.get(), id);
        EXPECT_EQ(m.insights().state().recordingInsightError.get(), std::nullopt);
        EXPECT_TRUE(m.insights().state().recordingAiMessages.get().empty());
        EXPECT_FALSE(m.insights().state().isLoadingRecordingInsight.get());
        EXPECT_EQ(insightRequests(), 0);
    }
}

TEST_F(RecordingInsightsLoadTest, ALaterLoadWinsAndKeepsItsOwnLoadingFlag)
{
    // Three loads overlap here. A's two answers are held for 600 ms, B's come at once, and a third
    // load is then held for 3000 ms, so A's load ends while the third is still waiting. If a stale
    // load touched the state, it would show as A's "failed" status or as a loading flag switched
    // off too early.
    WorkbenchModel &m = signedIn();
    seedCompletedJob(s("rA"), lectureSummary());
    RecordingInsightResult other = lectureSummary();
    other.title = s("Other");
    seedCompletedJob(s("rB"), other);
    // A's answers come late; B's at once.
    backend.queueAnswer("GET", "/api/v1/recordings/rA/insights",
                        after(StandInAnswer::json(404, R"({"autoStatus":"failed"})"), 600ms));
    backend.queueAnswer("GET", "/api/v1/recordings/rA/ai-messages", after(StandInAnswer::json(200, "[]"), 600ms));

    QCoro::Task<void> first = m.insights().loadRecordingInsights(s("rA"));
    ASSERT_TRUE(waitUntil([&] { return insightRequests("/api/v1/recordings/rA/insights") == 1; }));
    EXPECT_TRUE(m.insights().state().isLoadingRecordingInsight.get());
    QCoro::Task<void> second = m.insights().loadRecordingInsights(s("rB"));
    runCoro(std::move(second), 20s);
    EXPECT_EQ(m.insights().state().recordingInsight.get()->id, s("job-rB"));
    EXPECT_FALSE(m.insights().state().isLoadingRecordingInsight.get());

    // A third load starts; A's late answer then arrives and must neither show nor end it.
    backend.queueAnswer("GET", "/api/v1/recordings/rB/insights",
                        after(StandInAnswer::json(500, R"({"error":"slow"})"), 3000ms));
    QCoro::Task<void> third = m.insights().loadRecordingInsights(s("rB"));
    runCoro(std::move(first), 20s);
    EXPECT_TRUE(m.insights().state().isLoadingRecordingInsight.get()) << "the newer load is still running";
    EXPECT_EQ(m.insights().state().recordingInsightAutoStatus.get(), std::nullopt) << "A's status was dropped";
    EXPECT_EQ(m.insights().state().insightRecordingID.get(), s("rB"));
    runCoro(std::move(third), 20s);
    EXPECT_FALSE(m.insights().state().isLoadingRecordingInsight.get());
    // The third load is the latest, so its 500 must still be shown; dropping applies to overtaken
    // loads alone.
    EXPECT_TRUE(m.insights().state().recordingInsightError.get().has_value());
}

TEST_F(RecordingInsightsLoadTest, AnAnswerForTheAccountThatSignedOutIsDropped)
{
    WorkbenchModel &m = signedIn();
    seedCompletedJob(s("r1"), lectureSummary());
    backend.queueAnswer("GET", "/api/v1/recordings/r1/insights",
                        after(StandInAnswer::json(404, R"({"autoStatus":"pending"})"), 500ms));
    QCoro::Task<void> loading = m.insights().loadRecordingInsights(s("r1"));
    ASSERT_TRUE(waitUntil([&] { return insightRequests("/api/v1/recordings/r1/insights") == 1; }));
    // Signing out while the answer is held for 500 ms: the load goes on waiting and meets a state
    // that no longer belongs to its account.
    runCoro(m.account().applyAccessToken(std::nullopt), 20s);
    runCoro(std::move(loading), 20s);
    // Unlike after a failed request, the id is gone too: signing out empties the insights state.
    EXPECT_EQ(m.insights().state().insightRecordingID.get(), std::nullopt);
    EXPECT_EQ(m.insights().state().recordingInsightAutoStatus.get(), std::nullopt);
    EXPECT_TRUE(m.insights().state().recordingAiMessages.get().empty());
}

TEST_F(RecordingInsightsLoadTest, AModelGoneDuringTheLoadIsLeftAlone)
{
    WorkbenchModel &m = signedIn();
    seedCompletedJob(s("r1"), lectureSummary());
    backend.queueAnswer("GET", "/api/v1/recordings/r1/insights",
                        after(StandInAnswer::json(404, R"({"autoStatus":"pending"})"), 300ms));
    (void)m.insights().loadRecordingInsights(s("r1"));
    ASSERT_TRUE(waitUntil([&] { return insightRequests("/api/v1/recordings/r1/insights") == 1; }));
    // Destroys the model while its load is suspended. The reference m dangles from here on, which
    // is why the checks below go through a new model.
    model.reset();
    // Bounded, twice the answer's delay: the answer reaches a load whose model is gone.
    spinFor(600ms);
    WorkbenchModel &next = signedIn();
    // The queued 404 was used up by the first load, so this one gets the seeded job and shows that
    // the late answer did no harm to what came after.
    load(s("r1"));
    EXPECT_TRUE(next.insights().state().recordingInsight.get().has_value());
}

} // namespace
