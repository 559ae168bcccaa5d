#include "audio/AudioCaptureCoordinator.h"
#include "audio/MicrophoneEngineError.h"
#include "auth/AuthManagerTestSupport.h"
#include "live/CaptureSettings.h"
#include "model/AccountRestriction.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/LocalRecordingStore.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "workbench/WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

using namespace WorkbenchTest;
using L = LanguageCode;

StandInAnswer refusal(int status, const char *body)
{
    return StandInAnswer::json(status, QByteArray(body));
}

// The model signed in to the stand-in back end, with the real websocket to its realtime
// endpoint and fake audio devices.
class LiveStartTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so without this
        // check the lines below would go on with a half-made fixture.
        if (HasFatalFailure())
            return;
        // This is only the default: a test that wants to play the service's messages itself sets
        // it back to false before build().
        platform.realSockets = true;
        platform.directory.setSnapshot(deskAndLapel());
        token = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
    }

    // Start-up is awaited before the spy is attached, so popups counts only the window requests
    // made after it. Start-up may send requests of its own; tests that expect an empty request
    // list therefore call clearRequests() after this.
    WorkbenchModel &build(bool signedIn = true)
    {
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt,
                                                 signedIn ? std::optional(token) : std::nullopt, HTTPSession(),
                                                 *noteStore, anonymousOwnerID, playback.get(), *defaults, platform);
        awaitStartUp(*model);
        popups = std::make_unique<QSignalSpy>(&model->live(), &LiveSessionModel::mainWindowPopupRequested);
        return *model;
    }

    // Runs the whole start, successful or not, and returns once its task has ended, so the state
    // can be checked straight away.
    void start() { runCoro(model->live().startLiveSession(), 30s); }

    [[nodiscard]] QList<RecordedRequest> sessionCreations() const
    {
        return backend.requests("POST", "/api/v1/sessions");
    }

    // The paths keep the order in which the requests arrived, which lets a test check which
    // session was ended first.
    [[nodiscard]] QList<QByteArray> sessionEnds() const
    {
        QList<QByteArray> found;
        for (const RecordedRequest &request : backend.requests())
            if (request.method == "DELETE" && request.path().startsWith("/api/v1/sessions/"))
                found.append(request.path());
        return found;
    }

    // The next session creations fail at once, so that a start ends right after its request.
    void failNextCreations(int count = 1)
    {
        // One queued answer serves one creation request. A start that is expected to send two
        // requests needs its own first answer queued before this one.
        for (int i = 0; i < count; ++i)
            backend.queueAnswer("POST", "/api/v1/sessions", refusal(503, "{}"));
    }

    // Loads course "c1" with its notebook "n1" and selects the given destination.
    void selectDestination(const QString &courseID, const QString &notebookID)
    {
        const QDateTime at = QDateTime::currentDateTimeUtc();
        ModelTestAccess::state(model->library()).courseSpaces.set({RemoteCourseSpace{s("c1"), s("user-1"), s("Biology"), {}, at, at}});
        ModelTestAccess::state(model->library()).notebooksByCourse.set(
            {{s("c1"), {RemoteNotebook{s("n1"), s("user-1"), s("c1"), s("Week 1"), {}, at, at}}}});
        // The selection is written separately from the lists above, so a caller can select an id
        // that is not loaded, such as course "c9" or notebook "n2".
        ModelTestAccess::state(model->notes()).courseSpaceID.set(courseID);
        ModelTestAccess::state(model->notes()).notebookID.set(notebookID);
    }

    // On the hand-moved clock: another session of the account holds the live slot, a start
    // is refused for it, and the resolution begins; the other session's slot is then
    // refused `refusals` more times before it frees up. Returns the other session's id.
    QString startResolvingAConflict(int refusals)
    {
        // The clock is chosen before the model is built, so that the retry pauses run on the
        // manual clock from the start.
        platform.manualTime = true;
        build();
        // The other session is created straight through the API client, past the live model, so
        // the model holds no recording or lifecycle state for it and meets it only as a refusal.
        const CreatedRealtimeSession other = runCoro(model->account().apiClient().createSession(
            L::english, {L::mandarin}, AudioInputKind::microphone, AcademicSubject::general, true, std::nullopt,
            std::nullopt, true));
        start();
        EXPECT_EQ(model->live().session().sessionConflict.get(), SessionConflict(other.sessionId));
        EXPECT_TRUE(ModelTestAccess::bookkeeping(model->live()).lastStartRefusedForConflict);
        EXPECT_EQ(popups->count(), 1);
        // From here on the counts cover the resolution alone, without the two creation requests
        // made above.
        backend.clearRequests();

        const QByteArray body = QJsonDocument(QJsonObject{{s("error"), s("session_active")},
                                                          {s("activeSessionId"), other.sessionId}})
                                    .toJson(QJsonDocument::Compact);
        // The refusals have to be queued before the resolution begins, or its first creation
        // request could go through at once.
        for (int i = 0; i < refusals; ++i)
            backend.queueAnswer("POST", "/api/v1/sessions", StandInAnswer::json(429, body));
        model->live().stopOtherSessionAndStart();
        // The flag is already up when the call returns, before any reply has been handled.
        // runResolution() relies on that, as its loop would otherwise end immediately.
        EXPECT_TRUE(model->live().session().isResolvingSessionConflict.get());
        return other.sessionId;
    }

    // Counts the sleeps of exactly three seconds that have begun since the clock was made,
    // finished or not. Sleeps of other lengths are left out, so other timers do not disturb the
    // count.
    [[nodiscard]] qsizetype retryPauses() const
    {
        return std::ranges::count(platform.manualClock.sleepsBegun(), std::chrono::milliseconds(3s));
    }

    // Lets the resolution run, moving the clock over each retry pause, until it ends.
    void runResolution()
    {
        // Call this before the first retry pause begins. A pause already counted here would not be
        // seen as new, and the loop would wait for the next one without moving the clock that has
        // to bring it.
        qsizetype pauses = retryPauses();
        const auto resolving = [this] { return model->live().session().isResolvingSessionConflict.get(); };
        while (resolving()) {
            // Either a new pause begins or the resolution ends, and both must wake the loop: the
            // last attempt is followed by no pause.
            ASSERT_TRUE(waitUntil([&] { return retryPauses() > pauses || !resolving(); }, 30s));
            if (retryPauses() > pauses) {
                pauses = retryPauses();
                // The clock moves by exactly one pause at a time, so the elapsed time equals three
                // seconds times the number of pauses, which the tests check.
                platform.manualClock.advance(3s);
            }
        }
    }

    StandInBackend backend;
    QString token;
    std::unique_ptr<QSignalSpy> popups;
};

TEST_F(LiveStartTest, AStartRecordsIntoANewLocalRecordingOverAConnectedSocket)
{
    build();
    ModelTestAccess::capture(model->live()).subject.set(AcademicSubject::chemistry);

    // A second start while the first runs does nothing.
    QCoro::Task<void> first = model->live().startLiveSession();
    // The first task has already run up to its first wait when this call is made. The limit of one
    // second shows that the second start returns by itself instead of waiting for the first.
    runCoro(model->live().startLiveSession(), 1s);
    runCoro(std::move(first), 30s);

    const WorkbenchSessionState &session = model->live().session();
    ASSERT_TRUE(session.isRecording.get()) << model->account().banner().bannerError.get().value_or(QString()).toStdString();
    EXPECT_FALSE(model->live().lifecycle().isStarting());
    EXPECT_TRUE(model->live().realtime().isConnected());
    EXPECT_TRUE(model->live().audio().isRunning());
    // A single creation request also proves that the second start sent nothing.
    ASSERT_EQ(sessionCreations().size(), 1);

    const QString id = model->live().activeRecordingID().value_or(QString());
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), id);
    const std::optional<Recording> saved = LocalRecordingStore::load(id);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->ownerId, s("user-1"));
    EXPECT_EQ(saved->localFileName, id + s(".m4a"));
    EXPECT_EQ(saved->targetLanguages, std::vector<LanguageCode>{L::mandarin});
    // Chemistry was selected above, yet the recording must carry the combined subject, the same
    // value as in the request and in the stored settings.
    EXPECT_EQ(saved->subject, AcademicSubject::biologyChemistry);
    EXPECT_TRUE(saved->glossarySnapshotVersion.has_value()) << "the grant's glossary is kept once ready";
    EXPECT_EQ(session.glossarySnapshotVersion.get(), saved->glossarySnapshotVersion);

    // Chemistry is asked for, and kept, as the combined subject.
    const QJsonObject body = sessionCreations().first().jsonObject();
    EXPECT_EQ(body.value(s("subject")).toString(), s("biology-chemistry"));
    EXPECT_EQ(body.value(s("recording")).toBool(), true);
    EXPECT_EQ(model->live().capture().subject.get(), AcademicSubject::biologyChemistry);
    // The settings are stored under a key that includes the user's id, so they are read back with
    // the id of the signed-in account.
    const std::optional<CaptureSettings> stored
        = CaptureSettings::decode(defaults->object(CaptureSettings::key(s("user-1"))).toByteArray());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->subject, AcademicSubject::biologyChemistry);

    int startMessages = 0;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        startMessages = state.realtime.sessions.value(id).startMessages;
    });
    EXPECT_EQ(startMessages, 1);
}

TEST_F(LiveStartTest, ARestrictedAccountOnlySeesTheRestrictionInTheBanner)
{
    build();
    const AccountRestriction restriction = AccountRestriction::make(AccountRestriction::Kind::suspended);
    // The restriction is put straight into the account's state, so no request is needed to learn
    // of it and the list cleared below stays empty unless the start itself sends something.
    ModelTestAccess::state(model->account()).accountRestrictions.modify([&](AccountRestrictionState &state) { (void)state.record(restriction); });
    backend.clearRequests();

    start();

    EXPECT_EQ(model->account().banner().bannerError.get(), restriction.titleAndReason());
    EXPECT_TRUE(backend.requests().isEmpty());
    // The start is turned away before the lifecycle counts it, so there is nothing to roll back.
    EXPECT_EQ(model->live().lifecycle().starts(), 0);
    EXPECT_FALSE(model->live().lifecycle().isStarting());
}

TEST_F(LiveStartTest, WithoutCredentialsTheStartFailsLocallyWithASignInText)
{
    build(false);
    backend.clearRequests();

    start();

    EXPECT_EQ(model->account().banner().bannerError.get(), s("Sign in with your Cognito account to use the service"));
    // The missing token is noticed before anything is sent; the text in the banner does not come
    // from a reply of the service.
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_FALSE(model->live().lifecycle().isStarting());
    EXPECT_EQ(popups->count(), 0);
}

TEST_F(LiveStartTest, TheSessionTranslatesIntoOneLanguageOtherThanTheSource)
{
    struct Case
    {
        LanguageCode source;
        QList<LanguageCode> targets;
        LanguageCode expected;
        const char *wire;
    };
    // In the first case English is dropped because it is the source, which leaves Spanish. In the
    // second nothing is left after that, and Mandarin is the fallback. In the third the source is
    // Mandarin itself, so the fallback is English.
    const Case cases[] = {
        {L::english, {L::english, L::spanish}, L::spanish, "es"},
        {L::english, {L::english}, L::mandarin, "zh-CN"},
        {L::mandarin, {}, L::english, "en"},
    };
    build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wire);
        ModelTestAccess::capture(model->live()).sourceLanguage.set(c.source);
        ModelTestAccess::capture(model->live()).targetLanguages.set(c.targets);
        // The refusal ends each start after its request, so no session is left running that would
        // block the next case.
        failNextCreations();
        start();
        // The corrected choice is written back to the capture settings and stays there even though
        // the start failed.
        EXPECT_EQ(model->live().capture().targetLanguages.get(), QList<LanguageCode>{c.expected});
        EXPECT_EQ(model->live().capture().selectedOutput.get(), c.expected);
        EXPECT_EQ(sessionCreations().last().jsonObject().value(s("targetLanguages")).toArray(),
                  QJsonArray{s(c.wire)});
    }
}

TEST_F(LiveStartTest, OnlyALoadedDestinationIsSent)
{
    struct Case
    {
        const char *course;
        const char *notebook;
        const char *sentCourse;    // nullptr: left out
        const char *sentNotebook;  // nullptr: left out
    };
    // Only "c1" with "n1" is loaded. An unknown notebook is left out while its course is still
    // sent; an unknown course takes the notebook with it, although "n1" exists under another
    // course.
    const Case cases[] = {
        {"c1", "n1", "c1", "n1"},
        {"c1", "n2", "c1", nullptr},
        {"c9", "n1", nullptr, nullptr},
    };
    build();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.course) + "/" + c.notebook);
        selectDestination(s(c.course), s(c.notebook));
        failNextCreations();
        start();
        const QJsonObject body = sessionCreations().last().jsonObject();
        EXPECT_EQ(body.value(s("courseSpaceId")).toString(), c.sentCourse ? s(c.sentCourse) : QString());
        // toString() gives an empty string for a missing key as well as for an empty value, so
        // only this check shows that the field was left out altogether.
        EXPECT_EQ(body.contains(s("courseSpaceId")), c.sentCourse != nullptr);
        EXPECT_EQ(body.value(s("notebookId")).toString(), c.sentNotebook ? s(c.sentNotebook) : QString());
        EXPECT_EQ(body.contains(s("notebookId")), c.sentNotebook != nullptr);
    }
}

TEST_F(LiveStartTest, ARefusedDestinationIsDroppedForOneMoreRequest)
{
    struct Case
    {
        const char *name;
        bool withDestination;
        int status;
        const char *body;
        int expectedRequests;
    };
    // A second request is expected only when a destination was sent and the answer means that it
    // is gone: status 404, or 409 with container_trashed under either "code" or "error". Another
    // 409, or a 404 without a destination, is final.
    const Case cases[] = {
        {"not found", true, 404, "{}", 2},
        {"trashed code", true, 409, R"({"code":"container_trashed"})", 2},
        {"trashed error", true, 409, R"({"error":"container_trashed"})", 2},
        {"another refusal", true, 409, R"({"code":"conflict"})", 1},
        {"not found without destination", false, 404, "{}", 1},
    };
    build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Course "c9" is not loaded, so selecting it amounts to sending no destination at all.
        selectDestination(c.withDestination ? s("c1") : s("c9"), s("n1"));
        backend.clearRequests();
        backend.queueAnswer("POST", "/api/v1/sessions", refusal(c.status, c.body));
        // The second request gets a 503, which ends the start there. It is queued only where a
        // second request is expected, so that no unused answer waits for the next case.
        if (c.expectedRequests == 2)
            failNextCreations();
        start();
        const QList<RecordedRequest> creations = sessionCreations();
        // This has to stop the test on a mismatch, since the checks below index the second
        // request.
        ASSERT_EQ(creations.size(), c.expectedRequests);
        if (c.expectedRequests == 2) {
            EXPECT_TRUE(creations[0].jsonObject().contains(s("courseSpaceId")));
            EXPECT_FALSE(creations[1].jsonObject().contains(s("courseSpaceId")));
            EXPECT_FALSE(creations[1].jsonObject().contains(s("notebookId")));
        }
        EXPECT_FALSE(model->live().session().isRecording.get());
        EXPECT_TRUE(model->account().banner().bannerError.get().has_value());
        // Nothing was created, so nothing is ended.
        EXPECT_TRUE(sessionEnds().isEmpty());
    }
}

TEST_F(LiveStartTest, AServiceThatNeverGetsReadyFailsTheStartAndLeavesNothing)
{
    // Ten minutes is far beyond the timeout of 300 ms set below, so the socket can connect but the
    // ready message cannot come in time.
    backend.onServerThread([](StandInServer &, StandInState &state) { state.realtime.readyDelay = 10min; });
    build();
    ModelTestAccess::timings(*model).liveSessionReadyTimeout = 300ms;

    start();

    const WorkbenchSessionState &session = model->live().session();
    EXPECT_EQ(model->account().banner().bannerError.get(), s("Translation service took too long to become ready"));
    EXPECT_FALSE(session.isRecording.get());
    EXPECT_FALSE(model->live().lifecycle().isStarting());
    EXPECT_EQ(model->live().activeRecordingID(), std::nullopt);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->live()).activeRecording, std::nullopt);
    EXPECT_EQ(platform.backend.startCount(), 0) << "no capture before the service is ready";
    EXPECT_FALSE(model->live().realtime().isConnected());
    EXPECT_FALSE(QFile::exists(LocalRecordingStore::metadataURL(s("session-1")).toLocalFile()));
    // The session had been created by the time the wait ran out, so the failed start has to end it
    // on the service, unlike a start whose creation was refused.
    EXPECT_EQ(sessionEnds(), QList<QByteArray>{"/api/v1/sessions/session-1"});
}

// The back end started again and hands out "session-1" once more: the recording made
// under that id before was replaced by the new one's files, without a word.
TEST_F(LiveStartTest, AnEarlierRecordingOfTheNewSessionsIdIsKeptWhole)
{
    struct Case
    {
        const char *name;
        bool startSucceeds;
        QString id; // the stand-in numbers its sessions from 1
    };
    build();
    // The order matters: the first start is given "session-1" and the second "session-2", and the
    // long ready delay set for the failing case stays in force afterwards.
    for (const Case &c : {Case{"the start goes through", true, s("session-1")},
                          Case{"the start fails", false, s("session-2")}}) {
        SCOPED_TRACE(c.name);
        if (!c.startSucceeds)
            backend.onServerThread([](StandInServer &, StandInState &state) { state.realtime.readyDelay = 10min; });
        // The successful start gets ample time, while the failing one should run into its timeout
        // quickly.
        ModelTestAccess::timings(*model).liveSessionReadyTimeout = c.startSucceeds ? 20s : 300ms;

        Recording earlier;
        earlier.id = c.id;
        earlier.ownerId = s("user-1");
        earlier.createdAt = QDateTime::currentDateTimeUtc().addDays(-1);
        earlier.durationMs = 154'000;
        earlier.localFileName = c.id + s(".m4a");
        // The lines are 400 ms apart: the last one, number 345, starts at 138,000 ms and ends at
        // 138,390 ms, within the duration of 154,000 ms.
        for (int i = 0; i < 346; ++i)
            earlier.transcriptSegments.push_back({s("s%1").arg(i), L::english, s("line %1").arg(i), i * 400,
                                                  i * 400 + 390, true, std::nullopt});
        LocalRecordingStore::save(earlier);
        {
            // The inner block closes the file before the start, so all 50,000 bytes are on disk
            // when the recording is set aside.
            QFile audio(LocalRecordingStore::audioFileURL(earlier.id).toLocalFile());
            ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
            ASSERT_EQ(audio.write(QByteArray(50000, 'a')), 50000);
        }
        ModelTestAccess::state(model->recordings()).recordings.set({earlier});

        start();
        // The active id equals the case's id only after a successful start; after a failed one
        // there is no active recording, so both sides of the comparison must agree.
        ASSERT_EQ(model->live().activeRecordingID() == c.id, c.startSucceeds)
            << model->account().banner().bannerError.get().value_or(QString()).toStdString();

        // The earlier recording moves to a new id made from the old one and a suffix, and its
        // metadata, audio file and list entry must all follow.
        const QString keptID = c.id + s("-kept-1");
        const std::optional<Recording> kept = LocalRecordingStore::load(keptID);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->transcriptSegments.size(), 346);
        EXPECT_EQ(kept->durationMs, 154'000);
        const QString keptAudio = LocalRecordingStore::audioFileURL(*kept).toLocalFile();
        EXPECT_EQ(QFileInfo(keptAudio).fileName(), keptID + s(".m4a"));
        EXPECT_EQ(QFileInfo(keptAudio).size(), 50000);
        ASSERT_FALSE(model->recordings().state().recordings.get().empty());
        EXPECT_EQ(model->recordings().state().recordings.get().back().id, keptID) << "the listing follows it";

        const std::optional<Recording> current = LocalRecordingStore::load(c.id);
        if (c.startSucceeds) {
            ASSERT_TRUE(current);
            EXPECT_TRUE(current->transcriptSegments.isEmpty()) << "the new session's own file";
            // Stopping here leaves the model idle, so the next case can start a session of its
            // own.
            runCoro(model->live().stopLiveSession(), 30s);
        } else {
            EXPECT_FALSE(current) << "the failed start removes its own files only";
        }
    }
}

TEST_F(LiveStartTest, AMicrophoneThatWillNotStartShowsItsCardAndLeavesNothing)
{
    // One outcome is used by one capture start. The first start throws this error, and the second
    // start at the end of the test finds no outcome queued and succeeds.
    platform.backend.startOutcomes.push_back(
        std::make_exception_ptr(MicrophoneEngineError(-10851, s("The input device could not start"))));
    build();
    start();

    const WorkbenchSessionState &session = model->live().session();
    ASSERT_TRUE(session.microphoneFailure.get().has_value());
    EXPECT_EQ(session.microphoneFailure.get()->code, -10851);
    // The error above carries no device name; the card takes it from the input in use in the fake
    // device list.
    EXPECT_EQ(session.microphoneFailure.get()->inputName, s("Desk"));
    EXPECT_EQ(model->account().banner().bannerError.get(), std::nullopt) << "the card explains it";
    EXPECT_EQ(popups->count(), 1);
    EXPECT_FALSE(session.isRecording.get());
    EXPECT_EQ(model->live().activeRecordingID(), std::nullopt);
    EXPECT_FALSE(model->live().audio().isRunning());
    EXPECT_FALSE(QFile::exists(LocalRecordingStore::metadataURL(s("session-1")).toLocalFile()));
    EXPECT_FALSE(QFile::exists(LocalRecordingStore::audioFileURL(s("session-1")).toLocalFile()));
    // Capture starts only after the session has been created and is ready, so a microphone failure
    // also has to end the session on the service.
    EXPECT_EQ(sessionEnds(), QList<QByteArray>{"/api/v1/sessions/session-1"});

    // The next start clears the card.
    start();
    // The reference taken before still refers to the model's live state, so it shows the second
    // start's result.
    EXPECT_TRUE(session.isRecording.get());
    EXPECT_EQ(session.microphoneFailure.get(), std::nullopt);
}

TEST_F(LiveStartTest, ASocketLostWhileCaptureStartsIsReconnectedRatherThanFailingTheStart)
{
    platform.realSockets = false;
    // Capture starts are held open so that the connection can be lost at exactly that point.
    platform.backend.holdStarts = true;
    build();
    QCoro::Task<void> starting = model->live().startLiveSession();
    ASSERT_TRUE(waitUntil([&] { return platform.sockets.last() != nullptr; }, 30s));
    // With a fake socket the test plays the service: without this message the start would wait for
    // readiness and would not reach the capture.
    platform.sockets.last()->receiveText(R"({"type":"session.ready"})");
    ASSERT_TRUE(waitUntil([&] { return platform.backend.startCount() > 0; }, 30s));
    // The capture start has been entered but not completed here. Failing the socket earlier would
    // test the wait for readiness, and failing it after the release would test a running session.
    platform.sockets.last()->fail(RealtimeSocketFailure{s("The network connection was lost."), std::nullopt});
    platform.backend.releaseStarts();
    runCoro(std::move(starting), 30s);

    const WorkbenchSessionState &session = model->live().session();
    EXPECT_TRUE(session.isRecording.get());
    EXPECT_FALSE(model->live().lifecycle().isStarting());
    EXPECT_EQ(model->live().activeRecordingID(), s("session-1"));
    // The start succeeds although the connection is still down: the recording goes on locally
    // while the reconnect is pending.
    EXPECT_TRUE(model->live().realtime().connectionState().is(RealtimeConnectionState::Case::lost));
    EXPECT_TRUE(QFile::exists(LocalRecordingStore::metadataURL(s("session-1")).toLocalFile()));
    EXPECT_TRUE(sessionEnds().isEmpty()) << "the session goes on, to be resumed";
    EXPECT_TRUE(session.isReconnecting.get());
}

TEST_F(LiveStartTest, ResolvingAConflictEndsTheOtherSessionAndRetriesUntilTheStartGoesThrough)
{
    const QString other = startResolvingAConflict(2);
    runResolution();

    const WorkbenchSessionState &session = model->live().session();
    EXPECT_TRUE(session.isRecording.get());
    EXPECT_EQ(session.sessionConflict.get(), std::nullopt);
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).sessionConflictResolution.isValid());
    // Attempts are made at 0, 3 and 6 seconds. The first two meet the queued refusals and the
    // third goes through, which makes three requests, two pauses and six seconds on the clock.
    EXPECT_EQ(sessionCreations().size(), 3);
    EXPECT_EQ(retryPauses(), 2);
    EXPECT_EQ(platform.manualClock.elapsed(), 6s);
    EXPECT_EQ(sessionEnds().value(0), "/api/v1/sessions/" + other.toUtf8()) << "the other session is ended first";
    EXPECT_EQ(popups->count(), 1) << "refusals while resolving bring no window forward";
}

TEST_F(LiveStartTest, AConflictResolutionGivesUpWhenItsWindowCloses)
{
    // Forty refusals are more than the resolution can use up, so it ends because of its time
    // window and not because the slot frees up.
    const QString other = startResolvingAConflict(40);
    runResolution();

    // Starts at 0, 3, ..., 72 s: a start at 75 s would be too late.
    EXPECT_EQ(sessionCreations().size(), 25);
    // Twenty-five attempts have 24 pauses between them, and 24 times 3 is 72 seconds. No further
    // pause begins after the last refusal, or the clock would have moved on.
    EXPECT_EQ(platform.manualClock.elapsed(), 72s);
    // Giving up leaves the conflict in place, still naming the other session, while the resolving
    // state is over.
    EXPECT_EQ(model->live().session().sessionConflict.get(), SessionConflict(other));
    EXPECT_FALSE(model->live().session().isRecording.get());
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).sessionConflictResolution.isValid());
}

TEST_F(LiveStartTest, DismissingAConflictCancelsItsRetries)
{
    (void)startResolvingAConflict(5);
    // The dismissal comes during the first pause, after one refused attempt and with the next one
    // already scheduled.
    ASSERT_TRUE(waitUntil([&] { return retryPauses() == 1; }, 30s));
    model->live().dismissSessionConflict();

    const WorkbenchSessionState &session = model->live().session();
    EXPECT_FALSE(session.isResolvingSessionConflict.get());
    EXPECT_EQ(session.sessionConflict.get(), std::nullopt);
    // The pause itself must be cancelled along with the flags, or its end would bring another
    // attempt.
    EXPECT_EQ(platform.manualClock.pendingSleeps(), 0);
    // Thirty seconds would cover ten retry pauses, so a retry that survived the dismissal would
    // show up as a second creation request once the events are processed.
    platform.manualClock.advance(30s);
    settle();
    EXPECT_EQ(sessionCreations().size(), 1);
}

} // namespace
