// What follows the load of a recording's insights, against the stand-in back end and a clock
// the test moves: polling the work still pending (and when it ends), taking job updates
// while a summary is on screen, generating a new summary and asking the assistant, and none
// of it reaching a recording or an account that is no longer shown.

#include "workbench/RecordingInsightsTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/TestJwt.h"
#include "recordings/LocalRecordingStore.h"
#include "support/EventLoopWaits.h"

#include <QJsonDocument>
#include <QUuid>

using namespace std::chrono_literals;

namespace {

using namespace WorkbenchTest;
using Status = RemoteRecordingInsightJob::Status;

// Compared in full against recordingInsightError, so a change to the model's wording has to be
// made here too.
const QString previousSummaryKept
    = s("Tovi could not update this summary. The previous summary is still shown.");

// Everything but id, status and result is fixed, so two jobs built from the same arguments are
// equal field by field. The update table relies on this when it compares whole jobs.
RemoteRecordingInsightJob job(const char *id, Status status, std::optional<RecordingInsightResult> result = {})
{
    RemoteRecordingInsightJob made;
    made.id = s(id);
    made.recordingId = s("r1");
    made.templateName = s("education");
    made.language = s("en");
    made.status = status;
    made.createdAt = s("2025-03-01T09:30:00Z");
    made.updatedAt = made.createdAt;
    made.result = std::move(result);
    return made;
}

// The body is written with the job's own toJson, so a test that compares the job it gets back also
// covers the round trip through the wire format.
StandInAnswer jobAnswer(const RemoteRecordingInsightJob &answered, std::chrono::milliseconds delay = 0ms)
{
    StandInAnswer answer = StandInAnswer::json(200, QJsonDocument(answered.toJson()).toJson(QJsonDocument::Compact));
    answer.delay = delay;
    return answer;
}

// Differs from lectureSummary() in the title alone, which is enough to tell a replaced summary
// from a kept one.
RecordingInsightResult otherSummary()
{
    RecordingInsightResult result = lectureSummary();
    result.title = s("Thermodynamics, revised");
    return result;
}

class RecordingInsightOperationsTest : public RecordingInsightsTest
{
protected:
    // The manual clock is switched on before any test calls signedIn(), so poll waits are sleeps
    // the test can see and end rather than real time.
    void SetUp() override
    {
        RecordingInsightsTest::SetUp();
        platform.manualTime = true;
        // New jobs stay pending until a test answers for them.
        backend.onServerThread([](StandInServer &, StandInState &state) { state.insights.completionDelay = 1h; });
    }

    ManualWorkbenchClock &clock() { return platform.manualClock; }

    // Filters everything the back end has recorded so far, so a test that asks again after more
    // traffic should compare with a count taken earlier.
    [[nodiscard]] std::vector<RecordedRequest> requestsTo(const QByteArray &method, const QByteArray &path) const
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest &request : backend.requests()) {
            if (request.method == method && request.path() == path)
                found.push_back(request);
        }
        return found;
    }
    // Counts every GET of r1's insights, and the load sends one as well: after one load and one
    // poll this is 2, not 1.
    [[nodiscard]] int polls() const { return int(requestsTo("GET", "/api/v1/recordings/r1/insights").size()); }

    // Ends the poll's wait and returns once its request was answered: the poll waits again
    // or has ended.
    void runOnePoll()
    {
        // The ASSERT macros only leave this helper, not the test that called it, which is why
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        const int before = polls();
        ASSERT_TRUE(clock().advanceToNextSleep());
        // A higher count only shows that the request arrived. The second condition waits until the
        // model has dealt with the answer, either by sleeping again or by ending the poll; without
        // it a test could read the state too early. Any sleep on the clock satisfies it, so the
        // insight poll should be the only one waiting.
        ASSERT_TRUE(waitUntil([&] {
            return polls() > before
                   && (clock().pendingSleeps() > 0 || !model->insights().isPollingInsights());
        }, 20s));
    }
};

// Follows one poll through six requests and checks the length of each wait, with a server error in
// the middle.
TEST_F(RecordingInsightOperationsTest, PollWaitsGrowFromTwoSecondsToFifteenAndFailuresAreRetriedSilently)
{
    WorkbenchModel &m = signedIn();
    seedAutoStatus(s("r1"), s("pending"));
    // The clock keeps a history of sleeps, so those begun before the load are counted here and
    // skipped below.
    const std::size_t earlier = clock().sleepsBegun().size();
    load(s("r1"));
    ASSERT_TRUE(m.insights().isPollingInsights());

    // The failing answer is queued just before the third poll. Queued any earlier, it would go to
    // an earlier request and the failure would fall in the wrong place.
    for (int request = 0; request < 6; ++request) {
        // The third request fails; the wait after it still grows.
        if (request == 2)
            backend.queueAnswer("GET", "/api/v1/recordings/r1/insights",
                                StandInAnswer::json(500, R"({"error":"internal"})"));
        ASSERT_NO_FATAL_FAILURE(runOnePoll());
    }

    const std::vector<std::chrono::milliseconds> waits(clock().sleepsBegun().begin() + std::ptrdiff_t(earlier),
                                                       clock().sleepsBegun().end());
    // Each wait is 1.6 times the last, in whole milliseconds: 2000, 3200, 5120, 8192, then 13107.2
    // cut to 13107. The next would be about 20971 and is capped at 15000. Six polls give seven
    // waits, because the one after the sixth answer has already begun.
    const std::vector<std::chrono::milliseconds> expected{2000ms, 3200ms, 5120ms, 8192ms, 13107ms, 15000ms, 15000ms};
    EXPECT_EQ(waits, expected);
    // The 500 leaves neither an error for the user nor a changed status. The status still being
    // pending is what keeps the poll going.
    EXPECT_EQ(m.insights().state().recordingInsightError.get(), std::nullopt);
    EXPECT_EQ(m.insights().state().recordingInsightAutoStatus.get(), InsightsAutoStatus::pending);
}

// With no job to look at, the automatic status alone decides: pending and no_captions may still
// turn into a summary and are polled, while too_short or no status at all ends the matter.
TEST_F(RecordingInsightOperationsTest, WithoutAJobPollingFollowsTheServicesStatus)
{
    WorkbenchModel &m = signedIn();
    const struct
    {
        std::optional<QString> wire;
        bool polls;
    } cases[] = {
        {s("pending"), true},
        {s("no_captions"), true},
        {s("too_short"), false},
        {std::nullopt, false},
    };
    // One model goes through all the cases, so each load also has to end the poll left by the one
    // before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wire.value_or(s("no status")).toStdString());
        seedAutoStatus(s("r1"), c.wire);
        load(s("r1"));
        EXPECT_EQ(m.insights().isPollingInsights(), c.polls);
        // The second case would show two sleeps here if the first case's poll were still waiting
        // beside the new one.
        EXPECT_EQ(clock().pendingSleeps(), c.polls ? 1 : 0);
    }
}

// How a poll ends: the work is done, another recording is shown, or the panel left; and
// whether the panel coming back polls again.
TEST_F(RecordingInsightOperationsTest, PollingEndsWhenNothingIsPendingOrTheRecordingIsLeft)
{
    enum class Ending { jobCompletes, anotherRecordingLoads, panelStops };
    // The last column is what resumeInsightPollingIfNeeded should do for r1 afterwards. Only a
    // stopped panel leaves r1 both on screen and pending; in the other cases the work is done or
    // r2 is shown.
    const struct
    {
        const char *name;
        Ending ending;
        bool resumes;
    } cases[] = {
        {"the job completes", Ending::jobCompletes, false},
        {"another recording loads", Ending::anotherRecordingLoads, false},
        {"the panel stops it", Ending::panelStops, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a model of its own, which is reset at the end of the loop body, so no
        // poll or shown job carries over.
        WorkbenchModel &m = signedIn();
        seedAutoStatus(s("r1"), s("pending"));
        seedAutoStatus(s("r2"), s("too_short"));
        load(s("r1"));
        // The handle is taken while the poll is alive, so the cases below can check that this very
        // task was cancelled, not merely that the model no longer reports one.
        const TaskHandle poll = ModelTestAccess::insightPollTask(m.insights());
        ASSERT_TRUE(poll.isValid());

        switch (c.ending) {
        case Ending::jobCompletes:
            // Queued after the load has finished, so the poll gets the completed job and not the
            // load itself.
            backend.queueAnswer("GET", "/api/v1/recordings/r1/insights",
                                jobAnswer(job("job-1", Status::completed, lectureSummary())));
            ASSERT_NO_FATAL_FAILURE(runOnePoll());
            ASSERT_TRUE(m.insights().state().recordingInsight.get().has_value());
            EXPECT_EQ(m.insights().state().recordingInsight.get()->result, lectureSummary());
            // Once a job is there, the automatic status no longer applies and is cleared.
            EXPECT_EQ(m.insights().state().recordingInsightAutoStatus.get(), std::nullopt);
            break;
        case Ending::anotherRecordingLoads:
            // r2 was seeded as too_short, so its load starts no poll of its own and the checks
            // after the switch see only what became of r1's.
            load(s("r2"));
            EXPECT_TRUE(poll.isCancelled());
            break;
        case Ending::panelStops:
            m.insights().stopInsightPolling();
            EXPECT_TRUE(poll.isCancelled());
            break;
        }
        EXPECT_FALSE(m.insights().isPollingInsights());
        EXPECT_EQ(clock().pendingSleeps(), 0);

        // Taken before resuming, so the requests already made by the load and by any earlier poll
        // do not count.
        const int asked = polls();
        m.insights().resumeInsightPollingIfNeeded(s("r1"));
        EXPECT_EQ(m.insights().isPollingInsights(), c.resumes);
        if (c.resumes) {
            ASSERT_NO_FATAL_FAILURE(runOnePoll());
            EXPECT_EQ(polls(), asked + 1);
        } else {
            EXPECT_EQ(polls(), asked);
        }
        // The resumed poll is asleep again after its request. Stopping it clears that sleep from
        // the clock before the next case counts pending sleeps.
        m.insights().stopInsightPolling();
        model.reset();
    }
}

// The hard case for dropping late answers: both accounts have a recording called r1, so comparing
// recording ids is not enough to recognise an answer meant for the first account.
TEST_F(RecordingInsightOperationsTest, AnAccountSwitchEndsInsightAndTitlePollsAndTheirLateAnswersChangeNothing)
{
    WorkbenchModel &m = signedIn();
    seedAutoStatus(s("r1"), s("pending"));
    load(s("r1"));
    m.recordings().startTitlePolling(s("r1"));
    // One sleep belongs to the insight poll and one to the title poll.
    ASSERT_EQ(clock().pendingSleeps(), 2);

    // Both polls ask before the switch and hear back after it.
    backend.queueAnswer("GET", "/api/v1/recordings/r1/insights",
                        jobAnswer(job("job-1", Status::completed, lectureSummary()), 500ms));
    // A finished title for the first account's r1. If it were applied after the switch, it would
    // overwrite the title of the second account's recording.
    RemoteRecording titled;
    titled.id = s("r1");
    titled.createdAt = QDateTime(QDate(2026, 9, 14), QTime(8, 0), QTimeZone::utc());
    titled.status = s("ended");
    titled.title = s("The first account's lecture");
    titled.titleStatus = RecordingTitleStatus::done;
    StandInAnswer titleAnswer
        = StandInAnswer::json(200, QJsonDocument(titled.toJson()).toJson(QJsonDocument::Compact));
    titleAnswer.delay = 500ms;
    backend.queueAnswer("GET", "/api/v1/recordings/r1", titleAnswer);
    // Long enough to end both waits at once. Two insight requests are then expected, the load's
    // and the poll's. Waiting for them here also makes sure the old polls take the delayed
    // answers, rather than the next account's load of r1.
    clock().advance(10s);
    ASSERT_TRUE(waitUntil([&] { return polls() == 2 && !requestsTo("GET", "/api/v1/recordings/r1").empty(); }));

    const QString next = backend.acceptToken(s("user-2"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-2")}}));
    runCoro(m.account().applyAccessToken(next), 20s);
    // The next account shows a recording of the same id, with insights of its own.
    Recording own;
    own.id = s("r1");
    own.ownerId = s("user-2");
    own.title = s("Mine");
    ModelTestAccess::state(m.recordings()).recordings.set({own});
    load(s("r1"));

    // Bounded, twice the answers' delay: both late answers reach polls that must drop them.
    spinFor(1000ms);
    // Nothing was seeded for the second account, so a summary or status here could only have come
    // from the first account's poll.
    EXPECT_EQ(m.insights().state().recordingInsight.get(), std::nullopt);
    EXPECT_EQ(m.insights().state().recordingInsightAutoStatus.get(), std::nullopt);
    EXPECT_EQ(m.recordings().state().recordings.get().front().title, s("Mine"));
    EXPECT_FALSE(m.insights().isPollingInsights());
    // The bookkeeping has to be emptied as well as the task ended, since the new account uses the
    // same recording id.
    EXPECT_TRUE(ModelTestAccess::bookkeeping(m.recordings()).recordingTitlePollTasks.isEmpty());
    EXPECT_EQ(clock().pendingSleeps(), 0);
}

// Feeds updates straight into the model, with no request or poll. A completed summary gives way to
// an update of the same job or to another job that completed with a result. Another pending job
// waits beside it, and anything else keeps the summary and sets the message.
TEST_F(RecordingInsightOperationsTest, AJobUpdateReplacesASummaryOnlyWithAFinishedOne)
{
    WorkbenchModel &m = signedIn();
    const RemoteRecordingInsightJob summary = job("job-1", Status::completed, lectureSummary());
    // A job counts as a summary only once it is completed, so the second row, which shows a
    // processing job, belongs with "nothing shown": even a failed job replaces it.
    const struct
    {
        const char *name;
        std::optional<RemoteRecordingInsightJob> shown;
        std::optional<RemoteRecordingInsightJob> incoming;
        std::optional<RemoteRecordingInsightJob> shownAfter;
        std::optional<RemoteRecordingInsightJob> updatingAfter;
        bool keptMessage;
    } cases[] = {
        {"nothing shown takes a pending job", std::nullopt, job("job-2", Status::queued), job("job-2", Status::queued),
         std::nullopt, false},
        {"nothing shown takes a failed job", job("job-1", Status::processing), job("job-2", Status::failed),
         job("job-2", Status::failed), std::nullopt, false},
        {"no job", summary, std::nullopt, summary, std::nullopt, true},
        {"the same job", summary, job("job-1", Status::processing), job("job-1", Status::processing), std::nullopt,
         false},
        {"a queued job", summary, job("job-2", Status::queued), summary, job("job-2", Status::queued), false},
        {"a processing job", summary, job("job-2", Status::processing), summary, job("job-2", Status::processing),
         false},
        {"a completed job", summary, job("job-2", Status::completed, otherSummary()),
         job("job-2", Status::completed, otherSummary()), std::nullopt, false},
        {"a completed job without a result", summary, job("job-2", Status::completed), summary, std::nullopt, true},
        {"a failed job", summary, job("job-2", Status::failed), summary, std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ModelTestAccess::state(m.insights()).recordingInsight.set(c.shown);
        // Every case starts with an unrelated job in the updating slot, so an empty slot
        // afterwards proves it was cleared and not just never filled.
        ModelTestAccess::state(m.insights()).updatingRecordingInsight.set(job("job-0", Status::processing));
        // The message from a previous row would otherwise still be there and fail the rows that
        // expect none.
        ModelTestAccess::state(m.insights()).recordingInsightError.set(std::nullopt);
        ModelTestAccess::applyInsightJobUpdate(m.insights(), c.incoming);
        EXPECT_EQ(m.insights().state().recordingInsight.get(), c.shownAfter);
        EXPECT_EQ(m.insights().state().updatingRecordingInsight.get(), c.updatingAfter);
        EXPECT_EQ(m.insights().state().recordingInsightError.get(),
                  c.keptMessage ? std::optional(previousSummaryKept) : std::nullopt);
    }
}

// Each of the three conditions is enough on its own to turn the request away. The states are set
// directly, without a load, so no poll is running beforehand.
TEST_F(RecordingInsightOperationsTest, GenerateIsTurnedAwayWhileAJobIsUnderWay)
{
    WorkbenchModel &m = signedIn();
    const struct
    {
        const char *name;
        bool generating;
        std::optional<RemoteRecordingInsightJob> shown;
        std::optional<RemoteRecordingInsightJob> updating;
    } cases[] = {
        {"a request is running", true, std::nullopt, std::nullopt},
        {"the job shown is pending", false, job("job-1", Status::queued), std::nullopt},
        {"an update is being made", false, job("job-1", Status::completed, lectureSummary()),
         job("job-2", Status::processing)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes r1 the recording on screen, so the refusal comes from the work under way and not
        // from asking about some other recording.
        ModelTestAccess::state(m.insights()).insightRecordingID.set(s("r1"));
        ModelTestAccess::state(m.insights()).isGeneratingRecordingInsight.set(c.generating);
        ModelTestAccess::state(m.insights()).recordingInsight.set(c.shown);
        ModelTestAccess::state(m.insights()).updatingRecordingInsight.set(c.updating);
        runCoro(m.insights().generateRecordingInsights(s("r1"), LanguageCode::english), 20s);
        // Turned away means no request at all, and also that the shown job, the update and the
        // polling are left as they were.
        EXPECT_TRUE(requestsTo("POST", "/api/v1/recordings/r1/insights").empty());
        EXPECT_EQ(m.insights().state().recordingInsight.get(), c.shown);
        EXPECT_EQ(m.insights().state().updatingRecordingInsight.get(), c.updating);
        EXPECT_FALSE(m.insights().isPollingInsights());
    }
}

TEST_F(RecordingInsightOperationsTest, ANewSummaryWaitsBesideTheShownOneUntilThePollBringsIt)
{
    WorkbenchModel &m = signedIn();
    seedCompletedJob(s("r1"), lectureSummary());
    load(s("r1"));
    // A completed job leaves nothing to wait for, so the poll seen later must come from
    // generating.
    ASSERT_FALSE(m.insights().isPollingInsights());

    runCoro(m.insights().generateRecordingInsights(s("r1"), LanguageCode::mandarin), 20s);
    const std::vector<RecordedRequest> posted = requestsTo("POST", "/api/v1/recordings/r1/insights");
    ASSERT_EQ(posted.size(), 1u);
    // Mandarin goes over the wire as zh-CN.
    EXPECT_EQ(QJsonDocument::fromJson(posted.front().body).object(),
              (QJsonObject{{s("template"), s("education")}, {s("language"), s("zh-CN")}}));
    EXPECT_FALSE(m.insights().state().isGeneratingRecordingInsight.get());
    EXPECT_EQ(m.insights().state().recordingInsight.get()->id, s("job-r1")) << "the summary stays on screen";
    ASSERT_TRUE(m.insights().state().updatingRecordingInsight.get().has_value());
    // The back end chose this job's id, so the finished job is built from a copy; only its status
    // and result differ.
    const RemoteRecordingInsightJob pending = *m.insights().state().updatingRecordingInsight.get();
    EXPECT_TRUE(pending.isPending());
    EXPECT_TRUE(m.insights().isPollingInsights());

    RemoteRecordingInsightJob done = pending;
    done.status = Status::completed;
    done.result = otherSummary();
    backend.queueAnswer("GET", "/api/v1/recordings/r1/insights", jobAnswer(done));
    ASSERT_NO_FATAL_FAILURE(runOnePoll());
    // The finished job moves from the updating slot to the shown one, and with nothing left
    // pending the poll ends.
    EXPECT_EQ(m.insights().state().recordingInsight.get(), done);
    EXPECT_EQ(m.insights().state().updatingRecordingInsight.get(), std::nullopt);
    EXPECT_FALSE(m.insights().isPollingInsights());
    EXPECT_EQ(m.insights().state().recordingInsightError.get(), std::nullopt);
}

// The load is asked first but answered last, with a 404 that would mean there are no insights. By
// then a new job exists, so the answer is out of date.
TEST_F(RecordingInsightOperationsTest, GenerateDuringALoadLeavesNoLoadingStateBehind)
{
    WorkbenchModel &m = signedIn();
    backend.queueAnswer("GET", "/api/v1/recordings/r1/insights", after(StandInAnswer::json(404, "{}"), 600ms));
    QCoro::Task<void> loading = m.insights().loadRecordingInsights(s("r1"));
    // Generating must not start until the load's request has reached the server, or the two would
    // not overlap in the intended order.
    ASSERT_TRUE(waitUntil([&] { return polls() == 1; }));

    runCoro(m.insights().generateRecordingInsights(s("r1"), LanguageCode::english), 20s);
    runCoro(std::move(loading), 20s);

    // Dropping the stale answer must still end the loading state, or the panel would go on showing
    // it.
    EXPECT_FALSE(m.insights().state().isLoadingRecordingInsight.get());
    ASSERT_TRUE(m.insights().state().recordingInsight.get().has_value());
    EXPECT_TRUE(m.insights().state().recordingInsight.get()->isPending()) << "the stale load did not wipe the new job";
    EXPECT_TRUE(m.insights().isPollingInsights());
}

// Starts exactly at the limit of thirty turns, so a single new one has to push out the oldest.
TEST_F(RecordingInsightOperationsTest, AnAnswerEndsTheConversationWhichKeepsItsLastThirtyTurns)
{
    WorkbenchModel &m = signedIn();
    backend.onServerThread([](StandInServer &, StandInState &state) {
        QList<QJsonObject> &turns = state.insights.recording(s("user-1"), s("r1")).turns;
        for (int n = 1; n <= 30; ++n)
            turns.append(turnJson(s("t%1").arg(n), s("Question %1?").arg(n)));
    });
    load(s("r1"));
    ASSERT_EQ(m.insights().state().recordingAiMessages.get().size(), 30u);

    EXPECT_TRUE(runCoro(m.insights().askRecordingQuestion(s("r1"), s("  What comes next?\n")), 20s));
    const std::vector<RecordedRequest> asked = requestsTo("POST", "/api/v1/recordings/r1/ai-messages");
    ASSERT_EQ(asked.size(), 1u);
    const QJsonObject body = QJsonDocument::fromJson(asked.front().body).object();
    // The spaces in front and the line break at the end are trimmed before sending.
    EXPECT_EQ(body.value(s("question")).toString(), s("What comes next?"));
    const QString requestID = body.value(s("clientRequestId")).toString();
    // Parsing alone would also accept an id in braces. A length of 36, 32 digits and 4 hyphens,
    // rules that out, and the comparison with toUpper rules out small letters.
    EXPECT_FALSE(QUuid::fromString(requestID).isNull()) << requestID.toStdString();
    EXPECT_EQ(requestID, requestID.toUpper());
    EXPECT_EQ(requestID.size(), 36);

    std::vector<RemoteAiMessageTurn> turns = m.insights().state().recordingAiMessages.get();
    ASSERT_EQ(turns.size(), 30u);
    // The new turn would make 31, so t1 is dropped and t2 becomes the oldest.
    EXPECT_EQ(turns.front().id, s("t2"));
    EXPECT_EQ(turns.back().question, s("What comes next?"));

    // A turn the conversation already holds is replaced and moves to the end.
    QJsonObject again = turnJson(s("t5"), s("Question 5, again?"));
    backend.queueAnswer("POST", "/api/v1/recordings/r1/ai-messages",
                        StandInAnswer::json(201, QJsonDocument(again).toJson(QJsonDocument::Compact)));
    runCoro(m.insights().askRecordingQuestion(s("r1"), s("Question 5, again?")), 20s);
    turns = m.insights().state().recordingAiMessages.get();
    ASSERT_EQ(turns.size(), 30u);
    // The old t5 is taken out before the new one is added, so the count stays at thirty and t2
    // survives. Adding it as a new turn would have pushed t2 out and left t3 in front.
    EXPECT_EQ(turns.front().id, s("t2"));
    EXPECT_EQ(turns.back().id, s("t5"));
    EXPECT_EQ(turns.back().question, s("Question 5, again?"));
    EXPECT_EQ(std::ranges::count_if(turns, [](const RemoteAiMessageTurn &t) { return t.id == s("t5"); }), 1);
    EXPECT_EQ(m.insights().state().recordingInsightError.get(), std::nullopt);
}

// A request still out when the user moves to another recording ends there: its failure is
// not the next recording's.
TEST_F(RecordingInsightOperationsTest, AFailureForARecordingNoLongerShownStaysOffTheNextOne)
{
    // Asking and generating take the same path: the request goes out for r1, r2 is loaded, and
    // only then does the 500 arrive.
    for (const bool asking : {false, true}) {
        SCOPED_TRACE(asking ? "asking" : "generating");
        WorkbenchModel &m = signedIn();
        load(s("r1"));
        const char *path = asking ? "/api/v1/recordings/r1/ai-messages" : "/api/v1/recordings/r1/insights";
        backend.queueAnswer("POST", path, after(StandInAnswer::json(500, R"({"error":"internal"})"), 500ms));
        // The two calls return different task types, so one optional is filled per case. It keeps
        // the running task until it is awaited after the switch.
        std::optional<QCoro::Task<bool>> question;
        std::optional<QCoro::Task<void>> generation;
        if (asking)
            question = m.insights().askRecordingQuestion(s("r1"), s("Why?"));
        else
            generation = m.insights().generateRecordingInsights(s("r1"), LanguageCode::english);
        // The request must be out before r2 loads; otherwise the failure would not be that of a
        // request already under way for r1.
        ASSERT_TRUE(waitUntil([&] { return !requestsTo("POST", path).empty(); }));
        load(s("r2"));
        if (asking)
            EXPECT_FALSE(runCoro(std::move(*question), 20s)) << "an answer for a recording no longer shown";
        else
            runCoro(std::move(*generation), 20s);

        EXPECT_EQ(m.insights().state().insightRecordingID.get(), s("r2"));
        EXPECT_EQ(m.insights().state().recordingInsightError.get(), std::nullopt);
        // The failure is kept from the user, but the flag set for the request still has to be
        // cleared, or r2 would look busy.
        EXPECT_FALSE(m.insights().state().isGeneratingRecordingInsight.get());
        model.reset();
    }
}

// The language comes from the shown job if the app knows it, then the recording's first target
// language, then its source language, and for an unknown recording from the output selected for
// live capture.
TEST_F(RecordingInsightOperationsTest, InsightLanguageAndChaptersFollowTheShownJobThenTheRecording)
{
    WorkbenchModel &m = signedIn();
    Recording known;
    known.id = s("r1");
    known.ownerId = s("user-1");
    known.sourceLanguage = LanguageCode::japanese;
    known.targetLanguages = {LanguageCode::french, LanguageCode::german};
    ModelTestAccess::state(m.recordings()).recordings.set({known});

    // Two targets are set and the first one wins over both the second and the Japanese source.
    EXPECT_EQ(m.insights().insightLanguage(s("r1")), LanguageCode::french);
    known.targetLanguages.clear();
    ModelTestAccess::state(m.recordings()).recordings.set({known});
    EXPECT_EQ(m.insights().insightLanguage(s("r1")), LanguageCode::japanese);
    EXPECT_EQ(m.insights().insightLanguage(s("unknown")), m.live().capture().selectedOutput.get());

    // The shown job counts only for the recording named here, so both have to be set before it can
    // influence r1's language.
    ModelTestAccess::state(m.insights()).insightRecordingID.set(s("r1"));
    RemoteRecordingInsightJob shown = job("job-1", Status::completed, lectureSummary());
    shown.language = s("zh-HK");
    ModelTestAccess::state(m.insights()).recordingInsight.set(shown);
    // zh-HK from the job takes precedence over the recording, which would give Japanese now that
    // its targets are cleared.
    EXPECT_EQ(m.insights().insightLanguage(s("r1")), LanguageCode::cantonese);
    ASSERT_NE(m.insights().completedInsightResult(s("r1")), nullptr);
    EXPECT_EQ(m.insights().insightChapters(s("r1")).size(), 2u);
    // The same finished result is not handed out for a recording other than the one shown.
    EXPECT_EQ(m.insights().completedInsightResult(s("r2")), nullptr);
    // A language the app does not know falls back to the recording's.
    shown.language = s("xx");
    // The result is still attached to this job, so the empty answers below show that the status
    // decides, not the presence of a result.
    shown.status = Status::processing;
    ModelTestAccess::state(m.insights()).recordingInsight.set(shown);
    EXPECT_EQ(m.insights().insightLanguage(s("r1")), LanguageCode::japanese);
    EXPECT_EQ(m.insights().completedInsightResult(s("r1")), nullptr);
    EXPECT_TRUE(m.insights().insightChapters(s("r1")).empty());
}

// The test never loads the insights itself: the refresh has to select the stored recording and
// load its insights in turn.
TEST_F(RecordingInsightOperationsTest, ARefreshLoadsTheSelectedRecordingsInsights)
{
    Recording stored;
    stored.id = s("r1");
    stored.ownerId = s("user-1");
    stored.createdAt = QDateTime(QDate(2026, 9, 14), QTime(8, 0), QTimeZone::utc());
    stored.endedAt = stored.createdAt.addSecs(60);
    // Saved to the local store before sign-in, so the recording is already there when the refresh
    // runs.
    LocalRecordingStore::save(stored);
    seedCompletedJob(s("r1"), lectureSummary());
    WorkbenchModel &m = signedIn();

    runCoro(m.account().refreshWorkspace(), 30s);
    EXPECT_EQ(m.recordings().state().selectedRecordingID.get(), s("r1"));
    EXPECT_EQ(m.insights().state().insightRecordingID.get(), s("r1"));
    ASSERT_TRUE(m.insights().state().recordingInsight.get().has_value());
    // The id is that of the job seeded on the back end, so the summary was fetched for r1 and not
    // just selected along with it.
    EXPECT_EQ(m.insights().state().recordingInsight.get()->id, s("job-r1"));
}

} // namespace
