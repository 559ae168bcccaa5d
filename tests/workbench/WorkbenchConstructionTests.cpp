// Building the model: on fakes, and on the real services (the note store in a temporary
// folder, the stand-in back end, the sound server, the websocket and the system's
// observers), and tearing it down again without leaving threads behind.

#include "WorkbenchModelTestSupport.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/PrivatePulseAudio.h"
#include "auth/AuthManagerTestSupport.h"
#include "notestore/NoteSyncCoordinator.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/LocalRecordingStore.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "workspace/ModelTestAccess.h"
#include "workspace/NetworkReachability.h"
#include "workspace/SystemWorkbenchPlatform.h"

#include <QDir>
#include <QJsonObject>
#include <QPointer>

using namespace WorkbenchTest;
using namespace std::chrono_literals;

namespace {

// The threads of this process, Qt's and everyone else's.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Their names, for the message of a failure.
std::string threadNames()
{
    std::string names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names += comm.readAll().trimmed().toStdString() + ' ';
    }
    return names;
}

using ConstructionTest = ModelTest;

TEST_F(ConstructionTest, TheModelUsesAGivenPlayerOrMakesItsOwn)
{
    WorkbenchModel &given = makeModel();
    EXPECT_EQ(&given.playback(), playback.get());
    model.reset();

    WorkbenchModel own(QUrl(s("http://127.0.0.1:9/api")), std::nullopt, std::nullopt, HTTPSession(), *noteStore,
                       anonymousOwnerID, nullptr, *defaults, platform);
    EXPECT_NE(&own.playback(), playback.get());
    EXPECT_FALSE(own.playback().recordingID());
}

TEST_F(ConstructionTest, WithoutCredentialsTheWorkspaceIsNotYetAnonymous)
{
    WorkbenchModel &m = makeModel();
    EXPECT_FALSE(m.account().apiClient().hasCredentials());
    EXPECT_FALSE(m.account().hasAPICredentials());
    EXPECT_FALSE(m.account().isAnonymousWorkspace()) << "until the first access token is applied";
    EXPECT_FALSE(m.account().currentUserID());
    EXPECT_EQ(m.account().anonymousOwnerId(), anonymousOwnerID);
    EXPECT_EQ(runCoro(m.notes().noteSync().syncScope()), s("guest"));
}

TEST_F(ConstructionTest, TheStoredMicrophoneChoiceIsFollowedWithoutCountingAsAPick)
{
    platform.directory.setSnapshot(deskAndLapel());
    defaults->set(PreferenceKey::selectedMicrophoneID, s("lapel"));

    WorkbenchModel &m = makeModel();
    EXPECT_EQ(m.live().capture().selectedMicrophoneID.get(), s("lapel"));
    EXPECT_EQ(m.live().audio().preferredMicrophoneID(), s("lapel"));
    EXPECT_FALSE(m.live().capture().hasMicrophoneOverride()) << "even though it is not the system default";
    EXPECT_EQ(m.live().capture().microphoneName.get(), s("Lapel"));
    EXPECT_EQ(m.live().capture().microphones.get().size(), 2);
    EXPECT_EQ(m.live().capture().defaultMicrophoneName.get(), s("Desk"));
}

TEST_F(ConstructionTest, ConstructionStartsTheObserversAndMirrorsWhatTheServicesHold)
{
    defaults->set(PreferenceKey::defaultInputKind, s("system"));
    WorkbenchModel &m = makeModel(s("user-9"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-9")}}));

    ASSERT_TRUE(platform.network);
    EXPECT_TRUE(platform.network->isStarted());
    EXPECT_EQ(m.account().networkMonitor(), platform.network.data());
    ASSERT_TRUE(platform.sleepWake);
    EXPECT_TRUE(platform.sleepWake->isStarted());
    EXPECT_FALSE(m.account().lastNetworkAvailable()) << "unknown until the first report";

    // The restore ran last: the preference's input kind is in place.
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::system);
    EXPECT_FALSE(m.live().capture().hasInputKindOverride());
    EXPECT_EQ(m.account().currentUserID(), s("user-9"));
    EXPECT_EQ(runCoro(m.notes().noteSync().syncScope()), s("user:user-9"));

    EXPECT_EQ(m.live().captions().sourceText.get(), QString());
    EXPECT_TRUE(m.live().captions().translations.get().empty());
    EXPECT_FALSE(m.recordings().state().isPlayingRecording.get());
}

TEST_F(ConstructionTest, TearDownLeavesNoWorkBehind)
{
    WorkbenchModel &m = makeModel();
    QPointer<AudioCaptureCoordinator> audio = &m.live().audio();
    QPointer<RealtimeSessionController> realtime = &m.live().realtime();
    QPointer<NetworkReachability> network = m.account().networkMonitor();

    // Sleeping work at the moment the model goes: a notice clearing and a transcript save.
    ModelTestAccess::session(m.live()).isRecording.set(true);
    m.live().announceMicrophoneFallback(s("Desk"), s("Lapel"), true);
    Recording recording;
    recording.id = s("r1");
    recording.createdAt = QDateTime::currentDateTimeUtc();
    ModelTestAccess::bookkeeping(m.live()).activeRecordingID = recording.id;
    ModelTestAccess::bookkeeping(m.live()).activeRecording = recording;
    m.live().updateActiveRecordingTranscript(
        {TranscriptSegment{s("s1"), LanguageCode::english, s("Hello"), 0, 500, true, {}}});
    ASSERT_TRUE(ModelTestAccess::bookkeeping(m.live()).liveTranscriptSaveTask.isValid());

    model.reset();
    EXPECT_FALSE(audio);
    EXPECT_FALSE(realtime);
    EXPECT_FALSE(network);
    spinFor(50ms); // bounded: proves that the gone model's save never lands
    EXPECT_FALSE(QFile::exists(LocalRecordingStore::metadataURL(s("r1")).toLocalFile()))
        << "work of a model that is gone does nothing";
}

// The model on the real services: the stand-in back end for the API and note sync, the
// note database in a temporary folder, the sound server (a private one when it is
// installed), the real websocket, Qt's network information and logind's sleep signal.
class RealServicesTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        if (PrivatePulseAudio::isAvailable()) {
            const auto failure = pulse.start();
            ASSERT_FALSE(failure) << failure->toStdString();
        }
        token = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
    }

    void TearDown() override
    {
        ModelTest::TearDown();
        pulse.stop();
    }

    [[nodiscard]] SystemWorkbenchPlatform::Options options() const
    {
        // Without a sound server of its own the platform tries an address nobody serves.
        return {PrivatePulseAudio::isAvailable() ? pulse.serverAddress() : s("unix:/nonexistent/pulse"),
                QByteArray(":none"), {}};
    }

    std::unique_ptr<WorkbenchModel> build(SystemWorkbenchPlatform &system)
    {
        return std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, token, HTTPSession(), *noteStore,
                                                anonymousOwnerID, nullptr, *defaults, system);
    }

    StandInBackend backend;
    PrivatePulseAudio pulse;
    QString token;
};

TEST_F(RealServicesTest, TheModelWorksOnTheRealServicesAndLeavesNoThreadBehind)
{
    const auto exercise = [this](WorkbenchModel &m) {
        EXPECT_TRUE(m.account().hasAPICredentials());
        EXPECT_EQ(m.account().currentUserID(), s("user-1"));
        EXPECT_TRUE(runCoro(m.account().apiClient().listRecordings()).empty());
        const NoteSyncResult synced = runCoro(m.notes().noteSync().sync());
        EXPECT_EQ(synced.pushed, 0);
        EXPECT_EQ(m.live().capture().sourceLanguage.get(), LanguageCode::english);
        // The sound server is connected on first use, as the audio-source menu does.
        runCoro(m.live().audio().listDevices(), 10s);
        EXPECT_TRUE(m.live().audio().hasListedDevices());
    };
    // Qt starts a few threads of its own once and keeps them for the process (the D-Bus
    // connection manager, the network information backend, the shared network manager of
    // the main thread); a first model pays for them.
    {
        SystemWorkbenchPlatform system(options());
        auto warmUp = build(system);
        exercise(*warmUp);
    }
    // Its own threads end as it goes; what it queued runs before the count.
    processPendingEvents();
    const int before = threadCount();
    const std::string namesBefore = threadNames();

    {
        SystemWorkbenchPlatform system(options());
        std::unique_ptr<WorkbenchModel> m = build(system);
        EXPECT_GT(threadCount(), before) << "the services run threads of their own";
        exercise(*m);

        if (PrivatePulseAudio::isAvailable()) {
            ASSERT_GE(pulse.loadModule(s("module-null-source"), {s("source_name=podium"), s("description=Podium")}), 0);
            EXPECT_TRUE(waitUntil([&] { return m->live().capture().microphones.get().size() == 1; }));
            EXPECT_EQ(m->live().capture().microphoneName.get(), s("Podium"));
        }
        m.reset();
    }

    EXPECT_TRUE(waitUntil([&] { return threadCount() <= before; }, 10s))
        << threadCount() << " threads after the model went (" << threadNames() << "), " << before
        << " before it (" << namesBefore << ")";
}

} // namespace
