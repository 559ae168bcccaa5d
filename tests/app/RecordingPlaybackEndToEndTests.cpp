// A lecture played back in the app itself: the real `voxtide` binary on a private X server,
// signed in, records a lecture (speech over a steady 440 Hz tone) from the private sound
// server and stops. A second launch with a link to a moment of that recording brings the
// running window to the recording's page, playing from there into the sound server's
// output; the captions follow, 1.5× keeps the tone at its pitch, and a chapter jumps.
//
// Run through run-with-secret-service.sh (ctest does); run directly, it skips rather than
// touch the user's own keyring.

#include "app/AppEndToEndTest.h"

#include "model/RecordingInsightResult.h"
#include "model/RemoteRecording.h"
#include "standin/InsightState.h"
#include "standin/StandInAnswer.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <memory>
#include <numbers>

using namespace AppEndToEnd;

namespace {

constexpr int outputSampleRate = 24000;

// The power of one frequency in signed 16-bit mono samples (Goertzel).
double powerAt(const QByteArray &samples, double hertz)
{
    const auto *data = reinterpret_cast<const qint16 *>(samples.constData());
    const qsizetype count = samples.size() / qsizetype(sizeof(qint16));
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hertz / outputSampleRate);
    double previous = 0;
    double beforePrevious = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double next = data[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = next;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

class RecordingPlaybackEndToEnd : public AppEndToEnd::Test
{
protected:
    // The playback report after `from`: the recording, playing or not, the whole second.
    struct Playback
    {
        QString recordingID;
        bool playing = false;
        qint64 seconds = 0;
        QString rate;
    };
    [[nodiscard]] std::optional<Playback> playback(qsizetype from) const
    {
        static const QRegularExpression line(s("^(\\S+) (playing|paused) at (\\d+) s, (\\S+)x$"));
        const std::optional<QRegularExpressionMatch> match = lastLineAfter("playback: ", line, from);
        if (!match)
            return std::nullopt;
        return Playback{match->captured(1), match->captured(2) == u"playing", match->captured(3).toLongLong(),
                        match->captured(4)};
    }

    // The one recording this computer keeps, once its metadata file is written.
    [[nodiscard]] std::optional<QString> recordedID() const
    {
        const QDir metadata(home.filePath(s("data/Voxtide/recordings/metadata")));
        const QStringList files = metadata.entryList({s("*.json")}, QDir::Files);
        if (files.size() != 1)
            return std::nullopt;
        return QFileInfo(files.front()).completeBaseName();
    }

    // Clicks the middle of the newest reported row of `list` that shows `text`.
    [[nodiscard]] bool clickRow(const QString &list, const QString &text, qsizetype from)
    {
        std::optional<QPoint> centre;
        if (!spinUntil([&] { return (centre = rowCentre(list, text, from)).has_value(); }))
            return false;
        (void)xdotool({s("mousemove"), QString::number(centre->x()), QString::number(centre->y()), s("sleep"), s("0.2"),
                       s("click"), s("1")});
        return true;
    }

    // Opens `url` the way the desktop does: a second launch, which hands it to the running
    // app and ends.
    [[nodiscard]] bool openLink(const QString &url) const
    {
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(s(VOXTIDE_EXECUTABLE), {url});
        return second.waitForFinished(30000) && second.exitStatus() == QProcess::NormalExit
               && second.exitCode() == 0;
    }
};

TEST_F(RecordingPlaybackEndToEnd, ALinkPlaysTheRecordingFromItsMomentAndTheCaptionsSpeedAndChaptersFollow)
{
    if (!canPlayLectures())
        GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
    ASSERT_TRUE(storeSignedInSession());
    listenToTheComputer();

    ASSERT_NO_FATAL_FAILURE(launchFocused());

    // The lecture: speech over a steady tone, recorded for a good while.
    const QString tone = pulse.makeTone(440, 60);
    ASSERT_FALSE(tone.isEmpty()) << "sox failed";
    const std::unique_ptr<QProcess> player =
        playLecture(s("Mitochondria turn the energy of food into a form the cell can use."), 60);
    ASSERT_TRUE(player) << "espeak-ng, sox or the sound server failed";
    const std::unique_ptr<QProcess> tonePlayer = pulse.play(tone, s("tone"));
    ASSERT_TRUE(tonePlayer->waitForStarted(5000));

    qsizetype mark = now();
    ASSERT_TRUE(click(s("start-recording"))) << diagnostics();
    ASSERT_TRUE(stopButtonShows(mark)) << diagnostics();
    ASSERT_TRUE(captionRowsReach(12, mark)) << diagnostics();
    std::optional<QString> recording;
    ASSERT_TRUE(spinUntil([&] { return (recording = recordedID()).has_value(); })) << diagnostics();
    // Once the recording button is back, the stop still goes on behind the window: it hands
    // the audio to the service and reads the lecture's insights, and until it is done nothing
    // plays, so that a link opened then only scrolls to its moment. The service holds its
    // answer to the upload, so that this time passes on a fast machine as on a slow one.
    const auto upload = std::make_shared<StandInHold>();
    backend.onServerThread([&](StandInServer &server, StandInState &) {
        server.holdNextAnswer("POST", "/api/v1/recordings/" + recording->toUtf8() + "/audio-objects", upload);
    });
    mark = now();
    ASSERT_TRUE(click(s("start-stop-recording"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return control(s("start-recording"), mark).has_value(); })) << diagnostics();
    const qsizetype stopped = mark;
    // Quiet again: from now on the output carries only what the app plays.
    tonePlayer->kill();
    player->kill();

    // The service has written the lecture's insights: two chapters, the second at 9 s.
    RecordingInsightResult insights;
    insights.schema = s("voxtide.insight");
    insights.version = 1;
    insights.title = s("Energy in the cell");
    insights.overview = s("Where the cell's energy comes from.");
    insights.sections = {
        RecordingInsightSection{s("s1"), s("Energy"), s("Food."), {{s("seg-1"), 1'000}}},
        RecordingInsightSection{s("s2"), s("The cell"), s("Mitochondria."), {{s("seg-9"), 9'000}}},
    };
    backend.onServerThread([id = *recording, document = insights.toJson()](StandInServer &, StandInState &state) {
        StandInInsightJob job;
        job.id = s("job-") + id;
        job.templateName = s("education");
        job.language = s("en");
        job.sourceHash = s("hash");
        job.createdAt = QDateTime::currentDateTimeUtc();
        job.age.start();
        job.document = document;
        state.insights.recording(s("e2e-user"), id).job = job;
    });

    // The recording's page, from its row under "All recordings" (the one row that shows a
    // time), says when the stop is done: until then a notice stands in place of its play
    // button. The link is opened from the live page once it is.
    mark = now();
    ASSERT_TRUE(clickRow(s("mac-sidebar-list"), s(":"), stopped)) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return control(s("recording-export-menu"), mark).has_value(); })) << diagnostics();
    EXPECT_FALSE(control(s("playback-play-pause"), mark)) << diagnostics();
    backend.onServerThread([&](StandInServer &, StandInState &) { upload->release(); });
    ASSERT_TRUE(spinUntil([&] { return control(s("playback-play-pause"), mark).has_value(); })) << diagnostics();
    mark = now();
    ASSERT_TRUE(clickRow(s("mac-sidebar-list"), s("Live translation"), stopped)) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return control(s("start-recording"), mark).has_value(); })) << diagnostics();

    // A link to 5 s into the recording, opened from outside.
    mark = now();
    ASSERT_TRUE(openLink(s("voxtide://recording/") + *recording + s("?t=5000"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Playback> state = playback(mark);
        return state && state->recordingID == *recording && state->playing && state->seconds >= 5;
    })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Control> button = control(s("playback-play-pause"), mark);
        return button && button->name == s("Pause");
    })) << diagnostics();
    // The app plays into the sound server's output.
    EXPECT_FALSE(pulse.pactl({s("list"), s("sink-inputs"), s("short")}).trimmed().isEmpty());
    // The captions follow the playback.
    ASSERT_TRUE(spinUntil([&] {
        const auto stage = captions(mark);
        return stage && stage->rows >= 1 && stage->following;
    })) << diagnostics();
    EXPECT_TRUE(screenshot(s("e2e-recording-detail-playing")));

    // 1.5×: the speed menu's fourth item. The tone keeps its pitch: 440 Hz, not 660.
    focusWindow(mainWindow);
    mark = now();
    ASSERT_TRUE(click(s("playback-speed"))) << diagnostics();
    (void)xdotool({s("key"), s("--clearmodifiers"), s("--delay"), s("100"), s("Down"), s("Down"), s("Down"),
                   s("Down"), s("Return")});
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Playback> state = playback(mark);
        return state && state->rate == s("1.5") && state->playing;
    })) << diagnostics();
    const QByteArray sound = pulse.recordOutput(1500, outputSampleRate);
    ASSERT_GT(sound.size(), outputSampleRate) << "nothing was recorded from the output";
    const double kept = powerAt(sound, 440);
    const double raised = powerAt(sound, 660);
    EXPECT_GT(kept, 4 * raised) << "440 Hz: " << kept << ", 660 Hz: " << raised;

    // The chapter "The cell" in the inspector: a click moves playback to 9 s.
    mark = now();
    ASSERT_TRUE(clickRow(s("chapter-list"), s("The cell"), mark)) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Playback> state = playback(mark);
        return state && state->seconds >= 9 && state->seconds < 12;
    })) << diagnostics();

    EXPECT_TRUE(terminate()) << diagnostics();
}

// A lecture this computer has never had: the stand-in lists it and holds its audio, which
// comes through the export's redirect at a slow link's pace. A link to it brings the page,
// which shows the download coming, then plays; the file is the owner's alone.
TEST_F(RecordingPlaybackEndToEnd, ACloudOnlyRecordingDownloadsItsAudioShowingProgressThenPlays)
{
    if (!canPlayLectures())
        GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
    // Half a minute of tone in the format the app records.
    const QString audioFile = home.filePath(s("lecture.m4a"));
    QProcess encoder;
    encoder.start(s("ffmpeg"), {s("-loglevel"), s("error"), s("-f"), s("lavfi"), s("-i"),
                                s("sine=frequency=440:duration=30"), s("-c:a"), s("aac"), s("-b:a"), s("96k"),
                                audioFile});
    if (!encoder.waitForStarted(5000))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup installs it)";
    ASSERT_TRUE(encoder.waitForFinished(30000) && encoder.exitCode() == 0) << encoder.readAllStandardError().data();
    QFile file(audioFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray audio = file.readAll();
    ASSERT_GT(audio.size(), 100'000);

    const QString id = s("cloud-lecture");
    RemoteRecording remote;
    remote.id = id;
    remote.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    remote.durationMs = 30'000;
    remote.status = s("ended");
    remote.hasAudio = true;
    remote.title = s("Membrane transport");
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        state.recordings.seed(s("e2e-user"), remote);
        state.audio.exportRedirects = true;
        // About three seconds on the way.
        state.audio.exportPieceBytes = audio.size() / 30;
        state.audio.exportPieceInterval = std::chrono::milliseconds(100);
        state.audio.seedAudio(s("e2e-user"), id, audio, s("audio/mp4"), id + s(".m4a"));
    });
    ASSERT_TRUE(storeSignedInSession());

    ASSERT_NO_FATAL_FAILURE(launchBootstrapped());

    qsizetype mark = now();
    ASSERT_TRUE(openLink(s("voxtide://recording/") + id + s("?t=2000"))) << diagnostics();
    // The page shows the download coming, part of the way.
    static const QRegularExpression partway(s("\\ndownload: cloud-lecture ([1-9]\\d?)%\\n"));
    ASSERT_TRUE(spinUntil([&] { return partway.match(QString::fromUtf8(output.mid(mark))).hasMatch(); }))
        << diagnostics();
    const std::optional<Control> button = control(s("playback-play-pause"), mark);
    ASSERT_TRUE(button) << diagnostics();
    EXPECT_EQ(button->name, s("Downloading audio"));
    // Then it plays from the moment the link names.
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Playback> state = playback(mark);
        return state && state->recordingID == id && state->playing && state->seconds >= 2;
    })) << diagnostics();
    EXPECT_FALSE(pulse.pactl({s("list"), s("sink-inputs"), s("short")}).trimmed().isEmpty());

    const QString recordings = home.filePath(s("data/Voxtide/recordings"));
    const QString downloaded = recordings + s("/") + id + s(".m4a");
    struct stat fileStatus{};
    struct stat folderStatus{};
    ASSERT_EQ(::stat(QFile::encodeName(downloaded).constData(), &fileStatus), 0) << downloaded.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(recordings).constData(), &folderStatus), 0);
    EXPECT_EQ(fileStatus.st_mode & 0777, 0600u);
    EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
    QFile kept(downloaded);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), audio);

    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
