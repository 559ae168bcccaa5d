// Without its media modules the app still runs: a capture or a recording fails to start
// with the audio errors the user already knows, playing fails as for a file that cannot be
// played, the sound server lists nothing, as when none runs, and the audio log says which
// module is missing and why. Every test of this
// program looks for the modules in an empty folder.
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/AudioDeviceDirectory.h"
#include "audio/AudioError.h"
#include "audio/AudioCaptureBackend.h"
#include "audio/FakeAudioDeviceDirectory.h"
#include "audio/FakeCaptureBackend.h"
#include "audio/FakeWindowSystem.h"
#include "audio/MicrophoneEngineError.h"
#include "audio/PCMNormalizer.h"
#include "audio/RecordingWriter.h"
#include "audio/SoundServerOnFirstUse.h"
#include "audio/SystemAudioStreamError.h"
#include "foundation/LazyModule.h"
#include "recordings/AudioPlayerError.h"
#include "recordings/PlaybackController.h"
#include "support/TestStrings.h"
#include "StreamStartFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What the audio log said, from any thread.
class MissingModuleLogTap
{
public:
    // qInstallMessageHandler() takes a plain function without a context pointer, so the handler
    // and all it touches are static. That allows one tap at a time: a second would overwrite the
    // handler saved by the first.
    MissingModuleLogTap() { s_previous = qInstallMessageHandler(&MissingModuleLogTap::handle); }
    ~MissingModuleLogTap() { qInstallMessageHandler(s_previous); }
    Q_DISABLE_COPY_MOVE(MissingModuleLogTap)

    [[nodiscard]] static bool saidSomethingWith(const QString &words)
    {
        // Messages may arrive from a worker thread while a test searches, so both sides take the
        // same lock.
        const std::lock_guard lock(s_mutex);
        for (const QString &message : s_messages) {
            if (message.contains(words))
                return true;
        }
        return false;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // The category may be null, so it is tested before it is compared. While the tap is
        // installed, whatever does not match is dropped and not passed to the previous handler.
        if (type == QtCriticalMsg && context.category && QByteArrayView(context.category) == "com.voxtide.audio") {
            const std::lock_guard lock(s_mutex);
            s_messages.push_back(text);
        }
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    // The list lives as long as the process and is not emptied between tests, so a search also
    // sees what earlier tests logged.
    static inline std::vector<QString> s_messages;
};

// Gives each test an empty module folder and a log tap. The tap is a member, so it is already
// listening when SetUp() runs and puts the previous handler back when the test object goes.
class MissingMediaModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emptyFolder.isValid());
        // The search folder has to be set before a test body creates anything that might load a
        // module.
        LazyModule::setFoldersForTesting({emptyFolder.path()});
    }

    QTemporaryDir emptyFolder;
    MissingModuleLogTap log;
};

TEST_F(MissingMediaModule, ALiveSessionDoesNotStartAndTheLogNamesTheCaptureModule)
{
    FakeAudioDeviceDirectory directory;
    FakeCaptureBackend backend;
    FakeWindowSystem windows;
    // Declared after the three fakes it is given, so it is destroyed before them.
    AudioCaptureCoordinator coordinator{directory, backend, windows};

    // Both kinds go through the same coordinator, so the second round also shows that a failed
    // start does not block the next attempt.
    for (const AudioInputKind kind : {AudioInputKind::system, AudioInputKind::microphone}) {
        SCOPED_TRACE(int(kind));
        try {
            runCoro(coordinator.start(kind, std::nullopt), 10s);
            ADD_FAILURE() << "started without its codecs";
        } catch (const AudioError &error) {
            EXPECT_EQ(error.kind(), AudioError::Kind::converterUnavailable);
            EXPECT_EQ(error.errorDescription(), s("Audio converter unavailable"));
        }
        EXPECT_FALSE(coordinator.isRunning());
        // The codecs must be found missing before the backend is asked for a stream; otherwise a
        // device would be opened for nothing.
        EXPECT_EQ(backend.lastStream(), nullptr) << "a stream was opened for a capture that cannot run";
    }
    EXPECT_TRUE(MissingModuleLogTap::saidSomethingWith(s("libvoxtide_capture_codecs.so")));
    // The log has to name the folder that was searched as well as the module.
    EXPECT_TRUE(MissingModuleLogTap::saidSomethingWith(emptyFolder.path()));
}

TEST_F(MissingMediaModule, TheNormaliserRefusesEveryBufferWithTheConverterError)
{
    PCMNormalizer normalizer;
    // 4800 mono frames of four-byte floats, which is 100 ms at 48 kHz: a valid buffer, so the
    // refusal can come from the missing module alone.
    const QByteArray samples(4800 * 4, '\0');
    // The second attempt must fail like the first: a failed load may not leave a normaliser that
    // quietly returns nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            (void)normalizer.normalize({{PCMSampleFormat::float32, 48000, 1}, samples});
            ADD_FAILURE() << "normalised without a resampler";
        } catch (const AudioError &error) {
            EXPECT_EQ(error.kind(), AudioError::Kind::converterUnavailable);
        }
    }
    // Refused buffers leave nothing behind, so there is no tail, and flushing does not throw.
    EXPECT_TRUE(normalizer.flush().isEmpty());
}

TEST_F(MissingMediaModule, ARecordingFailsOnceAndLeavesNoFile)
{
    QTemporaryDir recordings;
    ASSERT_TRUE(recordings.isValid());
    const QString path = QDir(recordings.path()).filePath(s("lecture.m4a"));
    // The failure callback may run on another thread than the test, hence the lock around the list
    // and the atomic flag.
    std::mutex mutex;
    std::vector<QString> failures;
    std::atomic<bool> finished = false;
    {
        // The inner block destroys the writer before the failures are counted and the folder is
        // checked.
        RecordingWriter writer(QUrl::fromLocalFile(path));
        writer.setOnFailure([&](const RecordingWriteError &error) {
            const std::lock_guard lock(mutex);
            failures.push_back(error.errorDescription());
        });
        writer.write(QByteArray(4800, '\0'));
        // A second write after the failure must not report it again: two writes, one entry in the
        // list.
        writer.write(QByteArray(4800, '\0'));
        // The completion must run even though nothing could be written, or whoever waits for the
        // recording to close would wait for ever.
        writer.finish([&] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished.load(); }));
    }
    const std::lock_guard lock(mutex);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures.front().startsWith(s("Recording write failed: "))) << failures.front().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(MissingModuleLogTap::saidSomethingWith(s("libvoxtide_capture_codecs.so")));
}

TEST_F(MissingMediaModule, PlayingFailsAsForAFileThatCannotBeDecoded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QUrl file = QUrl::fromLocalFile(QDir(folder.path()).filePath(s("lecture.m4a")));
    try {
        (void)PlaybackController::defaultMakePlayer(file);
        ADD_FAILURE() << "made a player without the playback module";
    } catch (const AudioPlayerError &error) {
        EXPECT_EQ(error.kind(), AudioPlayerError::Kind::cannotDecode);
        EXPECT_EQ(error.errorDescription(), s("The audio file could not be decoded"));
    }
    // The same failure seen through the controller: load() throws and leaves no recording behind,
    // so play() has nothing to start and returns false.
    PlaybackController controller;
    EXPECT_THROW(controller.load(s("lecture"), file), AudioPlayerError);
    EXPECT_FALSE(controller.recordingID().has_value());
    EXPECT_FALSE(controller.play());
    EXPECT_TRUE(MissingModuleLogTap::saidSomethingWith(s("libvoxtide_playback_media.so")));
}

TEST_F(MissingMediaModule, TheSoundServerListsNothingAndEveryStreamFailsWithTheErrorOfItsKind)
{
    // No server listens at this address. The results below have to come from the missing module,
    // without a connection being made.
    SoundServerOnFirstUse soundServer(s("unix:/nonexistent/pulse"));
    AudioDeviceDirectory &directory = soundServer.directory();
    int inputChanges = 0;
    // Connected before refresh(), so a signal sent during the first listing is counted.
    QObject::connect(&directory, &AudioDeviceDirectory::inputDevicesChanged, [&] { ++inputChanges; });

    runCoro(directory.refresh(), 10s);
    EXPECT_TRUE(directory.hasListed()) << "the list is final: nothing more will come";
    // An empty listing equals a default snapshot, so owners of the list need no special case for a
    // missing module.
    EXPECT_EQ(directory.snapshot(), AudioDeviceSnapshot{});
    EXPECT_EQ(inputChanges, 1) << "the microphones' owner hears that the list is in";
    EXPECT_EQ(soundServer.connection(), nullptr);

    for (const StreamKindCase &c : streamKindCases) {
        SCOPED_TRACE(c.name);
        // Each kind of stream has its own expected error in the shared table. The description must
        // still name the module file, so the cause is not lost in the translation.
        const StreamStartFailure failure = startFailureOf(soundServer.captureBackend(), c.kind, s("lectern"));
        EXPECT_EQ(failure.error, c.error);
        EXPECT_TRUE(failure.description.contains(s("libvoxtide_pulse_audio.so"))) << failure.description.toStdString();
        EXPECT_FALSE(failure.runsAfterwards);
    }
    EXPECT_TRUE(MissingModuleLogTap::saidSomethingWith(s("Sound server module unavailable")));
    EXPECT_TRUE(MissingModuleLogTap::saidSomethingWith(s("libvoxtide_pulse_audio.so")));
}

} // namespace
