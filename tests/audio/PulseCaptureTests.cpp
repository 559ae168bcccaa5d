// The sound server path for real: a private PulseAudio with a null output, speech
// played into it, and capture through the same objects the application uses.

#include "CaptureTestSupport.h"
#include "PrivatePulseAudio.h"
#include "RecordingFileProbe.h"
#include "support/RunCoro.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/MicrophoneDevices.h"
#include "audio/PulseCaptureBackend.h"
#include "audio/PulseContext.h"
#include "audio/PulseDeviceDirectory.h"
#include "audio/RecordingWriter.h"
#include "audio/ScreenCaptureSystemAudioSource.h"
#include "audio/X11WindowSystem.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

int peak(const NormalizedAudioFrame &frame)
{
    const auto *samples = reinterpret_cast<const qint16 *>(frame.pcm16le24KhzMono.constData());
    int loudest = 0;
    for (qint64 i = 0; i < frame.sampleCount(); ++i)
        loudest = std::max(loudest, std::abs(int(samples[i])));
    return loudest;
}

int loudestFrame(const std::vector<NormalizedAudioFrame> &frames)
{
    int loudest = 0;
    for (const auto &frame : frames)
        loudest = std::max(loudest, peak(frame));
    return loudest;
}

// Speech peaks well above this; digital silence stays at 0.
constexpr int audible = 1000;

class PulseCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivatePulseAudio::isAvailable())
            GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        const auto failure = server.start();
        ASSERT_FALSE(failure) << failure->toStdString();
        context = std::make_unique<PulseContext>(server.serverAddress());
        ASSERT_TRUE(runCoro(context->waitUntilReady(5s), 10s)) << "no connection to the private server";
        directory = std::make_unique<PulseDeviceDirectory>(*context);
        backend = std::make_unique<PulseCaptureBackend>(*context);
        // No display here: one display stands for the whole system.
        windows = std::make_unique<X11WindowSystem>(QByteArray(":none"));
        coordinator = std::make_unique<AudioCaptureCoordinator>(*directory, *backend, *windows);
        coordinator->setOnFrame(frames.callback());
        coordinator->setOnCaptureError([this](std::exception_ptr e) { errors.push_back(e); });
        coordinator->setOnMicrophoneMoved([this](const MicrophoneDevice &from, const MicrophoneDevice &to, bool notify) {
            moves.push_back({from.id, to.id, notify});
        });
        runCoro(directory->refresh(), 5s);
    }

    void TearDown() override
    {
        if (coordinator)
            coordinator->stop();
        for (auto &player : players) {
            player->kill();
            player->waitForFinished(2000);
        }
        coordinator.reset();
        directory.reset();
        backend.reset();
        spinFor(50ms); // lets streams released with deleteLater go before their context
        context.reset();
        server.stop();
    }

    void play(const QString &file, const QString &application)
    {
        ASSERT_FALSE(file.isEmpty()) << "espeak-ng or sox failed";
        players.push_back(server.play(file, application));
        ASSERT_TRUE(players.back()->waitForStarted(5000));
    }

    bool waitForApplications(int count)
    {
        return waitUntil(
            [&] {
                (void)runCoro(directory->refresh(), 5s);
                return directory->snapshot().sinkInputs.size() >= count;
            },
            10s);
    }

    struct Move
    {
        QString from, to;
        bool notify;
    };

    PrivatePulseAudio server;
    std::unique_ptr<PulseContext> context;
    std::unique_ptr<PulseDeviceDirectory> directory;
    std::unique_ptr<PulseCaptureBackend> backend;
    std::unique_ptr<X11WindowSystem> windows;
    std::unique_ptr<AudioCaptureCoordinator> coordinator;
    std::vector<std::unique_ptr<QProcess>> players;
    FrameLog frames;
    std::vector<std::exception_ptr> errors;
    std::vector<Move> moves;
};

TEST_F(PulseCaptureTest, TheDirectoryListsMicrophonesButNotMonitors)
{
    ASSERT_GE(server.loadModule(s("module-null-source"), {s("source_name=podium"),
                                                          s("description=Podium")}),
              0);
    ASSERT_TRUE(waitUntil([&] { return !coordinator->availableMicrophones().isEmpty(); }, 5s));
    const QList<MicrophoneDevice> microphones = coordinator->availableMicrophones();
    ASSERT_EQ(microphones.size(), 1);
    EXPECT_EQ(microphones[0], (MicrophoneDevice{s("podium"), s("Podium"), s("Virtual")}));
    EXPECT_TRUE(directory->snapshot().sourceNamed(s("vsink.monitor")));
    EXPECT_EQ(directory->snapshot().defaultSinkName, s("vsink"));
}

TEST_F(PulseCaptureTest, SystemAudioIsCapturedIntoFramesAndARecording)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(s("lecture.m4a"));
    runCoro(coordinator->start(AudioInputKind::system, QUrl::fromLocalFile(path)), 10s);
    ASSERT_TRUE(coordinator->isRunning());
    play(server.makeSpeech(s("Today we talk about the structure of proteins."), 4), s("lecture"));

    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 25 && loudestFrame(frames.frames()) > audible; }, 15s))
        << frames.size() << " frames, loudest " << loudestFrame(frames.frames());
    coordinator->stop();
    runCoro(coordinator->waitForRecordingFinish(), 20s);

    const auto got = frames.frames();
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].sequence, qint64(i));
    QString why;
    const auto probe = RecordingFileProbe::probe(path, &why);
    ASSERT_TRUE(probe) << why.toStdString();
    EXPECT_EQ(probe->codecName, s("aac"));
    EXPECT_EQ(probe->sampleRate, 24000);
    EXPECT_EQ(probe->channels, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PulseCaptureTest, CapturingOneApplicationCapturesThatOneOnly)
{
    play(server.makeSpeech(s("The mitochondria is the powerhouse of the cell."), 8), s("lecture"));
    play(server.makeSilence(8), s("metronome"));
    ASSERT_TRUE(waitForApplications(2));

    const QList<ScreenAudioTargetInfo> targets = runCoro(coordinator->systemAudioSource().availableTargets());
    QStringList ids;
    for (const auto &target : targets)
        ids << target.id;
    EXPECT_TRUE(ids.contains(s("application:lecture"))) << ids.join(u' ').toStdString();
    EXPECT_TRUE(ids.contains(s("application:metronome"))) << ids.join(u' ').toStdString();

    // The silent application alone, while speech plays into the same output.
    coordinator->setScreenAudioTarget(ScreenAudioCaptureTarget::application(s("metronome")));
    runCoro(coordinator->start(AudioInputKind::system, std::nullopt), 10s);
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 15; }, 10s));
    coordinator->stop();
    EXPECT_LT(loudestFrame(frames.frames()), 50);

    frames.clear();
    coordinator->setScreenAudioTarget(ScreenAudioCaptureTarget::application(s("lecture")));
    runCoro(coordinator->start(AudioInputKind::system, std::nullopt), 10s);
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 15 && loudestFrame(frames.frames()) > audible; }, 10s))
        << "loudest " << loudestFrame(frames.frames());
    coordinator->stop();
    EXPECT_TRUE(errors.empty());
}

TEST_F(PulseCaptureTest, UnloadingTheCapturedMicrophoneMovesCapture)
{
    // Two microphones that both hear what plays into vsink.
    const int first = server.loadModule(s("module-remap-source"),
                                        {s("source_name=lectern"), s("master=vsink.monitor"),
                                         s("source_properties=device.description=Lectern")});
    ASSERT_GE(server.loadModule(s("module-remap-source"), {s("source_name=ceiling"), s("master=vsink.monitor"),
                                                            s("source_properties=device.description=Ceiling")}),
              0);
    ASSERT_GE(first, 0);
    play(server.makeSpeech(s("Please open your books at chapter seven."), 12), s("lecture"));
    ASSERT_TRUE(waitUntil([&] { return coordinator->availableMicrophones().size() == 2; }, 5s));

    coordinator->setPreferredMicrophoneID(s("lectern"));
    runCoro(coordinator->start(AudioInputKind::microphone, std::nullopt), 10s);
    ASSERT_EQ(coordinator->capturingMicrophone()->id, s("lectern"));
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 10; }, 10s));

    ASSERT_TRUE(server.unloadModule(first));
    ASSERT_TRUE(waitUntil([&] { return !moves.empty(); }, 10s));
    EXPECT_EQ(moves[0].from, s("lectern"));
    EXPECT_EQ(moves[0].to, s("ceiling"));
    EXPECT_TRUE(moves[0].notify);
    const std::size_t beforeMove = frames.size();
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= beforeMove + 10; }, 10s));
    EXPECT_EQ(coordinator->capturingMicrophone()->id, s("ceiling"));
    EXPECT_TRUE(coordinator->isRunning());
    EXPECT_TRUE(errors.empty());

    const auto got = frames.frames();
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].sequence, qint64(i));
        if (i > 0) {
            EXPECT_GE(got[i].presentationTimeMs, got[i - 1].presentationTimeMs + got[i - 1].sampleCount() / 24)
                << "frame " << i;
        }
    }
    EXPECT_GT(loudestFrame({got.begin() + beforeMove, got.end()}), audible);
}

} // namespace

namespace {

TEST_F(PulseCaptureTest, CaptureEndsWhenTheApplicationsStreamEnds)
{
    play(server.makeSpeech(s("Questions at the end, please."), 8), s("lecture"));
    ASSERT_TRUE(waitForApplications(1));
    coordinator->setScreenAudioTarget(ScreenAudioCaptureTarget::application(s("lecture")));
    runCoro(coordinator->start(AudioInputKind::system, std::nullopt), 10s);
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 5; }, 10s));
    EXPECT_TRUE(errors.empty());

    players.back()->kill();
    ASSERT_TRUE(waitUntil([&] { return !errors.empty(); }, 10s));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(coordinator->isRunning());
    EXPECT_FALSE(coordinator->systemAudioSource().hasStream());
}

TEST_F(PulseCaptureTest, TheConnectionComesBackWhenTheServerDoes)
{
    int losses = 0;
    QObject::connect(context.get(), &PulseContext::disconnected, [&] { ++losses; });
    server.stop();
    ASSERT_TRUE(waitUntil([&] { return losses == 1; }, 5s));
    EXPECT_FALSE(context->isReady());
    EXPECT_TRUE(directory->snapshot().sources.isEmpty());

    const auto failure = server.start();
    ASSERT_FALSE(failure) << failure->toStdString();
    ASSERT_TRUE(runCoro(context->waitUntilReady(10s), 15s));
    // The directory subscribed again: a device added now is seen.
    ASSERT_GE(server.loadModule(s("module-null-source"), {s("source_name=podium"), s("description=Podium")}), 0);
    EXPECT_TRUE(waitUntil([&] { return coordinator->availableMicrophones().size() == 1; }, 5s));
}

} // namespace
