// The library's listing cycle on the stand-in back end: when it runs and how much of it,
// the transcripts the service holds for the selected recording, and the automatic title
// asked for after a recording ends.

#include "auth/AuthManagerTestSupport.h"
#include "recordings/LocalRecordingStore.h"
#include "standin/StandInState.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "workbench/WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

namespace {

using namespace WorkbenchTest;

// Both fixtures below start from this instant, so a cloud entry and a file with the same id agree
// on createdAt. A test that needs an order between recordings shifts one of them.
const QDateTime lectureStart(QDate(2026, 9, 14), QTime(8, 0), QTimeZone::utc());

// Carries no title, title status or transcript, so whatever a test later finds in those fields
// came from the local file or from something the test set itself.
RemoteRecording cloudRecording(const QString &id)
{
    RemoteRecording remote;
    remote.id = id;
    remote.createdAt = lectureStart;
    remote.durationMs = 60000;
    remote.status = s("ended");
    return remote;
}

// The owner matches the account that SetUp() signs in. The file holds exactly one caption, seg-1,
// and the segment counts expected below build on that one.
Recording recordingOnDisk(const QString &id)
{
    Recording recording;
    recording.id = id;
    recording.ownerId = s("user-1");
    recording.createdAt = lectureStart;
    recording.endedAt = lectureStart.addSecs(60);
    recording.title = s("Mitosis");
    recording.transcriptSegments = {
        TranscriptSegment{s("seg-1"), LanguageCode::english, s("Cells divide."), 0, 1500, true, std::nullopt}};
    return recording;
}

// A non-zero delay keeps the request open long enough for a test to change something between the
// request and its answer.
StandInAnswer recordingAnswer(const RemoteRecording &remote, std::chrono::milliseconds delay = 0ms)
{
    StandInAnswer answer = StandInAnswer::json(200, QJsonDocument(remote.toJson()).toJson(QJsonDocument::Compact));
    answer.delay = delay;
    return answer;
}

// Plain literals and millisecond offsets, so a test can write a whole transcript as nested braces.
struct ServiceSegment
{
    const char *id;
    const char *text;
    qint64 startMs;
    qint64 endMs;
};

// The service's answer with final English segments.
StandInAnswer serviceTranscript(std::initializer_list<ServiceSegment> segments)
{
    QJsonArray array;
    for (const ServiceSegment &segment : segments) {
        // The session is fixed to "here", so this answer only fits the tests whose recording has
        // that id. Only id, text and times vary between segments.
        array.append(QJsonObject{{s("id"), s(segment.id)},
                                 {s("sessionId"), s("here")},
                                 {s("language"), s("en")},
                                 {s("kind"), s("source")},
                                 {s("text"), s(segment.text)},
                                 {s("startMs"), segment.startMs},
                                 {s("endMs"), segment.endMs},
                                 {s("isFinal"), true},
                                 {s("createdAt"), s("2026-09-14T08:01:00Z")}});
    }
    return StandInAnswer::json(200, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

class ListingCycleTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // A fatal assertion in the base SetUp() only returns from that function, so without this
        // check the rest would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // Manual time has to be on before build() hands the platform to the model. From then on
        // the tests decide when a poll's sleep ends and how far apart two reloads are.
        platform.manualTime = true;
        token = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
    }

    // Waits for start-up to finish, so requests counted afterwards come from what the test does.
    // Call it after saving files that start-up should find. A second call replaces the model, and
    // the new one is constructed before the old one is destroyed.
    WorkbenchModel &build(bool signedIn = true)
    {
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt,
                                                 signedIn ? std::optional(token) : std::nullopt, HTTPSession(),
                                                 *noteStore, anonymousOwnerID, playback.get(), *defaults, platform);
        awaitStartUp(*model);
        return *model;
    }

    // Counts over the whole request log, which only clearRequests() empties. Expected numbers in a
    // test are therefore running totals, not the requests since the last check.
    [[nodiscard]] int requestsTo(const QByteArray &method, const QByteArray &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : backend.requests())
            count += request.method == method && request.path() == path ? 1 : 0;
        return count;
    }
    [[nodiscard]] int listings() const { return requestsTo("GET", "/api/v1/recordings"); }

    void seed(const RemoteRecording &remote)
    {
        // The state is changed on the server's thread rather than the test's. The lambda holds
        // `remote` by reference, so it has to run before seed() returns.
        backend.onServerThread(
            [&](StandInServer &, StandInState &state) { state.recordings.seed(s("user-1"), remote); });
    }

    // Runs the poll's sleeps and requests until it ends or `requests` were answered.
    void runTitlePoll(const QString &id)
    {
        // The wait succeeds only when the poll's entry has left recordingTitlePollTasks; answered
        // requests are not counted here. A failed ASSERT merely leaves this helper, which is why
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([&] {
            if (!ModelTestAccess::bookkeeping(model->recordings()).recordingTitlePollTasks.contains(id))
                return true;
            // No sleep is pending while a request is under way, so time moves only when the poll
            // is really waiting. One sleep is released per pass.
            if (platform.manualClock.pendingSleeps() > 0)
                (void)platform.manualClock.advanceToNextSleep();
            // Returning false even after an advance lets waitUntil() come round again, so the poll
            // can act on the released sleep before the next check.
            return false;
        }, 30s));
    }

    StandInBackend backend;
    QString token;
};

TEST_F(ListingCycleTest, SignedOutTheCycleAsksNothing)
{
    build(false);
    // Forgets whatever start-up asked for, so the empty log below speaks for the two cycles alone.
    backend.clearRequests();
    runCoro(model->recordings().reloadRecordings(true));
    runCoro(model->recordings().reloadRecordings(false));
    EXPECT_TRUE(backend.requests().isEmpty());
}

// What a cycle runs: everything on a non-periodic one; a periodic one skips all of it
// while a recording runs, and the course and trash listings within a minute of the last.
TEST_F(ListingCycleTest, APeriodicCycleSkipsWhileRecordingAndReloadsTheLibraryAtMostOnceAMinute)
{
    build();
    // The flag is set directly, which makes the cycle believe a lecture is running without
    // starting any audio.
    ModelTestAccess::session(model->live()).isRecording.set(true);
    runCoro(model->recordings().reloadRecordings(true));
    EXPECT_EQ(listings(), 0) << "a lecture is being recorded";
    runCoro(model->recordings().reloadRecordings(false));
    EXPECT_EQ(listings(), 1) << "coming back to the window lists even while recording";
    ModelTestAccess::session(model->live()).isRecording.set(false);

    // The non-periodic cycle above reloaded the library and left this time behind. All later
    // expectations are offsets from it.
    const QDateTime first = *model->library().lastReloadAt();
    // Thirty seconds is under the minute, so the periodic cycle lists the recordings again, making
    // two listings, but must leave lastReloadAt alone.
    platform.manualClock.advance(30s);
    runCoro(model->recordings().reloadRecordings(true));
    EXPECT_EQ(listings(), 2);
    EXPECT_EQ(model->library().lastReloadAt(), first) << "30 s after the last library reload";

    runCoro(model->recordings().reloadRecordings(false));
    EXPECT_EQ(model->library().lastReloadAt(), first.addSecs(30)) << "a non-periodic cycle reloads";

    // The last reload was at first + 30 s, so 61 s more passes the one-minute limit and gives 30 +
    // 61 = 91 s below. The queued 500 hits only the recordings listing, which shows that the
    // library reload does not depend on it.
    platform.manualClock.advance(61s);
    backend.queueAnswer("GET", "/api/v1/recordings", StandInAnswer::json(500, "{}"));
    runCoro(model->recordings().reloadRecordings(true));
    EXPECT_EQ(model->library().lastReloadAt(), first.addSecs(91)) << "a failed listing still reloads";
    // The guard must be released after a failed listing too, or every later cycle would take
    // itself for a second one and do nothing.
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->recordings()).isRefreshingWorkspace);
}

TEST_F(ListingCycleTest, ACycleStartedWhileAnotherRunsLeavesItToThatOne)
{
    build();
    // The delay holds the first cycle inside its request, leaving time to start a second one
    // against it.
    backend.queueAnswer("GET", "/api/v1/recordings", [] {
        StandInAnswer answer = StandInAnswer::json(200, "[]");
        answer.delay = 300ms;
        return answer;
    }());
    // The task is kept rather than awaited, because the cycle has to be still running when the
    // second one starts.
    QCoro::Task<void> running = model->recordings().reloadRecordings(false);
    ASSERT_TRUE(waitUntil([&] { return listings() == 1; }));
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->recordings()).isRefreshingWorkspace);
    // This call returns without a request of its own. If it cleared the flag on its way out, a
    // third cycle could run beside the first, so the flag is checked again right after it.
    runCoro(model->recordings().reloadRecordings(false));
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->recordings()).isRefreshingWorkspace) << "the running cycle keeps its guard";
    runCoro(std::move(running));
    // One request in total, counted after both cycles have ended.
    EXPECT_EQ(listings(), 1);
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->recordings()).isRefreshingWorkspace);
}

// The listing brings another device's recording; the one on this computer takes the
// service's transcript segments it lacks, in the list, on the page and in its file.
TEST_F(ListingCycleTest, TheListingAndTheSelectedRecordingsTranscriptReachTheLibrary)
{
    // A caption the service never got stays: the listing's copy carries no transcript, the
    // file does.
    Recording here = recordingOnDisk(s("here"));
    // The file now has seg-1 and seg-3 and the service will answer with seg-1 and seg-2. Merged,
    // the shared seg-1 counts once, which gives the three segments expected below.
    here.transcriptSegments.append(
        TranscriptSegment{s("seg-3"), LanguageCode::english, s("Only here."), 3000, 4000, true, std::nullopt});
    LocalRecordingStore::save(here);
    seed(cloudRecording(s("here")));
    RemoteRecording elsewhere = cloudRecording(s("elsewhere"));
    // An hour earlier than "here", so it sorts second and "here", as the newest, becomes the
    // selected recording whose transcript is fetched.
    elsewhere.createdAt = lectureStart.addSecs(-3600);
    seed(elsewhere);
    backend.queueAnswer("GET", "/api/v1/sessions/here/transcript-segments",
                        serviceTranscript({{"seg-1", "Cells divide.", 0, 1500}, {"seg-2", "Then they grow.", 1500, 3000}}));
    build();
    // The refresh after launch lists the cloud too.
    runCoro(model->account().refreshWorkspace());

    const std::vector<Recording> &shown = model->recordings().state().recordings.get();
    // Fatal on purpose, since the next lines index both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].id, s("here"));
    EXPECT_EQ(shown[1].id, s("elsewhere"));
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("here"));
    EXPECT_EQ(shown[0].transcriptSegments.size(), 3);
    EXPECT_EQ(model->live().captions().transcriptSegments.get().segments().size(), 3u);
    // The file may be written after the refresh has returned, so it is waited for instead of read
    // once.
    ASSERT_TRUE(waitUntil([] {
        const std::optional<Recording> file = LocalRecordingStore::load(s("here"));
        return file && file->transcriptSegments.size() == 3;
    }));

    // A cycle with nothing new leaves the page and the file as they are.
    runCoro(model->recordings().reloadRecordings(false));
    // The workspace refresh made the first listing and this cycle the second. The segment counts
    // stay at three, so merging again neither duplicates captions nor drops the local-only one.
    EXPECT_EQ(listings(), 2);
    EXPECT_EQ(model->live().captions().transcriptSegments.get().segments().size(), 3u);
    EXPECT_EQ(LocalRecordingStore::load(s("here"))->transcriptSegments.size(), 3);
}

TEST_F(ListingCycleTest, ATranscriptArrivingAfterAnotherRecordingWasSelectedChangesNothing)
{
    LocalRecordingStore::save(recordingOnDisk(s("here")));
    build();
    runCoro(model->account().refreshWorkspace());
    StandInAnswer late = serviceTranscript({{"seg-9", "Late.", 0, 10}});
    late.delay = 300ms;
    // Queued only after the refresh, which would otherwise use up the late answer with its own
    // transcript request.
    backend.queueAnswer("GET", "/api/v1/sessions/here/transcript-segments", late);
    // Taken as a baseline because the refresh asks for the same path; the wait below looks for
    // exactly one request more.
    const int before = requestsTo("GET", "/api/v1/sessions/here/transcript-segments"); // the refresh's own
    QCoro::Task<void> loading = model->recordings().loadTranscriptSegments(*model->recordings().recording(s("here")));
    ASSERT_TRUE(
        waitUntil([&] { return requestsTo("GET", "/api/v1/sessions/here/transcript-segments") == before + 1; }));
    // This has to fall between the request's arrival and its answer 300 ms later. Setting the
    // state directly changes the selection without going through the model's own selection code.
    ModelTestAccess::state(model->recordings()).selectedRecordingID.set(s("another"));
    runCoro(std::move(loading));
    EXPECT_TRUE(model->recordings().recording(s("here"))->transcriptSegments.isEmpty()) << "the listed copy is left alone";
    // Still only seg-1, so the late seg-9 did not reach the file either.
    EXPECT_EQ(LocalRecordingStore::load(s("here"))->transcriptSegments.size(), 1);
}

// The title: pending answers are written as they come, the poll ends with the title, and
// nothing but the title fields changes in the recording's file.
TEST_F(ListingCycleTest, TheAutomaticTitleArrivesByPollingAndChangesOnlyTheTitleFields)
{
    Recording stored = recordingOnDisk(s("r"));
    // Without a stored title, any title found at the end must have come from the poll.
    stored.title.reset();
    LocalRecordingStore::save(stored);
    build();
    runCoro(model->account().refreshWorkspace());
    RemoteRecording pending = cloudRecording(s("r"));
    pending.titleStatus = RecordingTitleStatus::pending;
    // Copied from the pending answer, so the two answers differ only in the title fields.
    RemoteRecording titled = pending;
    titled.title = s("Cell division and growth");
    titled.titleSource = RecordingTitleSource::ai;
    titled.category = s("Biology");
    titled.keywords = QStringList{s("mitosis"), s("cells")};
    titled.titleStatus = RecordingTitleStatus::done;
    // Queued answers are used in order: the first request finds the title pending, the second
    // finds it done.
    backend.queueAnswer("GET", "/api/v1/recordings/r", recordingAnswer(pending));
    backend.queueAnswer("GET", "/api/v1/recordings/r", recordingAnswer(titled));

    model->recordings().startTitlePolling(s("r"));
    ASSERT_NO_FATAL_FAILURE(runTitlePoll(s("r")));

    EXPECT_EQ(requestsTo("GET", "/api/v1/recordings/r"), 2) << "done ends the poll";
    // Two requests and two sleeps mean that the poll sleeps ten seconds before each request, the
    // first included, and begins no further sleep after the final answer.
    EXPECT_EQ(platform.manualClock.sleepsBegun(), (std::vector<std::chrono::milliseconds>{10s, 10s}));
    const Recording *listed = model->recordings().recording(s("r"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->title, s("Cell division and growth"));
    EXPECT_EQ(listed->titleStatus, RecordingTitleStatus::done);
    const std::optional<Recording> file = LocalRecordingStore::load(s("r"));
    ASSERT_TRUE(file);
    // Starts from the file as it was saved and takes over just the five title fields. Comparing
    // whole recordings catches any other field the poll might write, such as the duration of 60000
    // ms in its answers.
    Recording expected = stored;
    expected.title = titled.title;
    expected.titleSource = titled.titleSource;
    expected.category = titled.category;
    expected.keywords = titled.keywords;
    expected.titleStatus = titled.titleStatus;
    EXPECT_EQ(*file, expected);
}

TEST_F(ListingCycleTest, ARenameWhileATitleRequestIsUnderWayWins)
{
    LocalRecordingStore::save(recordingOnDisk(s("r")));
    build();
    runCoro(model->account().refreshWorkspace());
    RemoteRecording titled = cloudRecording(s("r"));
    titled.title = s("Automatic title");
    titled.titleStatus = RecordingTitleStatus::done;
    backend.queueAnswer("GET", "/api/v1/recordings/r", recordingAnswer(titled, 300ms));

    model->recordings().startTitlePolling(s("r"));
    // The poll must have reached its first sleep before time is advanced, or there would be
    // nothing to release.
    ASSERT_TRUE(waitUntil([&] { return platform.manualClock.pendingSleeps() == 1; }));
    (void)platform.manualClock.advanceToNextSleep();
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/api/v1/recordings/r") == 1; }));
    // Records a title change without touching the title itself. "Mitosis" surviving below
    // therefore shows that the answer, requested before the change, was discarded rather than
    // overwritten afterwards.
    model->recordings().noteRecordingTitleChange(s("r"));
    ASSERT_NO_FATAL_FAILURE(runTitlePoll(s("r")));
    EXPECT_EQ(model->recordings().recording(s("r"))->title, s("Mitosis"));
    EXPECT_EQ(LocalRecordingStore::load(s("r"))->title, s("Mitosis"));
}

TEST_F(ListingCycleTest, ASecondPollReplacesTheFirstAndAGoneRecordingEndsIt)
{
    build();
    model->recordings().startTitlePolling(s("r"));
    // A copy of the handle, because the next start replaces this entry in the map.
    const TaskHandle first = ModelTestAccess::bookkeeping(model->recordings()).recordingTitlePollTasks.value(s("r"));
    model->recordings().startTitlePolling(s("r"));
    EXPECT_TRUE(first.isCancelled());
    const TaskHandle second = ModelTestAccess::bookkeeping(model->recordings()).recordingTitlePollTasks.value(s("r"));
    // value() gives a default handle for a missing key, so validity is checked before the two
    // handles are compared.
    ASSERT_TRUE(second.isValid());
    EXPECT_FALSE(second == first);
    // Gives the cancelled first poll a chance to unwind. Its cleanup must not remove the entry,
    // which by now belongs to the second poll.
    processPendingEvents();
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).recordingTitlePollTasks.value(s("r")), second)
        << "the first poll's end leaves the second's entry";

    backend.queueAnswer("GET", "/api/v1/recordings/r", StandInAnswer::json(404, R"({"error":"not_found"})"));
    ASSERT_NO_FATAL_FAILURE(runTitlePoll(s("r")));
    // A single request also shows that the cancelled first poll never sent one.
    EXPECT_EQ(requestsTo("GET", "/api/v1/recordings/r"), 1) << "404: no title will come";
}

TEST_F(ListingCycleTest, TwelvePendingAnswersEndThePollAndSignedOutNoneStarts)
{
    build();
    RemoteRecording pending = cloudRecording(s("r"));
    pending.titleStatus = RecordingTitleStatus::pending;
    // Thirteen answers, one more than the poll may use, so a count of twelve shows the poll
    // stopping by its own limit and not for want of answers.
    for (int i = 0; i < 13; ++i)
        backend.queueAnswer("GET", "/api/v1/recordings/r", recordingAnswer(pending));
    model->recordings().startTitlePolling(s("r"));
    ASSERT_NO_FATAL_FAILURE(runTitlePoll(s("r")));
    EXPECT_EQ(requestsTo("GET", "/api/v1/recordings/r"), 12);

    // A signed-out model replaces the first, so the map checked below starts without the earlier
    // poll's entry.
    build(false);
    model->recordings().startTitlePolling(s("r"));
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->recordings()).recordingTitlePollTasks.contains(s("r")));
}

} // namespace
