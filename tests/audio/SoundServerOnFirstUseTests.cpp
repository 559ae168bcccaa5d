// The sound server connected on first use, for real: a private PulseAudio, reached through
// the sound-server module the app opens (libvoxtide_pulse_audio.so), with the device
// directory and the capture backend the app holds from its start. What crosses the module's
// edge is checked on the way: the directory's change signals, the streams' signals and the
// errors of their kinds.

#include "CaptureTestSupport.h"
#include "PrivatePulseAudio.h"
#include "StreamStartFailure.h"
#include "support/RunCoro.h"

#include "audio/AudioCaptureBackend.h"
#include "audio/AudioCaptureCoordinator.h"
#include "audio/AudioDeviceDirectory.h"
#include "audio/MicrophoneDevices.h"
#include "audio/MicrophoneEngineError.h"
#include "audio/SoundServerOnFirstUse.h"
#include "audio/SystemAudioStreamError.h"
#include "audio/X11WindowSystem.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

class SoundServerOnFirstUseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivatePulseAudio::isAvailable())
            GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        const auto failure = server.start();
        ASSERT_FALSE(failure) << failure->toStdString();
        soundServer = std::make_unique<SoundServerOnFirstUse>(server.serverAddress());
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
        processPendingEvents(); // lets streams released with deleteLater go before their connection
        soundServer.reset();
        server.stop();
    }

    // A microphone that hears what plays into the server's null output.
    int plugInListening(const char *name, const char *description)
    {
        return server.loadModule(s("module-remap-source"),
                                 {s("source_name=") + s(name), s("master=vsink.monitor"),
                                  s("source_properties=device.description=") + s(description)});
    }

    [[nodiscard]] QStringList microphoneIDs() const
    {
        QStringList ids;
        for (const MicrophoneDevice &device : MicrophoneDevices::availableMicrophones(soundServer->directory().snapshot()))
            ids.append(device.id);
        return ids;
    }

    PrivatePulseAudio server;
    std::unique_ptr<SoundServerOnFirstUse> soundServer;
    std::unique_ptr<X11WindowSystem> windows;
    std::unique_ptr<AudioCaptureCoordinator> coordinator;
    std::vector<std::unique_ptr<QProcess>> players;
};

TEST_F(SoundServerOnFirstUseTest, NothingConnectsBeforeTheFirstListingWhichThenFollowsTheServer)
{
    ASSERT_GE(plugInListening("lectern", "Lectern"), 0);
    AudioDeviceDirectory &directory = soundServer->directory();
    int inputChanges = 0;
    QObject::connect(&directory, &AudioDeviceDirectory::inputDevicesChanged, [&] { ++inputChanges; });

    processPendingEvents();
    EXPECT_EQ(soundServer->connection(), nullptr) << "no connection before the first use";
    EXPECT_FALSE(directory.hasListed());
    EXPECT_EQ(directory.snapshot(), AudioDeviceSnapshot{});

    runCoro(directory.refresh(), 10s);
    ASSERT_NE(soundServer->connection(), nullptr) << "the module did not open";
    EXPECT_TRUE(directory.hasListed());
    EXPECT_EQ(microphoneIDs(), QStringList{s("lectern")});
    EXPECT_GE(inputChanges, 1) << "the microphones' owner hears of the first list";

    // Plugged in later: the server's change events reach the app's directory on their own.
    const int before = inputChanges;
    ASSERT_GE(plugInListening("ceiling", "Ceiling"), 0);
    ASSERT_TRUE(waitUntil([&] { return microphoneIDs().size() == 2; }, 10s)) << microphoneIDs().join(u' ').toStdString();
    EXPECT_GT(inputChanges, before);
}

TEST_F(SoundServerOnFirstUseTest, AStreamTheServerRefusesFailsWithTheErrorOfItsKind)
{
    runCoro(soundServer->directory().refresh(), 10s);
    ASSERT_NE(soundServer->connection(), nullptr) << "the module did not open";
    for (const StreamKindCase &c : streamKindCases) {
        SCOPED_TRACE(c.name);
        const StreamStartFailure failure = startFailureOf(soundServer->captureBackend(), c.kind, s("nowhere"));
        EXPECT_EQ(failure.error, c.error);
        EXPECT_FALSE(failure.runsAfterwards);
    }
}

TEST_F(SoundServerOnFirstUseTest, ACaptureOnTheFirstUseHearsSpeechAndMovesWhenItsMicrophoneGoes)
{
    const int lectern = plugInListening("lectern", "Lectern");
    ASSERT_GE(lectern, 0);
    ASSERT_GE(plugInListening("ceiling", "Ceiling"), 0);
    windows = std::make_unique<X11WindowSystem>(QByteArray(":none"));
    coordinator = std::make_unique<AudioCaptureCoordinator>(soundServer->directory(), soundServer->captureBackend(),
                                                            *windows);
    FrameLog frames;
    std::vector<std::pair<QString, QString>> moves;
    coordinator->setOnFrame(frames.callback());
    coordinator->setOnMicrophoneMoved(
        [&](const MicrophoneDevice &from, const MicrophoneDevice &to, bool) { moves.emplace_back(from.id, to.id); });
    const QString speech = server.makeSpeech(s("Please open your books at chapter seven."), 12);
    ASSERT_FALSE(speech.isEmpty()) << "espeak-ng or sox failed";
    players.push_back(server.play(speech, s("lecture")));
    ASSERT_TRUE(players.back()->waitForStarted(5000));

    // The start itself connects: nothing listed the devices before.
    EXPECT_EQ(soundServer->connection(), nullptr);
    coordinator->setPreferredMicrophoneID(s("lectern"));
    runCoro(coordinator->start(AudioInputKind::microphone, std::nullopt), 15s);
    ASSERT_TRUE(coordinator->capturingMicrophone());
    EXPECT_EQ(coordinator->capturingMicrophone()->id, s("lectern"));
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 10 && loudestSample(frames.frames()) > 1000; }, 15s))
        << frames.size() << " frames, loudest " << loudestSample(frames.frames());

    // The stream ends and the directory changes, both inside the module; the coordinator
    // hears of them and moves to the other microphone.
    ASSERT_TRUE(server.unloadModule(lectern));
    ASSERT_TRUE(waitUntil([&] { return !moves.empty(); }, 10s));
    EXPECT_EQ(moves.front(), std::pair(s("lectern"), s("ceiling")));
    const std::size_t beforeMove = frames.size();
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= beforeMove + 10; }, 10s));
    EXPECT_TRUE(coordinator->isRunning());
}

} // namespace
