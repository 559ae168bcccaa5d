// The model's play requests against the stand-in: a recording played from its file or after
// its audio was downloaded, requests that overtake or join one another, the download's
// outcomes, its progress, the toggle and the playability of a recording's format.

#include "PlaybackModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "recordings/PlaybackController.h"
#include "support/FileModes.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace PlaybackModelTest;
using namespace std::chrono_literals;

namespace {

class PlaybackRequestTest : public PlaybackModelFixture
{
};

// A recording only the cloud has: playing it downloads its audio through the export's
// redirect to storage, keeps the file where only its owner can read it (whatever the umask),
// names it on the recording in the list and its metadata file, and plays it from the
// moment asked for.
TEST_F(PlaybackRequestTest, ACloudOnlyRecordingIsDownloadedPrivatelyNamedAndPlayedFromTheMomentAskedFor)
{
    const ScopedUmask permissive(0);
    const QByteArray audio = "the lecture's audio, as uploaded";
    RemoteRecording remote;
    remote.id = s("cloud-1");
    remote.createdAt = lectureDay;
    remote.durationMs = 3'600'000;
    remote.status = s("ended");
    remote.hasAudio = true;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        state.recordings.seed(s("user-1"), remote);
        state.audio.exportRedirects = true;
        state.audio.seedAudio(s("user-1"), s("cloud-1"), audio, s("audio/mp4"), s("cloud-1.m4a"));
    });
    runCoro(model->recordings().relistRecordings());
    const Recording *listed = listedCopy(s("cloud-1"));
    ASSERT_NE(listed, nullptr);
    ASSERT_FALSE(listed->localFileName) << "the listing brings no audio";

    model->recordings().playRecording(*listed, 90'000);
    EXPECT_EQ(model->recordings().state().pendingPlaybackRecordingID.get(), s("cloud-1"));
    ASSERT_TRUE(waitUntil([&] { return nothingWaitsForAudio(); }));

    const QString file = audioFile(s("cloud-1.m4a"));
    EXPECT_EQ(RecordingStoreTest::readFile(file), audio);
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(modeOf(recordingsPath()), mode_t(0700));
    EXPECT_EQ(listedCopy(s("cloud-1"))->localFileName, s("cloud-1.m4a"));
    const std::optional<Recording> stored = LocalRecordingStore::load(s("cloud-1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->localFileName, s("cloud-1.m4a"));

    EXPECT_EQ(loadedFiles, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_TRUE(playback->isPlaying());
    EXPECT_EQ(playback->recordingID(), s("cloud-1"));
    EXPECT_EQ(playback->positionMs(), 90'000);
    EXPECT_EQ(model->recordings().state().selectedRecordingID.get(), s("cloud-1"));
    EXPECT_EQ(requestsTo(exportPathOf(s("cloud-1"))), 1);
    EXPECT_FALSE(banner());
    EXPECT_FALSE(model->recordings().state().pendingPlaybackDownloadProgress.get());
}

// Only the file name is the download's to write: a rename made while the audio came stays
// in the list, on the detail page and in the metadata file, and so does the transcript
// the file holds.
TEST_F(PlaybackRequestTest, WhatChangedWhileTheAudioCameIsKept)
{
    Recording onDisk = cloudLecture(s("cloud-2"));
    onDisk.transcriptSegments = {
        TranscriptSegment{s("seg-1"), LanguageCode::english, s("Only here."), 0, 900, true, std::nullopt}};
    LocalRecordingStore::save(onDisk);
    const Recording asListed = RecordingStoreTest::listed(onDisk);
    listInCloud({asListed});
    ModelTestAccess::state(model->recordings()).detailRecordings.set({{s("cloud-2"), onDisk}});
    backend.queueAnswer("GET", exportPathOf(s("cloud-2")), exportedAudioAnswer("audio", "audio/mp4"));

    model->recordings().playRecording(asListed, std::nullopt);
    // Renamed before the answer can be handled: this thread handles it.
    ModelTestAccess::state(model->recordings()).recordings.modify([](std::vector<Recording> &recordings) {
        recordings.front().title = s("Renamed meanwhile");
        return true;
    });
    ModelTestAccess::state(model->recordings()).detailRecordings.modify(
        [](QHash<QString, Recording> &detail) { detail[s("cloud-2")].title = s("Renamed meanwhile"); });
    Recording renamed = onDisk;
    renamed.title = s("Renamed meanwhile");
    LocalRecordingStore::save(renamed);
    ASSERT_TRUE(downloadsEnded());

    const Recording *listed = listedCopy(s("cloud-2"));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->title, s("Renamed meanwhile"));
    EXPECT_EQ(listed->localFileName, s("cloud-2.m4a"));
    const Recording detail = model->recordings().state().detailRecordings.get().value(s("cloud-2"));
    EXPECT_EQ(detail.title, s("Renamed meanwhile"));
    EXPECT_EQ(detail.localFileName, s("cloud-2.m4a"));
    const std::optional<Recording> stored = LocalRecordingStore::load(s("cloud-2"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, s("Renamed meanwhile"));
    EXPECT_EQ(stored->localFileName, s("cloud-2.m4a"));
    EXPECT_EQ(stored->transcriptSegments, onDisk.transcriptSegments);
    EXPECT_TRUE(playback->isPlaying());
}

// A second play request of a recording whose audio is coming waits for that download; the
// newer request decides where it plays from.
TEST_F(PlaybackRequestTest, ASecondRequestWhileTheAudioComesJoinsTheDownload)
{
    const Recording lecture = cloudLecture(s("cloud-3"));
    listInCloud({lecture});
    // One answer only: a second request of the export would be refused (no audio seeded).
    backend.queueAnswer("GET", exportPathOf(s("cloud-3")), exportedAudioAnswer("audio", "audio/mp4"));

    model->recordings().playRecording(lecture, 10'000);
    const qint64 first = ModelTestAccess::bookkeeping(model->recordings()).playbackRequestGeneration;
    model->recordings().playRecording(lecture, 20'000);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).playbackRequestGeneration, first + 1);
    EXPECT_EQ(model->recordings().state().pendingPlaybackRecordingID.get(), s("cloud-3"));
    ASSERT_TRUE(downloadsEnded());

    EXPECT_EQ(requestsTo(exportPathOf(s("cloud-3"))), 1);
    EXPECT_TRUE(nothingWaitsForAudio());
    EXPECT_EQ(loadedFiles.size(), 1);
    EXPECT_TRUE(playback->isPlaying());
    EXPECT_EQ(playback->positionMs(), 20'000);
    EXPECT_FALSE(banner());
}

// Recording A's audio is missing, B's is here: play A, then B before A's audio came. B plays
// at once; A's download still stores its file and names it on A, but A neither plays nor
// reports, whether its download succeeds or fails.
TEST_F(PlaybackRequestTest, AnOvertakenDownloadStoresItsAudioButNeitherPlaysNorReports)
{
    struct Case
    {
        const char *name;
        StandInAnswer answerForA;
        bool stored;
    };
    const Case cases[] = {
        {"A's audio comes", exportedAudioAnswer("audio of A", "audio/mp4"), true},
        {"A's download fails", StandInAnswer::json(500, R"({"code":"internal"})"), false},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = s("a-%1").arg(round);
        const QString b = s("b-%1").arg(round);
        ++round;
        Recording withAudio = cloudLecture(b);
        withAudio.localFileName = b + s(".m4a");
        RecordingStoreTest::writeFile(audioFile(b + s(".m4a")), "audio of B");
        listInCloud({cloudLecture(a), withAudio});
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        loadedFiles.clear();
        backend.queueAnswer("GET", exportPathOf(a), c.answerForA);

        model->recordings().playRecording(cloudLecture(a), std::nullopt);
        model->recordings().playRecording(withAudio, 5'000);
        EXPECT_TRUE(nothingWaitsForAudio()) << "B's audio is here";
        EXPECT_EQ(playback->recordingID(), b);
        EXPECT_TRUE(playback->isPlaying());
        ASSERT_TRUE(downloadsEnded());

        EXPECT_EQ(QFileInfo::exists(audioFile(a + s(".m4a"))), c.stored);
        EXPECT_EQ(listedCopy(a)->localFileName.has_value(), c.stored);
        EXPECT_EQ(loadedFiles, QList<QUrl>{QUrl::fromLocalFile(audioFile(b + s(".m4a")))});
        EXPECT_EQ(playback->recordingID(), b);
        EXPECT_FALSE(banner());
    }
}

// What the download's answer leads to, by what the export sends and what the player does
// with the file.
TEST_F(PlaybackRequestTest, TheDownloadsOutcomes)
{
    struct Case
    {
        const char *name;
        StandInAnswer answer;
        bool playerCannotOpen;
        bool playerStarts;
        std::optional<const char *> storedAs; // the file's name after the recording's id
        bool plays;
        std::optional<const char *> bannerStart;
    };
    const Case cases[] = {
        {"MP4 audio", exportedAudioAnswer("mp4", "audio/mp4"), false, true, ".m4a", true, std::nullopt},
        {"no content type", exportedAudioAnswer("bytes", std::nullopt), false, true, ".audio", true, std::nullopt},
        {"WebM audio", exportedAudioAnswer("webm", "audio/webm; codecs=opus"), false, true, ".webm", false,
         "This recording can't be played on this device yet"},
        {"a file the player cannot open", exportedAudioAnswer("mp4", "audio/mp4"), true, true, ".m4a", false,
         "Unable to play local recording: "},
        {"a player that will not start", exportedAudioAnswer("mp4", "audio/mp4"), false, false, ".m4a", false,
         "Unable to start playback of this recording"},
        {"a refusal of the service", StandInAnswer::json(503, R"({"code":"export_unavailable"})"), false, true,
         std::nullopt, false, "Unable to download recording: "},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = s("outcome-%1").arg(round++);
        listInCloud({cloudLecture(id)});
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        playback->stop();
        playerCannotOpen = c.playerCannotOpen;
        playerStarts = c.playerStarts;
        backend.queueAnswer("GET", exportPathOf(id), c.answer);

        model->recordings().playRecording(cloudLecture(id), std::nullopt);
        ASSERT_TRUE(downloadsEnded());

        EXPECT_TRUE(nothingWaitsForAudio());
        if (c.storedAs) {
            const QString name = id + s(*c.storedAs);
            EXPECT_TRUE(QFileInfo::exists(audioFile(name)));
            EXPECT_EQ(listedCopy(id)->localFileName, name);
        } else {
            EXPECT_FALSE(listedCopy(id)->localFileName);
            EXPECT_TRUE(QDir(recordingsPath()).entryList({id + s(".*")}, QDir::Files).isEmpty());
        }
        EXPECT_EQ(playback->isPlaying(), c.plays);
        if (c.bannerStart) {
            ASSERT_TRUE(banner());
            const QString expected = s(*c.bannerStart);
            if (expected.endsWith(u": ")) {
                // The prefix, then the failure's own description.
                EXPECT_TRUE(banner()->startsWith(expected)) << banner()->toStdString();
                EXPECT_GT(banner()->size(), expected.size()) << banner()->toStdString();
            } else {
                EXPECT_EQ(*banner(), expected);
            }
        } else {
            EXPECT_FALSE(banner()) << banner().value_or(QString()).toStdString();
        }
    }
}

// The audio comes into a hidden file of the recordings folder, private from its first byte,
// rather than into memory, and takes its name only once it has all come; nothing of it stays
// behind.
TEST_F(PlaybackRequestTest, TheAudioComesIntoAHiddenFileAndTakesItsNameWhole)
{
    const ScopedUmask permissive(0);
    const Recording lecture = cloudLecture(s("coming"));
    listInCloud({lecture});
    const QByteArray audio(64 * 1024, 'a');
    StandInAnswer paced = exportedAudioAnswer(audio, "audio/mp4");
    paced.pieceBytes = 4 * 1024;
    paced.pieceInterval = 30ms;
    backend.queueAnswer("GET", exportPathOf(s("coming")), paced);
    const auto hiddenFiles = [] {
        return QDir(recordingsPath()).entryInfoList({s(".*")}, QDir::Files | QDir::Hidden);
    };

    model->recordings().playRecording(lecture, std::nullopt);
    ASSERT_TRUE(waitUntil([&] {
        const QFileInfoList files = hiddenFiles();
        return files.size() == 1 && files.first().size() > 0;
    })) << "the audio waited in memory";
    const QFileInfo coming = hiddenFiles().first();
    EXPECT_LT(coming.size(), audio.size());
    EXPECT_EQ(modeOf(coming.filePath()), mode_t(0600));
    EXPECT_FALSE(QFileInfo::exists(audioFile(s("coming.m4a")))) << "named before it had all come";
    ASSERT_TRUE(downloadsEnded());

    EXPECT_EQ(RecordingStoreTest::readFile(audioFile(s("coming.m4a"))), audio);
    EXPECT_EQ(modeOf(audioFile(s("coming.m4a"))), mode_t(0600));
    EXPECT_TRUE(hiddenFiles().isEmpty());
    EXPECT_TRUE(playback->isPlaying());
}

// A download that fails partway: an export that trickles in, a byte well within every idle
// time-out, is given up once it falls behind any real rate, and one announced at more than
// the disk has free is refused before a byte of it is written. The banner says why, the part
// that came is gone, and the file of the same name that was there stays as it was.
TEST_F(PlaybackRequestTest, ADownloadThatFailsPartwayLeavesNothingAndSaysWhy)
{
    buildModel(HTTPSession().withStandardTimeout(400ms));
    StandInAnswer trickle = exportedAudioAnswer(QByteArray(1000, 'a'), "audio/mp4");
    trickle.pieceBytes = 1;
    trickle.pieceInterval = 50ms; // fifty seconds in all
    StandInAnswer huge = exportedAudioAnswer("the first bytes", "audio/mp4");
    huge.announcedLength = qint64(1) << 60;
    struct Case
    {
        const char *name;
        StandInAnswer answer;
        const char *bannerStart;
    };
    const Case cases[] = {
        {"a trickle", trickle, "Unable to download recording: The request timed out: the transfer was too slow."},
        {"more than the disk holds", huge, "Unable to download recording: The audio takes "},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = s("partway-%1").arg(round++);
        // The file it names is gone, so it downloads; the one a download writes is there.
        Recording lecture = cloudLecture(id);
        lecture.localFileName = id + s("-moved.m4a");
        listInCloud({lecture});
        const QString target = audioFile(id + s(".m4a"));
        RecordingStoreTest::writeFile(target, "audio from before");
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        backend.queueAnswer("GET", exportPathOf(id), c.answer);

        model->recordings().playRecording(lecture, std::nullopt);
        ASSERT_TRUE(downloadsEnded());

        ASSERT_TRUE(banner());
        EXPECT_TRUE(banner()->startsWith(s(c.bannerStart))) << banner()->toStdString();
        EXPECT_TRUE(nothingWaitsForAudio());
        EXPECT_EQ(RecordingStoreTest::readFile(target), QByteArray("audio from before"));
        EXPECT_EQ(QDir(recordingsPath()).entryList({id + s("*"), s(".*")}, QDir::Files | QDir::Hidden),
                  QStringList{id + s(".m4a")})
            << "a part of the download is left behind";
        EXPECT_TRUE(loadedFiles.isEmpty());
    }
}

// An answer for a recording that left the library, or was dismissed from it, meanwhile writes
// nothing and shows nothing; the request no longer waits.
TEST_F(PlaybackRequestTest, AnAnswerForARecordingThatLeftTheLibraryIsDropped)
{
    const Recording lecture = cloudLecture(s("gone"));
    listInCloud({lecture});
    backend.queueAnswer("GET", exportPathOf(s("gone")), exportedAudioAnswer("audio", "audio/mp4"));

    model->recordings().playRecording(lecture, std::nullopt);
    ModelTestAccess::state(model->recordings()).recordings.set({});
    ASSERT_TRUE(downloadsEnded());

    EXPECT_TRUE(nothingWaitsForAudio());
    EXPECT_FALSE(QFileInfo::exists(audioFile(s("gone.m4a"))));
    EXPECT_FALSE(QFileInfo::exists(metadataFile(s("gone"))));
    EXPECT_TRUE(loadedFiles.isEmpty());
    EXPECT_FALSE(banner());
}

// Audio asked for under one account never lands in the next one's workspace, even when that
// one lists a recording of the same id; the request waiting for it is called off.
TEST_F(PlaybackRequestTest, AnotherAccountsDownloadIsDropped)
{
    listInCloud({cloudLecture(s("shared"))});
    backend.queueAnswer("GET", exportPathOf(s("shared")), exportedAudioAnswer("audio", "audio/mp4"));
    const QString otherToken = backend.acceptToken(s("user-2"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-2")}}));

    model->recordings().playRecording(cloudLecture(s("shared")), std::nullopt);
    const qint64 epoch = model->account().accountEpoch();
    QCoro::Task<void> switching = model->account().applyAccessToken(otherToken);
    ASSERT_EQ(model->account().accountEpoch(), epoch + 1) << "the account changed before the answer";
    EXPECT_TRUE(nothingWaitsForAudio());
    Recording theirs = cloudLecture(s("shared"));
    theirs.ownerId = s("user-2");
    listInCloud({theirs});
    runCoro(std::move(switching));
    ASSERT_TRUE(downloadsEnded());

    EXPECT_FALSE(QFileInfo::exists(audioFile(s("shared.m4a"))));
    EXPECT_FALSE(listedCopy(s("shared"))->localFileName);
    EXPECT_TRUE(loadedFiles.isEmpty());
    EXPECT_FALSE(banner());
}

// The download's progress is published while its request waits, in hundredths that only
// grow, up to the whole; it is gone with the waiting request.
TEST_F(PlaybackRequestTest, TheDownloadsProgressIsPublishedWhileItsRequestWaits)
{
    const Recording lecture = cloudLecture(s("long"));
    listInCloud({lecture});
    const QByteArray audio(6 * 1024 * 1024, 'a');
    backend.queueAnswer("GET", exportPathOf(s("long")), exportedAudioAnswer(audio, "audio/mp4"));
    QList<double> seen;
    QObject::connect(&model->recordings().state(), &WorkbenchStateArea::changed, &model->recordings().state(), [&] {
        if (const std::optional<double> progress = model->recordings().state().pendingPlaybackDownloadProgress.get();
            progress && (seen.isEmpty() || seen.last() != *progress))
            seen.append(*progress);
    });

    model->recordings().playRecording(lecture, std::nullopt);
    ASSERT_TRUE(downloadsEnded());

    ASSERT_FALSE(seen.isEmpty()) << "no progress was published";
    EXPECT_EQ(seen.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend()));
    for (const double progress : std::as_const(seen)) {
        EXPECT_GE(progress, 0.0);
        EXPECT_EQ(std::round(progress * 100) / 100, progress);
    }
    EXPECT_FALSE(model->recordings().state().pendingPlaybackDownloadProgress.get());
    EXPECT_TRUE(playback->isPlaying());
}

// While a live session runs, stops or wraps up, a play request starts nothing and shows
// nothing; a missing file is still downloaded and kept.
TEST_F(PlaybackRequestTest, WhileALiveSessionWindsDownNothingPlays)
{
    Recording present = cloudLecture(s("here"));
    present.localFileName = s("here.m4a");
    RecordingStoreTest::writeFile(audioFile(s("here.m4a")), "audio");
    listInCloud({present, cloudLecture(s("missing"))});
    backend.queueAnswer("GET", exportPathOf(s("missing")), exportedAudioAnswer("audio", "audio/mp4"));
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::stopping);

    model->recordings().playRecording(present, std::nullopt);
    model->recordings().playRecording(cloudLecture(s("missing")), std::nullopt);
    ASSERT_TRUE(downloadsEnded());

    EXPECT_TRUE(QFileInfo::exists(audioFile(s("missing.m4a"))));
    EXPECT_TRUE(loadedFiles.isEmpty());
    EXPECT_FALSE(playback->isPlaying());
    EXPECT_FALSE(banner());
    EXPECT_TRUE(nothingWaitsForAudio());
}

// The toggle pauses whatever plays, resumes only what is loaded, and never while a live
// recording runs or wraps up.
TEST_F(PlaybackRequestTest, TheToggle)
{
    enum class Live { none, recording, wrappingUp };
    struct Case
    {
        const char *name;
        bool loaded;
        bool playing;
        Live live;
        bool playsAfter;
        std::optional<const char *> bannerText;
    };
    const Case cases[] = {
        {"playing, no session", true, true, Live::none, false, std::nullopt},
        {"playing during a live recording", true, true, Live::recording, false, std::nullopt},
        {"paused, no session", true, false, Live::none, true, std::nullopt},
        {"paused during a live recording", true, false, Live::recording, false, std::nullopt},
        {"paused while stops wrap up", true, false, Live::wrappingUp, false, std::nullopt},
        {"nothing loaded", false, false, Live::none, false, "Unable to start playback of this recording"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        playback->stop();
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        ModelTestAccess::session(model->live()).isRecording.set(c.live == Live::recording);
        ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::idle, c.live == Live::wrappingUp ? 1 : 0);
        if (c.loaded) {
            playback->load(s("loaded"), QUrl::fromLocalFile(audioFile(s("loaded.m4a"))));
            if (c.playing) {
                ASSERT_TRUE(playback->play());
            }
        }

        model->recordings().togglePlayback();

        EXPECT_EQ(playback->isPlaying(), c.playsAfter);
        EXPECT_EQ(banner(), c.bannerText ? std::optional(s(*c.bannerText)) : std::nullopt);
    }
}

TEST_F(PlaybackRequestTest, WhichFormatsThisComputerCanPlay)
{
    struct Case
    {
        const char *name;
        std::optional<const char *> localFileName;
        std::optional<const char *> remoteExtension;
        bool playable;
    };
    const Case cases[] = {
        {"reported ogg, in capitals", std::nullopt, "OGG", false},
        {"reported opus", std::nullopt, "opus", false},
        {"reported m4a, no file yet", std::nullopt, "m4a", true},
        {"nothing known", std::nullopt, std::nullopt, true},
        {"a local webm file, whatever was reported", "x.webm", "m4a", false},
        {"a local m4a file, whatever was reported", "x.m4a", "webm", true},
        {"a local file without an extension", "x", std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recording r = cloudLecture(s("fmt"));
        if (c.localFileName)
            r.localFileName = s(*c.localFileName);
        QHash<QString, QString> reported;
        if (c.remoteExtension)
            reported.insert(s("fmt"), s(*c.remoteExtension));
        ModelTestAccess::state(model->recordings()).remoteAudioFileExtensions.set(reported);
        EXPECT_EQ(model->recordings().canPlayAudioFormat(r), c.playable);
    }
}

// The detail page learns a cloud recording's format from the export's head alone, once; a
// recording with audio here, or whose format is known, asks nothing, and a failure is silent.
TEST_F(PlaybackRequestTest, TheFormatOfACloudRecordingIsLearntFromTheHeadOnce)
{
    backend.onServerThread([](StandInServer &, StandInState &state) {
        state.audio.exportRedirects = true;
        state.audio.seedAudio(s("user-1"), s("webm-1"), "webm audio", s("audio/webm"), s("webm-1.webm"));
    });
    runCoro(model->recordings().fetchRecordingAudio(cloudLecture(s("webm-1"))));
    EXPECT_EQ(model->recordings().state().remoteAudioFileExtensions.get().value(s("webm-1")), s("webm"));
    EXPECT_FALSE(model->recordings().canPlayAudioFormat(cloudLecture(s("webm-1"))));
    EXPECT_EQ(requestsTo(exportPathOf(s("webm-1"))), 1);
    for (const RecordedRequest &request : backend.requests())
        EXPECT_FALSE(request.path().startsWith("/storage/")) << "no audio is downloaded for a format";

    runCoro(model->recordings().fetchRecordingAudio(cloudLecture(s("webm-1"))));
    Recording written = cloudLecture(s("local-1"));
    written.localFileName = s("local-1.m4a");
    runCoro(model->recordings().fetchRecordingAudio(written));
    EXPECT_EQ(requestsTo(exportPathOf(s("webm-1"))), 1) << "already known";
    EXPECT_EQ(requestsTo(exportPathOf(s("local-1"))), 0) << "written on this computer";

    // No audio in the cloud: nothing learnt, nothing shown, asked again next time.
    runCoro(model->recordings().fetchRecordingAudio(cloudLecture(s("none"))));
    runCoro(model->recordings().fetchRecordingAudio(cloudLecture(s("none"))));
    EXPECT_FALSE(model->recordings().state().remoteAudioFileExtensions.get().contains(s("none")));
    EXPECT_EQ(requestsTo(exportPathOf(s("none"))), 2);
    EXPECT_FALSE(banner());
}

} // namespace
