// This computer's player: files it refuses, playing without a sound server, and
// recordings of the recording writer played into a private sound server.
#include "PlaybackTestAudio.h"

#include "audio/ChildProcess.h"
#include "audio/PrivatePulseAudio.h"
#include "audio/RecordingWriter.h"
#include "recordings/AudioPlayerError.h"
#include "recordings/PlaybackController.h"
#include "support/TestStrings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

class FFmpegAudioPlayerTest : public ::testing::Test
{
protected:
    QString pathIn(const char *name) const { return folder.filePath(s(name)); }

    QTemporaryDir folder;
};

TEST_F(FFmpegAudioPlayerTest, FilesThatCannotBePlayedAreRefusedWithAClearError)
{
    ASSERT_TRUE(writeRecording(pathIn("good.m4a"), 1, tone(330)));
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

TEST_F(FFmpegAudioPlayerTest, AFileWithoutAudioIsRefused)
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

TEST_F(FFmpegAudioPlayerTest, WithoutASoundServerPlayingFailsInsteadOfPretending)
{
    ASSERT_TRUE(writeRecording(pathIn("lecture.m4a"), 1, tone(330)));
    const QByteArray nowhere = "unix:" + QFile::encodeName(pathIn("no-server"));
    // Qt's connection to the sound server is made once per process: a process of its own
    // (this binary again, running this test alone) has it made to nowhere.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("PULSE_SERVER", nowhere);
            PlaybackController controller;
            controller.load(s("lecture"), QUrl::fromLocalFile(pathIn("lecture.m4a")));
            controller.seek(300);
            const bool refused = !controller.play() && !controller.isPlaying() && !controller.hasPositionTimer()
                && controller.positionMs() == 300;
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The recording is played for real: FFmpeg decodes and stretches, Qt's audio sink
// plays into a null sink of a sound server of the test's own, whose monitor is
// recorded. One server for all these tests: Qt connects to a server once per process.
class RealPlaybackTest : public FFmpegAudioPlayerTest
{
protected:
    static constexpr int recordedRate = 24000;

    static void SetUpTestSuite()
    {
        if (!PrivatePulseAudio::isAvailable())
            return;
        server = new PrivatePulseAudio;
        serverFailure = server->start();
        if (serverFailure)
            return;
        // Qt's audio output connects where the environment says.
        savedServer = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", server->serverAddress().toUtf8());

        // The monitor is recorded all along, with a short latency. While nothing asks
        // for less, the null sink renders two seconds ahead, and unlike a device it
        // cannot take that back when a stream arrives: each new stream would wait for
        // it. A recorder asking for 20 ms keeps it rendering 20 ms ahead, as a device.
        recorder = new QProcess;
        endWithParent(*recorder);
        recorder->setProcessEnvironment(server->environment());
        recorder->start(s("parec"), {s("--device=vsink.monitor"), s("--latency-msec=20"), s("--format=float32le"),
                                     s("--rate=%1").arg(recordedRate), s("--channels=1"), s("--raw")});
        if (!recorder->waitForStarted(10'000)) {
            serverFailure = s("parec did not start");
            return;
        }
        // Past the first long stretch, more than two seconds were recorded.
        if (!QTest::qWaitFor(
                [] {
                    recorder->waitForReadyRead(100);
                    return recorder->bytesAvailable() > qsizetype(sizeof(float)) * recordedRate * 21 / 10;
                },
                20'000)) {
            serverFailure = s("the null sink's monitor delivers nothing");
        }
    }

    static void TearDownTestSuite()
    {
        if (recorder) {
            recorder->kill();
            recorder->waitForFinished(5000);
            delete std::exchange(recorder, nullptr);
        }
        if (!server)
            return;
        if (savedServer.isEmpty())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", savedServer);
        delete std::exchange(server, nullptr);
    }

    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        ASSERT_FALSE(serverFailure) << serverFailure->toStdString();
    }

    void TearDown() override { controller.reset(); }

    // Streams playing into the private server right now.
    [[nodiscard]] static int streamCount()
    {
        const QString streams = server->pactl({s("list"), s("short"), s("sink-inputs")});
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

    // The lowest position published while it is alive.
    class LowestPosition
    {
    public:
        explicit LowestPosition(PlaybackController &controller)
            : m_connection(QObject::connect(&controller, &PlaybackController::changed,
                                            [this, &controller] { m_lowest = std::min(m_lowest, controller.positionMs()); }))
        {
        }
        ~LowestPosition() { QObject::disconnect(m_connection); }
        Q_DISABLE_COPY_MOVE(LowestPosition)
        [[nodiscard]] qint64 value() const { return m_lowest; }

    private:
        qint64 m_lowest = std::numeric_limits<qint64>::max();
        QMetaObject::Connection m_connection;
    };

    // What the null sink played since the last call, as recorded from its monitor.
    [[nodiscard]] static std::vector<float> takeRecorded()
    {
        const QByteArray bytes = recorder->readAllStandardOutput();
        std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
        return samples;
    }

    static inline PrivatePulseAudio *server = nullptr;
    static inline QProcess *recorder = nullptr;
    static inline std::optional<QString> serverFailure;
    static inline QByteArray savedServer;
    std::unique_ptr<PlaybackController> controller = std::make_unique<PlaybackController>();
};

TEST_F(RealPlaybackTest, PlaybackIsListedInTheMixerAsThisApplicationWithARole)
{
    const QString path = pathIn("named.m4a");
    ASSERT_TRUE(writeRecording(path, 5, tone(330)));
    controller->load(s("named"), QUrl::fromLocalFile(path));
    ASSERT_TRUE(controller->play());
    ASSERT_TRUE(waitForProgress(100)) << "no playback: see the player's warnings above";

    const QString streams = server->pactl({s("list"), s("sink-inputs")});
    EXPECT_TRUE(streams.contains(s("application.name = \"Voxtide\""))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(s("media.role = \"music\""))) << streams.toStdString();
    const QString clients = server->pactl({s("list"), s("clients")});
    EXPECT_FALSE(clients.contains(s("QtPulseAudio"))) << clients.toStdString();
    // Programs started from here do not take the name.
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("PULSE_PROP_OVERRIDE"));
    controller->stop();
}

TEST_F(RealPlaybackTest, PlaysSeeksChangesSpeedAndFindsTheEndOfARecording)
{
    const QString path = pathIn("lecture.m4a");
    ASSERT_TRUE(writeRecording(path, 10, tone(330)));

    // The speed is chosen before the recording is loaded, as the speed menu allows.
    controller->setRate(2.0f);
    controller->load(s("lecture"), QUrl::fromLocalFile(path));
    EXPECT_NEAR(double(controller->durationMs()), 10000, 50);

    // Sought while paused: playing starts there, and the position never shows less.
    controller->seek(2000);
    {
        const LowestPosition lowest(*controller);
        ASSERT_TRUE(controller->play());
        ASSERT_TRUE(waitForProgress(300)) << "no playback: see the player's warnings above";
        EXPECT_GE(lowest.value(), 2000) << "the position went back before the seek";
    }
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

    // Sought while playing: on from there at once, never from before it.
    {
        const LowestPosition lowest(*controller);
        controller->seek(6000);
        ASSERT_TRUE(waitForProgress(100));
        EXPECT_GE(lowest.value(), 6000);
        EXPECT_LT(controller->positionMs(), 6000 + 3000);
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

TEST_F(RealPlaybackTest, ASpeedChangeWhilePlayingNeitherJumpsNorGoesBack)
{
    const QString path = pathIn("lecture.m4a");
    ASSERT_TRUE(writeRecording(path, 20, tone(330)));
    controller->load(s("lecture"), QUrl::fromLocalFile(path));
    ASSERT_TRUE(controller->play(1000));
    ASSERT_TRUE(waitForProgress(300));

    std::vector<qint64> positions;
    const auto watch = QObject::connect(controller.get(), &PlaybackController::changed,
                                        [&] { positions.push_back(controller->positionMs()); });
    for (const float rate : {2.0f, 0.75f, 1.5f}) {
        SCOPED_TRACE(rate);
        const qint64 before = controller->positionMs();
        controller->setRate(rate);
        ASSERT_TRUE(waitForProgress(200));
        // Moved on from where it stood, by no more than the wait could play.
        EXPECT_GE(controller->positionMs(), before);
        EXPECT_LT(controller->positionMs(), before + 200 + 3000);
    }
    QObject::disconnect(watch);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

TEST_F(RealPlaybackTest, AtDoubleSpeedAToneKeepsItsPitch)
{
    const QString path = pathIn("tone.m4a");
    ASSERT_TRUE(writeRecording(path, 8, tone(440)));
    controller->setRate(2.0f);
    controller->load(s("tone"), QUrl::fromLocalFile(path));

    (void)takeRecorded();
    ASSERT_TRUE(controller->play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->positionMs() >= 5000 || !controller->isPlaying(); }, 20'000));
    ASSERT_TRUE(controller->isPlaying());
    controller->pause();
    // What was heard reaches the recorder a little later: until silence follows the tone.
    const auto loud = [](float x) { return std::abs(x) > 0.05f; };
    std::vector<float> samples;
    constexpr qsizetype quietTail = recordedRate / 10;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<float> more = takeRecorded();
            samples.insert(samples.end(), more.begin(), more.end());
            return qsizetype(samples.size()) > quietTail && std::any_of(samples.begin(), samples.end(), loud)
                && std::none_of(samples.end() - quietTail, samples.end(), loud);
        },
        10'000));
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    ASSERT_GT(last - first, recordedRate) << "less than a second of the tone was heard";
    // Half a second from the middle of what was heard.
    const auto middle = size_t((first - samples.begin()) + (last - first) / 2);
    const auto window = std::span(samples).subspan(middle - recordedRate / 4, recordedRate / 2);
    EXPECT_NEAR(dominantFrequency(window, recordedRate), 440, 10) << "a higher pitch means the speed resampled";
}

} // namespace
