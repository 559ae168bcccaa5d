#include "workbench/WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "audio/AudioCaptureCoordinator.h"
#include "auth/AuthManagerTestSupport.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/PendingAudioUpload.h"
#include "realtime/RealtimeSessionController.h"
#include "realtime/RealtimeWaiter.h"
#include "settings/UserDefaults.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace std::chrono_literals;
using namespace WorkbenchTest;

namespace {

const QString audioFailedText = QStringLiteral("The audio recording failed. The transcript was saved.");
const QString transcriptFailedText
    = QStringLiteral("The transcript could not be saved: %1. The audio recording was saved.");
const QString bothFailedText = QStringLiteral("The audio recording and the transcript could not be saved: %1.");
const QString audioWriteFailingText
    = QStringLiteral("The audio recording could not be saved: %1. Captions continue, but the audio from here on is lost.");
const QString transcriptSaveFailingText
    = QStringLiteral("The transcript could not be saved: %1. Captions continue, and saving is tried again.");

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Nothing can be written at `path` any more: a folder stands there.
void blockWithFolder(const QString &path)
{
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

QString jwtFor(const QString &subject)
{
    return AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), subject}});
}

bool spinUntil(const std::function<bool()> &condition, std::chrono::milliseconds watchdog = 20s)
{
    return QTest::qWaitFor(condition, int(watchdog.count()));
}

// A stop launched in the background; its task runs on as the test drives the fakes.
struct RunningStop
{
    QCoro::Task<void> task;
    bool done = false;
};

QCoro::Task<void> runStop(WorkbenchModel &model, RunningStop &stop)
{
    co_await model.live().stopLiveSession();
    stop.done = true;
}

QCoro::Task<void> waitForSettlement(WorkbenchModel &model, bool &done)
{
    co_await model.live().waitForStopsToSettle();
    done = true;
}

// The model on the fake platform (fake sockets and capture), its REST calls going to the
// stand-in back end, with a live session set up as a start leaves it: the recording
// saved and active, capture recording into its file, the socket ready.
class LiveStopTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        if (HasFatalFailure())
            return;
        platform.directory.setSnapshot(deskAndLapel());
    }

    void TearDown() override
    {
        if (model)
            model->live().audio().stop();
        ModelTest::TearDown();
    }

    // Signed in as `subject` with a token the stand-in accepts; none: signed out.
    WorkbenchModel &build(std::optional<QString> subject)
    {
        std::optional<QString> token;
        if (subject)
            token = backend.acceptToken(*subject, jwtFor(*subject));
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, token, HTTPSession(),
                                                 *noteStore, anonymousOwnerID, playback.get(), *defaults, platform);
        if (!subject)
            runCoro(model->account().applyAccessToken(std::nullopt));
        return *model;
    }

    // A session started against the stand-in's service with the real socket, signed in as
    // user-1, and two seconds of speech that the service has answered with captions; its
    // id goes to `id`. The title poll waits `titlePoll` between requests.
    void speakIntoASessionOnTheService(QString &id,
                                       std::chrono::nanoseconds titlePoll = Defaults::WorkbenchModel::recordingTitlePollNanoseconds)
    {
        platform.realSockets = true;
        build(s("user-1"));
        ModelTestAccess::timings(*model).recordingTitlePollInterval = titlePoll;
        runCoro(model->live().startLiveSession(), 30s);
        ASSERT_TRUE(model->live().session().isRecording.get())
            << model->account().banner().bannerError.get().value_or(QString()).toStdString();
        id = model->live().activeRecordingID().value_or(QString());
        FakeCaptureStream *stream = platform.backend.lastStream();
        ASSERT_NE(stream, nullptr);
        for (int i = 0; i < 20; ++i)
            stream->deliver(4800, 0.25f);
        ASSERT_TRUE(spinUntil([this] { return model->live().captions().transcriptSegments.get().size() > 0; }));
    }

    // The session `id` as a start leaves it, recorded for `owner`; a second of audio and one
    // final caption have arrived.
    QPointer<FakeRealtimeSocket> startSession(const QString &id, const QString &owner)
    {
        Recording recording;
        recording.id = id;
        recording.ownerId = owner;
        recording.createdAt = QDateTime::currentDateTimeUtc();
        recording.localFileName = id + s(".m4a");
        recording.targetLanguages = {LanguageCode::mandarin};
        LocalRecordingStore::save(recording);
        LiveSessionLifecycle &lifecycle = ModelTestAccess::lifecycle(model->live());
        lifecycle.beginStart();
        lifecycle.endStart(true);
        ModelTestAccess::bookkeeping(model->live()).activeRecordingID = id;
        ModelTestAccess::bookkeeping(model->live()).activeRecording = recording;
        ModelTestAccess::state(model->recordings()).selectedRecordingID.set(id);

        model->live().realtime().connect(RealtimeSessionConfiguration{id, s("ticket-1"), backend.apiBaseURL(),
                                                               {LanguageCode::mandarin}, std::nullopt, std::nullopt},
                                  false);
        FakeRealtimeSocket *socket = platform.sockets.last();
        socket->receiveText(R"({"type":"session.ready"})");
        runCoro(model->live().audio().start(AudioInputKind::microphone, LocalRecordingStore::audioFileURL(id)), 10s);
        ModelTestAccess::session(model->live()).isRecording.set(true);

        FakeCaptureStream *stream = platform.backend.lastStream();
        for (int i = 0; i < 10; ++i)
            stream->deliver(4800);
        model->live().audio().waitForCapturedBuffers();
        socket->receiveText(R"({"type":"source.transcript.final","segmentId":"s1","text":"Good morning",)"
                            R"("startMs":0,"endMs":900})");
        settle();
        return socket;
    }

    void launchStop()
    {
        stop.done = false;
        stop.task = runStop(*model, stop);
        // Frames captured before the stop go first: the close follows once they have.
        ASSERT_TRUE(spinUntil([this] {
            return stop.done || model->live().realtime().isStopping() || model->live().realtime().hasLostConnection();
        }));
    }

    void finishStop()
    {
        ASSERT_TRUE(spinUntil([this] { return stop.done; })) << "the stop did not finish";
    }

    [[nodiscard]] std::vector<PendingAudioUpload> uploads(const QString &owner) const
    {
        return runCoro(noteStore->audioUploads(owner, 100));
    }

    // The audio the cloud holds for the recording, finalised, as the owner's; none when it
    // has none.
    [[nodiscard]] std::optional<AudioState::Object> cloudAudio(const QString &recordingID,
                                                               const QString &owner = QStringLiteral("user-1")) const
    {
        std::optional<AudioState::Object> found;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            if (const AudioState::Object *object = state.audio.exportable(owner, recordingID))
                found = *object;
        });
        return found;
    }

    // Keeps the stopped recording's audio in the outbox: the service refuses its upload.
    void refuseUploadOf(const QString &recordingID)
    {
        backend.queueAnswer("POST", "/api/v1/recordings/" + recordingID.toUtf8() + "/audio-objects",
                            StandInAnswer::json(503, R"({"error":"unavailable"})"));
    }

    [[nodiscard]] bool sentEnd(const QString &sessionID) const
    {
        for (const RecordedRequest &request : backend.requests())
            if (request.method == "DELETE" && request.path() == "/api/v1/sessions/" + sessionID.toUtf8())
                return true;
        return false;
    }

    // The controller deletes a socket once it is done with it: none sent nothing more.
    [[nodiscard]] static int closeMessages(const QPointer<FakeRealtimeSocket> &socket)
    {
        int count = 0;
        if (!socket)
            return count;
        for (const QByteArray &text : socket->sentTexts())
            if (QJsonDocument::fromJson(text).object().value(s("type")) == s("close"))
                ++count;
        return count;
    }

    void expectIdleAfterStop() const
    {
        const WorkbenchSessionState &session = model->live().session();
        const LiveSessionBookkeeping &books = ModelTestAccess::bookkeeping(model->live());
        const LiveSessionLifecycle &lifecycle = model->live().lifecycle();
        EXPECT_FALSE(session.isRecording.get());
        EXPECT_FALSE(session.isFinishingRecording.get());
        EXPECT_FALSE(session.isTranslationPaused.get());
        EXPECT_EQ(lifecycle.stage(), LiveSessionLifecycle::Stage::idle);
        EXPECT_EQ(model->live().clock().elapsedMs.get(), 0);
        EXPECT_FALSE(books.finishingDurationMs);
        EXPECT_FALSE(books.activeRecordingID);
        EXPECT_FALSE(books.activeRecording);
        EXPECT_FALSE(lifecycle.hasStopSettling());
        EXPECT_FALSE(lifecycle.hasStopWrappingUp());
        EXPECT_FALSE(model->live().audio().isRunning());
    }

    StandInBackend backend;
    RunningStop stop;
};

TEST_F(LiveStopTest, AHealthyStopClosesTheSocketSavesUploadsAndReconcilesTheRecordingAndEndsNothingByRequest)
{
    build(s("user-1"));
    QPointer<FakeRealtimeSocket> socket = startSession(s("session-1"), s("user-1"));
    const qint64 capturedMs = model->live().audio().mediaClockMs();
    ASSERT_GT(capturedMs, 0);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

    launchStop();
    // The close handshake is waiting for the service.
    ASSERT_EQ(closeMessages(socket), 1);
    const WorkbenchSessionState &session = model->live().session();
    EXPECT_TRUE(model->live().lifecycle().isStopping());
    EXPECT_TRUE(session.isFinishingRecording.get());
    EXPECT_TRUE(session.isRecording.get());
    EXPECT_EQ(model->live().clock().elapsedMs.get(), capturedMs) << "the time shown during the finish is the captured time";
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->live()).finishingDurationMs, capturedMs);
    EXPECT_TRUE(model->live().lifecycle().hasStopSettling());
    EXPECT_FALSE(model->live().audio().isRunning());
    // A second stop meanwhile returns at once and closes nothing more.
    runCoro(model->live().stopLiveSession(), 2s);
    settle();
    EXPECT_TRUE(session.isRecording.get());
    EXPECT_EQ(closeMessages(socket), 1);
    EXPECT_FALSE(stop.done);

    socket->receiveText(R"({"type":"session.ended","sessionId":"session-1"})");
    finishStop();
    expectIdleAfterStop();
    EXPECT_FALSE(sentEnd(s("session-1"))) << "the close handshake ended the session";
    EXPECT_FALSE(model->account().banner().bannerError.get());

    // Completed, saved and shown first, selected, with its transcript.
    const std::optional<Recording> saved = LocalRecordingStore::load(s("session-1"));
    ASSERT_TRUE(saved);
    EXPECT_GE(saved->durationMs, capturedMs);
    ASSERT_EQ(saved->transcriptSegments.size(), 1);
    EXPECT_EQ(saved->transcriptSegments.front().text, s("Good morning"));
    ASSERT_TRUE(saved->endedAt);
    EXPECT_GE(*saved->endedAt, before);
    ASSERT_FALSE(model->recordings().state().recordings.get().empty());
    EXPECT_EQ(model->recordings().state().recordings.get().front().id, s("session-1"));
    EXPECT_EQ(model->recordings().state().recordings.get().front().transcriptSegments, saved->transcriptSegments);
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("session-1"));
    EXPECT_EQ(model->live().captions().transcriptSegments.get().size(), 1);

    // The audio went through the outbox to the account's cloud: registered under a new
    // operation, the file put to the storage address the service handed out, finalised.
    const QString audioPath = LocalRecordingStore::audioFileURL(s("session-1")).toLocalFile();
    EXPECT_GT(QFileInfo(audioPath).size(), 0);
    QFile audio(audioPath);
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    const std::optional<AudioState::Object> uploaded = cloudAudio(s("session-1"));
    ASSERT_TRUE(uploaded) << "the stopped recording's audio did not reach the cloud";
    EXPECT_FALSE(QUuid::fromString(uploaded->operationId).isNull()) << uploaded->operationId.toStdString();
    EXPECT_EQ(uploaded->objectKey, s("session-1.m4a"));
    EXPECT_EQ(uploaded->contentType, s("audio/mp4"));
    EXPECT_TRUE(uploaded->finalized);
    EXPECT_EQ(uploaded->data, audio.readAll());
    bool putToStorage = false;
    for (const RecordedRequest &request : backend.requests())
        putToStorage |= request.method == "PUT" && request.path() == "/storage/uploads/" + uploaded->uploadToken.toUtf8();
    EXPECT_TRUE(putToStorage);
    EXPECT_TRUE(uploads(s("user-1")).empty()) << "an uploaded recording leaves the outbox";

    // Then its final transcript was reconciled with the service and the recording marked so.
    QStringList reconciled;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        for (const TranscriptState::Segment &segment : state.transcripts.byOwner.value(s("user-1")).value(s("session-1")))
            reconciled.append(segment.text);
    });
    EXPECT_EQ(reconciled, QStringList{s("Good morning")});
    const std::optional<Recording> synced = LocalRecordingStore::load(s("session-1"));
    ASSERT_TRUE(synced && synced->transcriptSyncedAt);
    EXPECT_GE(*synced->transcriptSyncedAt, before);
    EXPECT_EQ(model->recordings().state().recordings.get().front().transcriptSyncedAt, synced->transcriptSyncedAt);
}

TEST_F(LiveStopTest, ASessionStartedAgainstTheServiceEndsWithItsCloseAndUploadsItsRecording)
{
    QString id;
    ASSERT_NO_FATAL_FAILURE(speakIntoASessionOnTheService(id));

    runCoro(model->live().stopLiveSession(), 60s);
    expectIdleAfterStop();
    EXPECT_FALSE(sentEnd(id));
    bool ended = false;
    QStringList messageTypes;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        ended = state.sessions.sessions.value(id).ended;
        for (const QJsonObject &message : state.realtime.sessions.value(id).controlMessages)
            messageTypes.append(message.value(s("type")).toString());
    });
    EXPECT_TRUE(ended) << "the close message ended the session on the server";
    EXPECT_TRUE(messageTypes.contains(s("close")));

    const std::optional<Recording> saved = LocalRecordingStore::load(id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->transcriptSegments.size(), qsizetype(model->live().realtime().transcriptSegments().size()));
    EXPECT_GT(saved->transcriptSegments.size(), 0);
    EXPECT_GT(QFileInfo(LocalRecordingStore::audioFileURL(id).toLocalFile()).size(), 0);
    const std::optional<AudioState::Object> uploaded = cloudAudio(id);
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->objectKey, id + s(".m4a"));
    EXPECT_EQ(uploaded->upload->length, QFileInfo(LocalRecordingStore::audioFileURL(id).toLocalFile()).size());
    EXPECT_TRUE(uploads(s("user-1")).empty());
}

// A lecture recorded on this computer reaches the account's cloud: its audio and transcript
// go up with the stop, its automatic title arrives by polling and changes nothing else in
// its file, and the account's other computer lists it within one cycle without its audio.
TEST_F(LiveStopTest, AStoppedLectureReachesTheAccountsOtherComputersWithItsAutomaticTitle)
{
    backend.onServerThread([](StandInServer &, StandInState &state) { state.recordings.automaticTitleDelay = 0ms; });
    QString id;
    ASSERT_NO_FATAL_FAILURE(speakIntoASessionOnTheService(id, 20ms));
    runCoro(model->live().stopLiveSession(), 60s);

    // The title: asked for after the stop, written into the list and the file alone.
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Recording> file = LocalRecordingStore::load(id);
        return file && file->titleStatus == RecordingTitleStatus::done;
    }));
    const std::optional<Recording> titled = LocalRecordingStore::load(id);
    ASSERT_TRUE(titled);
    EXPECT_TRUE(titled->title && titled->title->startsWith(s("Lecture of "))) << titled->title.value_or(QString()).toStdString();
    EXPECT_EQ(titled->titleSource, RecordingTitleSource::ai);
    EXPECT_TRUE(titled->transcriptSyncedAt) << "reconciled with the stop";
    EXPECT_GT(titled->transcriptSegments.size(), 0);
    EXPECT_EQ(titled->localFileName, id + s(".m4a"));
    EXPECT_EQ(model->recordings().recording(id)->title, titled->title);
    ASSERT_TRUE(cloudAudio(id)) << "the audio went up with the stop";

    // The account's other computer: another data folder, the same account.
    QTemporaryDir otherHome;
    const QByteArray ownHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(otherHome.path()));
    ASSERT_FALSE(LocalRecordingStore::recordingsDirectory().startsWith(QString::fromLocal8Bit(ownHome)));
    {
        UserDefaults otherDefaults(otherHome.filePath(s("Voxtide/Voxtide.json")));
        LocalNoteStore otherNotes(otherHome.filePath(s("notes")));
        WorkbenchModel other(backend.apiBaseURL(), std::nullopt, backend.acceptToken(s("user-1"), jwtFor(s("user-1"))),
                             HTTPSession(), otherNotes, anonymousOwnerID, playback.get(), otherDefaults, platform);
        runCoro(other.recordings().reloadRecordings(true), 30s);
        const Recording *listed = other.recordings().recording(id);
        ASSERT_TRUE(listed) << "the other computer lists the lecture";
        EXPECT_EQ(listed->title, titled->title);
        EXPECT_FALSE(listed->localFileName) << "its audio is in the cloud, not here";
        EXPECT_FALSE(QFileInfo::exists(LocalRecordingStore::audioFileURL(*listed).toLocalFile()));
        EXPECT_TRUE(other.recordings().isCloudRecording(id));
        processPendingEvents();
    }
    qputenv("HOME", ownHome);
}

TEST_F(LiveStopTest, AStopAfterALostConnectionSkipsTheHandshakeAndEndsTheSessionByRequest)
{
    // On the hand-moved clock: no reconnect wait runs out before the stop.
    platform.manualTime = true;
    build(s("user-1"));
    QPointer<FakeRealtimeSocket> socket = startSession(s("session-2"), s("user-1"));
    socket->fail(RealtimeSocketFailure{s("The network connection was lost."), std::nullopt});
    settle();
    ASSERT_TRUE(model->live().realtime().hasLostConnection());

    runCoro(model->live().stopLiveSession(), 20s);
    EXPECT_EQ(closeMessages(socket), 0);
    EXPECT_EQ(platform.sockets.sockets().size(), 1) << "no socket was opened to say goodbye";
    EXPECT_TRUE(sentEnd(s("session-2")));
    expectIdleAfterStop();
    EXPECT_TRUE(cloudAudio(s("session-2")));
    EXPECT_TRUE(uploads(s("user-1")).empty());
    EXPECT_EQ(LocalRecordingStore::load(s("session-2"))->transcriptSegments.size(), 1);
}

TEST_F(LiveStopTest, AnUploadAlreadyQueuedForTheRecordingKeepsItsIdentityTimeAndAttempts)
{
    build(s("user-1"));
    const PendingAudioUpload earlier = runCoro(
        noteStore->enqueueAudioUpload(s("session-3"), s("user-1"), s("old.caf"), s("audio/x-caf"), s("OP-EARLIER")));
    runCoro(noteStore->recordAudioUploadFailure(s("OP-EARLIER"), s("storage refused")));
    QPointer<FakeRealtimeSocket> socket = startSession(s("session-3"), s("user-1"));
    // The service refuses this upload too, so that the row is still there to look at.
    refuseUploadOf(s("session-3"));

    launchStop();
    socket->receiveText(R"({"type":"session.ended"})");
    finishStop();

    const std::vector<PendingAudioUpload> queued = uploads(s("user-1"));
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued.front().operationId, s("OP-EARLIER"));
    EXPECT_EQ(queued.front().queuedAt, earlier.queuedAt);
    EXPECT_EQ(queued.front().attempts, 2) << "the earlier failure and this drain's";
    EXPECT_NE(queued.front().lastError, s("storage refused"));
    EXPECT_EQ(queued.front().fileName, s("session-3.m4a"));
    EXPECT_EQ(queued.front().contentType, s("audio/mp4"));
}

TEST_F(LiveStopTest, ASignedOutStopSavesTheRecordingAndQueuesNothing)
{
    build(std::nullopt);
    ASSERT_FALSE(model->account().currentUserID());
    bool hookRan = false;
    ModelTestAccess::bookkeeping(model->live()).beforeQueueingStoppedUpload = [&hookRan]() -> QCoro::Task<void> {
        hookRan = true;
        co_return;
    };
    for (const QString &owner : {s("local-user"), anonymousOwnerID}) {
        SCOPED_TRACE(owner.toStdString());
        const QString id = s("signed-out-") + QString::number(model->live().lifecycle().starts());
        QPointer<FakeRealtimeSocket> socket = startSession(id, owner);
        launchStop();
        socket->receiveText(R"({"type":"session.ended"})");
        finishStop();
        expectIdleAfterStop();
        ASSERT_TRUE(LocalRecordingStore::load(id));
        EXPECT_EQ(LocalRecordingStore::load(id)->transcriptSegments.size(), 1);
        EXPECT_TRUE(uploads(owner).empty());
        EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), id);
    }
    EXPECT_FALSE(hookRan);
    // Nothing but the glossary catalogue, which the model loads once built.
    for (const RecordedRequest &request : backend.requests())
        EXPECT_EQ(request.path(), "/api/v1/glossaries");
}

TEST_F(LiveStopTest, WaitingForStopsToSettleReturnsWhenIdleAndOnlyOnceTheStoppedRecordingIsQueued)
{
    build(s("user-1"));
    // Nothing records, nothing settles.
    runCoro(model->live().waitForStopsToSettle(), 2s);
    // A stop without a recording only resets the flags.
    runCoro(model->live().stopLiveSession(), 5s);
    expectIdleAfterStop();
    // Nothing sent but the glossary catalogue, which the model loads once built and which
    // may reach the stand-in at any time until now.
    for (const RecordedRequest &request : backend.requests())
        EXPECT_EQ(request.path(), "/api/v1/glossaries") << request.method.toStdString();

    // The hook holds the stop just before its upload is queued.
    RealtimeWaiter release;
    bool hookReached = false;
    ModelTestAccess::bookkeeping(model->live()).beforeQueueingStoppedUpload = [release, &hookReached]() -> QCoro::Task<void> {
        hookReached = true;
        co_await release;
    };
    QPointer<FakeRealtimeSocket> socket = startSession(s("session-4"), s("user-1"));
    // Once queued, the row stays: the service refuses the upload.
    refuseUploadOf(s("session-4"));
    bool settled = false;
    QCoro::Task<void> waiting = waitForSettlement(*model, settled);
    launchStop();
    socket->receiveText(R"({"type":"session.ended"})");
    ASSERT_TRUE(spinUntil([&] { return hookReached; }));
    settle();
    // Recording is over and the recording saved, but its upload is not queued yet.
    EXPECT_FALSE(model->live().session().isRecording.get());
    EXPECT_TRUE(model->live().lifecycle().hasStopSettling());
    EXPECT_FALSE(settled);
    EXPECT_TRUE(uploads(s("user-1")).empty());

    release.finish();
    ASSERT_TRUE(spinUntil([&] { return settled; }));
    EXPECT_EQ(uploads(s("user-1")).size(), 1u);
    finishStop();
    // Settled is not finished: the stop goes on to upload and reconcile the recording.
    ASSERT_TRUE(spinUntil([this] { return !model->live().lifecycle().hasStopWrappingUp(); }));
    expectIdleAfterStop();
}

// An account switch while recording must not move the audio to the account shown at the
// stop: it stays with the account it was recorded for.
TEST_F(LiveStopTest, TheUploadIsQueuedForTheOwnerTheRecordingStartedWith)
{
    const struct
    {
        const char *name;
        std::optional<QString> nextOwner; // none: signed out during the session
    } cases[] = {{"switched account", s("user-2")}, {"signed out", std::nullopt}};

    for (const auto &switchTo : cases) {
        SCOPED_TRACE(switchTo.name);
        build(s("user-1"));
        const QString id = s("switch-") + QString::fromUtf8(switchTo.name).replace(u' ', u'-');
        QPointer<FakeRealtimeSocket> socket = startSession(id, s("user-1"));
        std::optional<QString> token;
        if (switchTo.nextOwner)
            token = backend.acceptToken(*switchTo.nextOwner, jwtFor(*switchTo.nextOwner));
        runCoro(model->account().applyAccessToken(token));
        ASSERT_EQ(model->account().currentUserID(), switchTo.nextOwner);

        launchStop();
        socket->receiveText(R"({"type":"session.ended"})");
        finishStop();

        const std::vector<PendingAudioUpload> queued = uploads(s("user-1"));
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued.front().recordingId, id);
        EXPECT_TRUE(uploads(s("user-2")).empty());
        EXPECT_TRUE(uploads(anonymousOwnerID).empty());
        EXPECT_EQ(LocalRecordingStore::load(id)->ownerId, s("user-1"));
        // Nor does the other workspace list, select or show the first account's recording.
        EXPECT_EQ(model->recordings().recording(id), nullptr);
        EXPECT_NE(model->recordings().state().selectedRecordingID.get(), id);
        EXPECT_EQ(model->live().captions().transcriptSegments.get().size(), 0);
        runCoro(noteStore->deleteAudioUploads(id, s("user-1")));
        model->live().audio().stop();
        model.reset();
        settle();
    }
}

// A recording file that could not be written is neither called saved nor queued; the
// transcript is kept.
TEST_F(LiveStopTest, ARecordingWhoseAudioFailedKeepsItsTranscriptAndIsNotQueued)
{
    build(s("user-1"));
    // A folder where the audio file should go: the writer cannot create it, yet something
    // exists at the audio file's path.
    const QString audioPath = LocalRecordingStore::audioFileURL(s("session-5")).toLocalFile();
    ASSERT_TRUE(QDir().mkpath(audioPath));
    QPointer<FakeRealtimeSocket> socket = startSession(s("session-5"), s("user-1"));

    launchStop();
    socket->receiveText(R"({"type":"session.ended"})");
    finishStop();
    expectIdleAfterStop();

    EXPECT_EQ(model->account().banner().bannerError.get(), audioFailedText);
    EXPECT_TRUE(uploads(s("user-1")).empty());
    const std::optional<Recording> saved = LocalRecordingStore::load(s("session-5"));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->transcriptSegments.size(), 1);
    EXPECT_TRUE(saved->endedAt);
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("session-5"));
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).failedAudioRecordingID);

    // The next recording's audio is its own: it is queued as usual.
    ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
    QPointer<FakeRealtimeSocket> next = startSession(s("session-6"), s("user-1"));
    launchStop();
    next->receiveText(R"({"type":"session.ended"})");
    finishStop();
    EXPECT_FALSE(model->account().banner().bannerError.get());
    EXPECT_TRUE(cloudAudio(s("session-6")));
    EXPECT_FALSE(cloudAudio(s("session-5")));
    EXPECT_TRUE(uploads(s("user-1")).empty());
}

// The disk filled up during a session: every write of audio and transcript failed, the
// captions went on without a word, and the stop called the transcript saved.
TEST_F(LiveStopTest, AFailedWriteShowsInTheBannerWhileRecordingAndTheStopSaysWhatWasNotSaved)
{
    struct Case
    {
        const char *name;
        bool audioFails;
        bool transcriptFails;
        QString atStop;
    };
    const QString notAFile = systemText(EISDIR);
    const Case cases[] = {
        {"audio", true, false, audioFailedText},
        {"transcript", false, true, transcriptFailedText.arg(notAFile)},
        {"both", true, true, bothFailedText.arg(notAFile)},
    };
    build(s("user-1"));
    ModelTestAccess::timings(*model).liveTranscriptSaveInterval = 0ms;
    const auto bannerIs = [this](const QString &text) {
        const bool shown = spinUntil([&] { return model->account().banner().bannerError.get() == text; });
        if (!shown)
            ADD_FAILURE() << "banner: " << model->account().banner().bannerError.get().value_or(s("none")).toStdString();
    };
    int sessionNumber = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = s("session-%1").arg(sessionNumber++);
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        if (c.audioFails)
            blockWithFolder(LocalRecordingStore::audioFileURL(id).toLocalFile());
        QPointer<FakeRealtimeSocket> socket = startSession(id, s("user-1"));
        // The writer finds a folder where its file goes.
        if (c.audioFails)
            bannerIs(audioWriteFailingText.arg(systemText(EEXIST)));
        if (c.transcriptFails) {
            ASSERT_TRUE(spinUntil([&] {
                const std::optional<Recording> saved = LocalRecordingStore::load(id);
                return saved && saved->transcriptSegments.size() == 1;
            }));
            blockWithFolder(LocalRecordingStore::metadataURL(id).toLocalFile());
            socket->receiveText(R"({"type":"source.transcript.final","segmentId":"s2","text":"Today: enzymes",)"
                                R"("startMs":1000,"endMs":1900})");
            bannerIs(transcriptSaveFailingText.arg(notAFile));
        }
        EXPECT_TRUE(model->live().session().isRecording.get()) << "the captions go on";

        launchStop();
        socket->receiveText(R"({"type":"session.ended"})");
        finishStop();
        expectIdleAfterStop();
        EXPECT_EQ(model->account().banner().bannerError.get(), c.atStop);
        EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).failedTranscriptRecordingID);
        if (c.audioFails) {
            EXPECT_TRUE(uploads(s("user-1")).empty()) << "a broken audio file is not uploaded";
        }
        runCoro(noteStore->deleteAudioUploads(id, s("user-1")));
    }
}

// Captions that together pass what a metadata file may hold: every save refuses rather than
// write a file the store would not read back, the copy saved before stays and lists, and the
// banner and the stop say that the transcript was not saved.
TEST_F(LiveStopTest, ATranscriptTooLargeToSaveKeepsTheCopyThatFitsAndTheStopSaysSo)
{
    build(s("user-1"));
    ModelTestAccess::timings(*model).liveTranscriptSaveInterval = 0ms;
    const QString id = s("session-large");
    QPointer<FakeRealtimeSocket> socket = startSession(id, s("user-1"));
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Recording> saved = LocalRecordingStore::load(id);
        return saved && saved->transcriptSegments.size() == 1;
    }));
    // The longest captions the service may send, in a script of three bytes a character.
    const QString caption(RealtimeEvent::maximumTextLength, QChar(0x4E2D));
    const qint64 captions = LocalRecordingStore::maximumMetadataBytes / caption.toUtf8().size() + 16;
    for (qint64 i = 0; i < captions; ++i) {
        const QJsonObject message{{s("type"), s("source.transcript.final")},
                                  {s("segmentId"), s("long-%1").arg(i)},
                                  {s("text"), caption},
                                  {s("startMs"), 1000 + i * 1000},
                                  {s("endMs"), 1900 + i * 1000}};
        socket->receiveText(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    ASSERT_EQ(model->live().realtime().transcriptSegments().size(), std::size_t(captions + 1));
    const QString tooLarge = systemText(EFBIG);
    const auto banner = [this] { return model->account().banner().bannerError.get(); };
    EXPECT_TRUE(spinUntil([&] { return banner() == transcriptSaveFailingText.arg(tooLarge); }))
        << banner().value_or(s("none")).toStdString();

    launchStop();
    socket->receiveText(R"({"type":"session.ended"})");
    finishStop();
    expectIdleAfterStop();
    EXPECT_EQ(banner(), transcriptFailedText.arg(tooLarge));
    const std::optional<Recording> kept = LocalRecordingStore::load(id);
    ASSERT_TRUE(kept) << "the recording's file is gone or unreadable";
    EXPECT_EQ(kept->transcriptSegments.size(), 1);
    const std::vector<Recording> listing = LocalRecordingStore::loadAll();
    EXPECT_TRUE(std::ranges::any_of(listing, [&](const Recording &r) { return r.id == id; }))
        << "the recording left the list";
}

} // namespace
