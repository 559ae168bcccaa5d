// This computer's player: files it refuses, and a recording written by the recording
// writer played through Qt Multimedia into a private sound server.
#include "audio/PrivatePulseAudio.h"

#include "audio/RecordingWriter.h"
#include "recordings/AudioPlayerError.h"
#include "recordings/PlaybackController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <numbers>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Writes `seconds` of a 330 Hz tone through the recording writer, in the 100 ms frames
// a capture delivers; false when the writer did not finish.
[[nodiscard]] bool writeRecording(const QString &path, int seconds)
{
    RecordingWriter writer(QUrl::fromLocalFile(path));
    constexpr int frameSamples = RecordingWriter::sampleRate / 10;
    for (int frame = 0; frame < seconds * 10; ++frame) {
        QByteArray pcm(frameSamples * 2, Qt::Uninitialized);
        auto *samples = reinterpret_cast<int16_t *>(pcm.data());
        for (int i = 0; i < frameSamples; ++i) {
            const double t = double(frame * frameSamples + i) / RecordingWriter::sampleRate;
            samples[i] = int16_t(12000 * std::sin(2 * std::numbers::pi * 330 * t));
        }
        writer.write(pcm);
    }
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    writer.finish([finished] { finished->set_value(); });
    return done.wait_for(60s) == std::future_status::ready;
}

class MediaAudioPlayerTest : public ::testing::Test
{
protected:
    QString pathIn(const char *name) const { return folder.filePath(s(name)); }

    QTemporaryDir folder;
};

TEST_F(MediaAudioPlayerTest, FilesThatCannotBePlayedAreRefusedWithAClearError)
{
    ASSERT_TRUE(writeRecording(pathIn("good.m4a"), 1));
    QFile good(pathIn("good.m4a"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray recording = good.readAll();

    const auto writeFile = [&](const char *name, const QByteArray &bytes) {
        QFile file(pathIn(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return pathIn(name);
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir(s("folder.m4a")));
    // A FIFO would block an open that reads it until someone writes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pathIn("pipe.m4a")).constData(), 0600), 0);

    struct Case
    {
        const char *name;
        QUrl file;
        AudioPlayerError::Kind kind;
    };
    const Case cases[] = {
        {"missing", QUrl::fromLocalFile(pathIn("missing.m4a")), AudioPlayerError::Kind::cannotOpen},
        {"a folder", QUrl::fromLocalFile(pathIn("folder.m4a")), AudioPlayerError::Kind::cannotOpen},
        {"a FIFO", QUrl::fromLocalFile(pathIn("pipe.m4a")), AudioPlayerError::Kind::cannotOpen},
        {"not local", QUrl(s("https://example.invalid/a.m4a")), AudioPlayerError::Kind::cannotOpen},
        {"empty", QUrl::fromLocalFile(writeFile("empty.m4a", {})), AudioPlayerError::Kind::cannotOpen},
        {"text", QUrl::fromLocalFile(writeFile("text.m4a", QByteArray(4096, 'x'))), AudioPlayerError::Kind::cannotOpen},
        {"cut inside the header", QUrl::fromLocalFile(writeFile("cut.m4a", recording.left(40))),
         AudioPlayerError::Kind::cannotOpen},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)PlaybackController::defaultMakePlayer(c.file);
            ADD_FAILURE() << "opened";
        } catch (const AudioPlayerError &error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_TRUE(error.errorDescription().startsWith(s("The audio file could not be opened")));
        }
    }
}

TEST_F(MediaAudioPlayerTest, AFileWithoutAudioIsRefused)
{
    // A valid container with a video track only.
    const QString path = pathIn("video.mp4");
    QProcess ffmpeg;
    ffmpeg.start(s("ffmpeg"), {s("-loglevel"), s("error"), s("-f"), s("lavfi"), s("-i"), s("color=c=black:s=32x32:d=1"),
                               s("-c:v"), s("mpeg4"), s("-f"), s("mp4"), path});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();

    try {
        (void)PlaybackController::defaultMakePlayer(QUrl::fromLocalFile(path));
        ADD_FAILURE() << "opened";
    } catch (const AudioPlayerError &error) {
        EXPECT_EQ(error.kind(), AudioPlayerError::Kind::noAudio);
        EXPECT_EQ(error.errorDescription(), s("The file holds no audio that can be played"));
    }
}

// The recording is played for real: Qt Multimedia, GStreamer, its AAC decoder and its
// PulseAudio output, into a null sink of a sound server of the test's own.
class RealPlaybackTest : public MediaAudioPlayerTest
{
protected:
    void SetUp() override
    {
        if (!PrivatePulseAudio::isAvailable())
            GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        const auto failure = server.start();
        ASSERT_FALSE(failure) << failure->toStdString();
        // GStreamer's PulseAudio output connects where the environment says.
        savedServer = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", server.serverAddress().toUtf8());
    }

    void TearDown() override
    {
        controller.reset();
        if (savedServer.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", savedServer);
        server.stop();
    }

    // Streams playing into the private server right now.
    [[nodiscard]] int streamCount() const
    {
        const QString streams = server.pactl({s("list"), s("short"), s("sink-inputs")});
        return int(streams.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
    }

    // How far the published position moves while `wall` passes on the clock.
    struct Advance
    {
        qint64 positionMs;
        qint64 wallMs;
    };
    [[nodiscard]] Advance advanceOver(std::chrono::milliseconds wall)
    {
        const qint64 from = controller->positionMs();
        QElapsedTimer clock;
        clock.start();
        // A measurement window, not a wait for something to happen.
        (void)QTest::qWaitFor([&] { return clock.elapsed() >= wall.count(); }, int(wall.count()) + 1000);
        return {controller->positionMs() - from, clock.elapsed()};
    }

    // The position moved on by `ms` from where it stands while playing on (bounded:
    // the first start of the sound server's output takes a moment).
    [[nodiscard]] bool waitForProgress(qint64 ms)
    {
        const qint64 from = controller->positionMs();
        const auto moved = [&] { return controller->positionMs() >= from + ms; };
        (void)QTest::qWaitFor([&] { return moved() || !controller->isPlaying(); }, 20'000);
        return moved() && controller->isPlaying();
    }

    PrivatePulseAudio server;
    QByteArray savedServer;
    std::unique_ptr<PlaybackController> controller = std::make_unique<PlaybackController>();
};

TEST_F(RealPlaybackTest, PlaysSeeksChangesSpeedAndFindsTheEndOfARecording)
{
    const QString path = pathIn("lecture.m4a");
    ASSERT_TRUE(writeRecording(path, 10));

    // The speed is chosen before the recording is loaded, as the speed menu allows.
    controller->setRate(2.0f);
    controller->load(s("lecture"), QUrl::fromLocalFile(path));
    EXPECT_NEAR(double(controller->durationMs()), 10000, 50);

    // Sought before the media player has even opened the file: playing starts there.
    controller->seek(2000);
    qint64 lowest = std::numeric_limits<qint64>::max();
    const auto watch = QObject::connect(controller.get(), &PlaybackController::changed,
                                        [&] { lowest = std::min(lowest, controller->positionMs()); });
    ASSERT_TRUE(controller->play());
    ASSERT_TRUE(waitForProgress(300)) << "no playback: see the media player's warnings above";
    QObject::disconnect(watch);
    EXPECT_GE(lowest, 2000) << "the position went back to where the media player stood before the seek";
    EXPECT_EQ(streamCount(), 1) << "the sound does not go to the private server";

    // The position moves on faster than the clock, about as much faster as asked.
    // Generous bounds: the published position trails the player by up to a timer step
    // at either end of the window, and a busy machine delays the steps.
    struct Speed
    {
        float rate;
        double atLeast;
    };
    for (const Speed speed : {Speed{2.0f, 1.4}, Speed{1.5f, 1.15}}) {
        SCOPED_TRACE(speed.rate);
        if (speed.rate != controller->rate()) {
            controller->seek(2000);
            controller->setRate(speed.rate);
            ASSERT_TRUE(waitForProgress(100));
        }
        const Advance advance = advanceOver(1200ms);
        EXPECT_GT(double(advance.positionMs), double(advance.wallMs) * speed.atLeast)
            << advance.positionMs << " ms of sound in " << advance.wallMs << " ms";
        EXPECT_LT(double(advance.positionMs), double(advance.wallMs) * speed.rate + 600)
            << advance.positionMs << " ms of sound in " << advance.wallMs << " ms";
    }

    // Paused, it stays put; played from near the end it ends by itself.
    controller->pause();
    EXPECT_FALSE(controller->hasPositionTimer());
    EXPECT_EQ(advanceOver(300ms).positionMs, 0);

    ASSERT_TRUE(controller->play(controller->durationMs() - 600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isPlaying(); }, 20'000)) << controller->positionMs();
    EXPECT_EQ(controller->positionMs(), controller->durationMs());
    EXPECT_FALSE(controller->hasPositionTimer());

    // After the end, play starts again from the beginning and keeps playing.
    ASSERT_TRUE(controller->play());
    EXPECT_EQ(controller->positionMs(), 0);
    ASSERT_TRUE(waitForProgress(300));
    EXPECT_LT(controller->positionMs(), 5000);
    EXPECT_TRUE(controller->isPlaying());

    // Unloading releases the output.
    controller->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return streamCount() == 0; }, 10'000));
}

} // namespace
