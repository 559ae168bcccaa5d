// A live translation from the sign-in to the stopped recording, on the real services: a
// private sound server with speech playing into its output, the stand-in back end over
// real HTTP and websockets, the application session around the model. Time is the
// computer's own: the reconnect waits are real seconds.

#include "app/AppSession.h"

#include "audio/CaptureTestSupport.h"
#include "audio/PrivatePulseAudio.h"
#include "audio/RecordingFileProbe.h"
#include "auth/AuthTransport.h"
#include "auth/DefaultAuthDependencies.h"
#include "auth/EmailAuthClient.h"
#include "auth/FakeAuthClock.h"
#include "auth/HostedAuthManager.h"
#include "auth/InMemorySecretStore.h"
#include "auth/KeychainTokenStore.h"
#include "notestore/LocalNoteStore.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "recordings/RecordingStoreTestSupport.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "standin/RealtimeState.h"
#include "standin/SignInState.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/SystemWorkbenchPlatform.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString address = s("ada@example.test");
const QString password = s("Correct-horse-9");

// The whole application below its windows, on this computer's services: the sound server
// is a private one, the back end the stand-in, and everything the application stores lives
// in the test's own home.
class LiveTranslationEndToEnd : public RecordingStoreTest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!PrivatePulseAudio::isAvailable())
            GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        if (QStandardPaths::findExecutable(s("espeak-ng")).isEmpty())
            GTEST_SKIP() << "espeak-ng is not installed (scripts/setup installs it)";
        const std::optional<QString> failure = pulse.start();
        ASSERT_FALSE(failure) << failure->toStdString();

        defaults = std::make_unique<UserDefaults>(home() + s("/Voxtide/Voxtide.json"));
        noteStore = std::make_unique<LocalNoteStore>(home() + s("/notes"));
        playback = std::make_unique<PlaybackController>(
            [](const QUrl &) { return std::make_shared<FakeAudioPlayer>(60); });
        // No display: the whole system's sound is the default output's monitor.
        platform = std::make_unique<SystemWorkbenchPlatform>(
            SystemWorkbenchPlatform::Options{pulse.serverAddress(), QByteArray(":none"), {}});
        backend.onServerThread([](StandInServer &, StandInState &state) {
            state.signIn.seedEmailAccount(address, password);
        });
    }

    void TearDown() override
    {
        for (const std::unique_ptr<QProcess> &player : players) {
            player->kill();
            player->waitForFinished(2000);
        }
        session.reset();
        // Lets work the session and the model queued run out before the stores go.
        processPendingEvents();
        platform.reset();
        playback.reset();
        noteStore.reset();
        defaults.reset();
        pulse.stop();
        StoreTest::TearDown();
    }

    // The session as the application builds it, with the sign-in manager on the app's own
    // services (its session kept in an in-memory secret store) and addressed to the stand-in.
    AppSession &build()
    {
        auto model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, std::nullopt,
                                                      HTTPSession(), *noteStore, anonymousOwnerID, playback.get(),
                                                      *defaults, *platform);
        using P = HostedAuthProvider;
        auto auth = std::make_unique<HostedAuthManager>(
            HostedAuthManager::Configuration{backend.origin(), s("5tandin0c1ient0identif1er0"),
                                              QUrl(s("voxtide://oauth/callback")), s("voxtide"),
                                              backend.apiBaseURL(), {P::email, P::apple, P::microsoft, P::google}},
            makeDefaultAuthDependencies(KeychainTokenStore(secrets), {}), clock);
        session = std::make_unique<AppSession>(std::move(model), std::move(auth),
                                               std::make_unique<AppPreferences>(*defaults));
        return *session;
    }

    // The e-mail account's subject, which the back end's tokens for it name.
    [[nodiscard]] QString accountSubject() const
    {
        QString subject;
        backend.onServerThread([&subject](StandInServer &, StandInState &state) {
            subject = state.signIn.emailAccounts.value(SignInState::emailKey(address)).subject;
        });
        return subject;
    }

    // What the realtime endpoint has seen of the session so far.
    [[nodiscard]] RealtimeSessionRecord realtimeRecord(const QString &sessionID) const
    {
        RealtimeSessionRecord record;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            record = state.realtime.sessions.value(sessionID);
        });
        return record;
    }

    void dropConnectionAfterFrames(const QString &sessionID, int frames) const
    {
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            state.realtime.dropAfterFrames.insert(sessionID, frames);
        });
    }

    [[nodiscard]] qsizetype requestCount(const QByteArray &method, const QByteArray &path) const
    {
        qsizetype count = 0;
        for (const RecordedRequest &request : backend.requests())
            count += request.method == method && request.path() == path ? 1 : 0;
        return count;
    }

    const QString anonymousOwnerID = s("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001");
    PrivatePulseAudio pulse;
    StandInBackend backend;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    FakeAuthClock clock{QDateTime::currentDateTimeUtc()};
    std::unique_ptr<SystemWorkbenchPlatform> platform;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalNoteStore> noteStore;
    std::unique_ptr<PlaybackController> playback;
    std::vector<std::unique_ptr<QProcess>> players;
    std::unique_ptr<AppSession> session;
};

bool hasMessage(const RealtimeSessionRecord &record, const char *type)
{
    return std::ranges::any_of(record.controlMessages, [type](const QJsonObject &message) {
        return message.value(u"type").toString() == QLatin1StringView(type);
    });
}

TEST_F(LiveTranslationEndToEnd, SpeechIsTranslatedThroughPausesAndLostConnectionsAndTheRecordingIsKept)
{
    AppSession &app = build();
    WorkbenchModel &model = app.model();
    runCoro(app.bootstrap());
    ASSERT_TRUE(model.account().isAnonymousWorkspace());

    // Signed in with e-mail through the sign-in manager; the session hands the token on.
    const QByteArray answer =
        runCoro(EmailAuthClient(backend.apiBaseURL(), defaultAuthTransport()).signIn(address, password));
    app.auth().adoptEmailSession(answer);
    ASSERT_TRUE(app.auth().accessToken());
    const QString subject = accountSubject();
    ASSERT_TRUE(waitUntil(
        [&] { return model.account().apiClient().accessToken == app.auth().accessToken() && model.account().currentUserID() == subject; },
        10s));
    EXPECT_FALSE(model.account().isAnonymousWorkspace());

    // The lecture plays into the sound server's output, and the session hears the system.
    const QString speech =
        pulse.makeSpeech(s("Cells divide, and proteins fold into the shapes that decide their work."), 60);
    ASSERT_FALSE(speech.isEmpty()) << "espeak-ng or sox failed";
    players.push_back(pulse.play(speech, s("lecture")));
    ASSERT_TRUE(players.back()->waitForStarted(5000));
    model.live().setDefaultInputKind(AudioInputKind::system);

    ASSERT_EQ(app.startDecision(), StartDecision::start());
    runCoro(app.start(), 40s);
    ASSERT_TRUE(model.live().session().isRecording.get())
        << model.account().banner().bannerError.get().value_or(QString()).toStdString();
    ASSERT_EQ(model.live().capture().inputKind.get(), AudioInputKind::system);
    ASSERT_TRUE(model.live().activeRecordingID());
    const QString sessionID = *model.live().activeRecordingID();
    const QByteArray sessionPath = "/api/v1/sessions/" + sessionID.toUtf8();

    // Captions: lines of the lecture with their translations into the selected output.
    const auto translatedRows = [&] {
        return std::ranges::count_if(model.live().liveCaptionRows().rows(), [](const CaptionTimelinePair &pair) {
            return pair.source && pair.translation && pair.source->isFinal && pair.translation->isFinal;
        });
    };
    ASSERT_TRUE(waitUntil([&] { return translatedRows() >= 2; }, 30s))
        << model.live().liveCaptionRows().rows().size() << " rows, " << realtimeRecord(sessionID).frames << " frames sent";
    const std::optional<LanguageCode> output = model.live().capture().selectedOutput.get();
    ASSERT_TRUE(output);
    for (const CaptionTimelinePair &pair : model.live().liveCaptionRows().rows()) {
        if (!pair.translation)
            continue;
        EXPECT_EQ(pair.translation->language, *output);
        ASSERT_TRUE(pair.source);
        EXPECT_EQ(pair.translation->text, u'[' + rawValue(*output) + s("] ") + pair.source->text);
    }

    // Pause and resume: the service hears of both.
    model.live().togglePause();
    EXPECT_TRUE(model.live().session().isTranslationPaused.get());
    ASSERT_TRUE(waitUntil([&] { return realtimeRecord(sessionID).paused; }, 10s));
    model.live().togglePause();
    EXPECT_FALSE(model.live().session().isTranslationPaused.get());
    ASSERT_TRUE(waitUntil([&] { return !realtimeRecord(sessionID).paused; }, 10s));
    {
        QStringList types;
        for (const QJsonObject &message : realtimeRecord(sessionID).controlMessages)
            types << message.value(u"type").toString();
        types.removeAll(s("select_target"));
        EXPECT_EQ(types, (QStringList{s("pause"), s("resume")}));
    }

    // The service drops the connection three times; each time the session resumes and
    // replays what was captured meanwhile. The first and the last drop come while audio
    // flows live; the second is armed while the first loss lasts, so that it comes in the
    // middle of the replay on the next connection.
    QStringList rowsBeforeDrops;
    for (const CaptionTimelinePair &pair : model.live().liveCaptionRows().rows())
        rowsBeforeDrops << pair.id;
    const auto rowsBefore = translatedRows();
    const auto dropped = [&](size_t connection) {
        const RealtimeSessionRecord record = realtimeRecord(sessionID);
        return record.connections.size() > connection && record.connections[connection].droppedByTest;
    };
    const auto resumedAndCaughtUp = [&](size_t connections) {
        const RealtimeSessionRecord record = realtimeRecord(sessionID);
        return record.connections.size() == connections && record.connections.back().frames > 0
               && !model.live().session().isReconnecting.get() && !model.live().realtime().isReplaying()
               && model.live().realtime().catchUp().empty();
    };
    dropConnectionAfterFrames(sessionID, 8);
    ASSERT_TRUE(waitUntil([&] { return dropped(0); }, 20s));
    dropConnectionAfterFrames(sessionID, 3);
    ASSERT_TRUE(waitUntil([&] { return dropped(1); }, 20s)) << "no drop during the first replay";
    ASSERT_TRUE(waitUntil([&] { return resumedAndCaughtUp(3); }, 20s)) << "not resumed after the second drop";
    dropConnectionAfterFrames(sessionID, 8);
    ASSERT_TRUE(waitUntil([&] { return dropped(2); }, 20s));
    ASSERT_TRUE(waitUntil([&] { return resumedAndCaughtUp(4); }, 20s)) << "not resumed after the third drop";
    EXPECT_TRUE(model.live().session().isRecording.get());
    EXPECT_EQ(requestCount("POST", sessionPath + "/resume"), 3);
    // The captions went on where they were: the earlier rows stay, new ones follow.
    EXPECT_TRUE(waitUntil([&] { return translatedRows() > rowsBefore; }, 20s));
    QStringList rowsAfterDrops;
    for (const CaptionTimelinePair &pair : model.live().liveCaptionRows().rows())
        rowsAfterDrops << pair.id;
    for (const QString &id : rowsBeforeDrops)
        EXPECT_TRUE(rowsAfterDrops.contains(id)) << "row " << id.toStdString() << " went missing";

    runCoro(model.live().stopLiveSession(), 60s);
    EXPECT_FALSE(model.live().session().isRecording.get());
    EXPECT_FALSE(model.live().activeRecordingID());
    EXPECT_EQ(model.account().banner().bannerError.get(), std::nullopt);

    // The service got every captured sample once, in order: four connections, the first
    // three dropped, and one unbroken run of frames from the first one on.
    const RealtimeSessionRecord record = realtimeRecord(sessionID);
    ASSERT_EQ(record.connections.size(), 4u);
    for (size_t i = 0; i < record.connections.size(); ++i)
        EXPECT_EQ(record.connections[i].droppedByTest, i < 3) << "connection " << i;
    EXPECT_EQ(record.sessionSequenceBreaks, 0);
    EXPECT_TRUE(record.problems.isEmpty()) << record.problems.join(u'\n').toStdString();
    ASSERT_FALSE(record.sequences.empty());
    EXPECT_EQ(record.sequences.front(), 0u) << "the capture's first frame";
    for (size_t i = 0; i < record.sequences.size(); ++i) {
        if (record.sequences[i] != quint32(i)) {
            ADD_FAILURE() << "frame " << i << " arrived as sequence " << record.sequences[i];
            break;
        }
    }
    EXPECT_EQ(qint64(record.sequences.size()), record.frames);

    // Stopped on a healthy socket: the close message ended the session, no DELETE did.
    EXPECT_TRUE(hasMessage(record, "close"));
    EXPECT_EQ(requestCount("DELETE", sessionPath), 0);

    // The recording: saved with its transcript, its audio file AAC at 24 kHz, mono, as long
    // as the audio the service was sent, and its upload queued once for its owner.
    const std::optional<Recording> saved = LocalRecordingStore::load(sessionID);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->ownerId, subject);
    EXPECT_TRUE(saved->endedAt);
    ASSERT_FALSE(saved->transcriptSegments.isEmpty());
    const std::vector<TranscriptSegment> &live = model.live().realtime().transcriptSegments();
    EXPECT_EQ(std::vector<TranscriptSegment>(saved->transcriptSegments.cbegin(), saved->transcriptSegments.cend()),
              live);
    // The media clock counts whole milliseconds: within 2 ms of the samples' own time.
    EXPECT_NEAR(double(record.samples) / 24.0, double(saved->durationMs), 2.0)
        << record.samples << " samples sent, a recording of " << saved->durationMs << " ms";

    const QString audioPath = LocalRecordingStore::audioFileURL(*saved).toLocalFile();
    QString why;
    const std::optional<RecordingFileProbe> probe = RecordingFileProbe::probe(audioPath, &why);
    ASSERT_TRUE(probe) << why.toStdString();
    EXPECT_EQ(probe->codecName, s("aac"));
    EXPECT_EQ(probe->sampleRate, 24000);
    EXPECT_EQ(probe->channels, 1);
    EXPECT_NEAR(probe->durationSeconds, double(saved->durationMs) / 1000.0, 0.2);

    // Its audio went through the outbox, once, to its owner's cloud.
    std::optional<AudioState::Object> uploaded;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        if (const AudioState::Object *object = state.audio.exportable(subject, sessionID))
            uploaded = *object;
    });
    ASSERT_TRUE(uploaded) << "the recording's audio did not reach its owner's cloud";
    EXPECT_EQ(uploaded->objectKey, saved->localFileName);
    EXPECT_EQ(uploaded->contentType, s("audio/mp4"));
    ASSERT_TRUE(uploaded->upload);
    EXPECT_EQ(uploaded->upload->length, QFileInfo(audioPath).size());
    EXPECT_EQ(requestCount("POST", "/api/v1/recordings/" + sessionID.toUtf8() + "/audio-objects"), 1);
    EXPECT_TRUE(runCoro(noteStore->audioUploads(subject, 500)).empty());
    EXPECT_TRUE(runCoro(noteStore->audioUploads(anonymousOwnerID, 500)).empty());
}

} // namespace
