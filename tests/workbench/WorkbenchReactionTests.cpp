// How the model follows the capture coordinator, the realtime session, the player, the
// network path and the wake from sleep.

#include "audio/AudioCaptureCoordinator.h"
#include "audio/SystemAudioStreamError.h"
#include "foundation/JsonCoding.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/LocalRecordingStore.h"
#include "support/RunCoro.h"
#include "WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <set>

using namespace WorkbenchTest;
using namespace std::chrono_literals;

namespace {

// Events are written as JSON text and parsed, so a test also depends on the field names the parser
// expects.
RealtimeEvent event(const char *json)
{
    return RealtimeEvent::fromJson(Json::parse(json));
}

// Holds a model with two microphones and one speaker and drives it from outside: through its fake
// devices, sockets, network and sleep signal, or by writing session state directly where a full
// recording start is not needed.
class ReactionTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The devices are in place before makeModel(), so the model starts with Desk as the
        // default microphone and Lapel as the one left to fall back on.
        platform.directory.setSnapshot(AudioSnapshotBuilder()
                                           .sink(10, s("speakers"), 11)
                                           .microphone(1, s("desk"), s("Desk"))
                                           .microphone(2, s("lapel"), s("Lapel"))
                                           .defaults(s("desk"), s("speakers")));
        makeModel();
    }
    void TearDown() override
    {
        // Capture is stopped while the model still exists, before the base class tears down. A
        // test may leave it running.
        if (model)
            model->live().audio().stop();
        ModelTest::TearDown();
    }

    [[nodiscard]] const std::optional<QString> &banner() const { return model->account().banner().bannerError.get(); }

    // The realtime session on a fake socket, ready for audio.
    FakeRealtimeSocket *connectReady()
    {
        model->live().realtime().connect(RealtimeSessionConfiguration{s("session-1"), s("ticket-1"),
                                                               QUrl(s("https://api.example.com/base")),
                                                               {LanguageCode::mandarin}, s("token"), std::nullopt},
                                  false);
        // The socket has to be looked up after connect(), so that the last one is the one this
        // session opened. The ready message then lets audio through.
        FakeRealtimeSocket *socket = platform.sockets.last();
        socket->receiveText(R"({"type":"session.ready"})");
        return socket;
    }

    // Makes "live-1" the active live recording, saved `saveInterval` after a change.
    Recording startLiveRecording(std::chrono::milliseconds saveInterval)
    {
        // Writes the bookkeeping directly: neither capture nor isRecording is started. The
        // returned value is a copy taken before any transcript, good for its id; later segments
        // land in the bookkeeping's own recording.
        Recording recording;
        recording.id = s("live-1");
        recording.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
        ModelTestAccess::bookkeeping(model->live()).activeRecordingID = recording.id;
        ModelTestAccess::bookkeeping(model->live()).activeRecording = recording;
        ModelTestAccess::timings(*model).liveTranscriptSaveInterval = saveInterval;
        return recording;
    }

    // Delivers one buffer of the running microphone and waits until the model handled it.
    void deliverFrame()
    {
        FakeCaptureStream *stream = platform.backend.lastStream();
        // Needs a capture started earlier. A failed ASSERT leaves this helper only, not the test
        // that called it.
        ASSERT_NE(stream, nullptr);
        stream->deliver(4800);
        // Both waits matter for the tests that expect nothing to happen: without them a check
        // could pass before the frame had reached the model.
        model->live().audio().waitForCapturedBuffers();
        settle();
    }
};

TEST_F(ReactionTest, FramesGoToTheSessionOnlyWhileItRecordsUnpausedAndNotStopping)
{
    FakeRealtimeSocket *socket = connectReady();
    runCoro(model->live().audio().start(AudioInputKind::microphone, std::nullopt), 10s);
    ASSERT_TRUE(model->live().audio().isRunning());

    deliverFrame();
    EXPECT_EQ(socket->sentBinaries().size(), 0) << "not recording";

    ModelTestAccess::session(model->live()).isRecording.set(true);
    deliverFrame();
    EXPECT_EQ(socket->sentBinaries().size(), 1);

    // The recording flag stays on, so each of the two frames meets one obstacle: the first the
    // pause, the second the stopping stage with the pause already lifted. The count is read after
    // both and must still be 1.
    ModelTestAccess::session(model->live()).isTranslationPaused.set(true);
    deliverFrame();
    ModelTestAccess::session(model->live()).isTranslationPaused.set(false);
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::stopping);
    deliverFrame();
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::idle);
    EXPECT_EQ(socket->sentBinaries().size(), 1) << "paused, then stopping";

    // Frames held back earlier are dropped and not queued: the count goes from 1 to 2, where a
    // queue would have given 4.
    deliverFrame();
    EXPECT_EQ(socket->sentBinaries().size(), 2);
}

TEST_F(ReactionTest, AFrameTakesBackTheSilentInputWarningButNotAnotherBanner)
{
    runCoro(model->live().audio().start(AudioInputKind::microphone, std::nullopt), 10s);
    const QString warning = s("No audio is coming from Desk. Another app may be using it. Choose another microphone "
                              "in the audio source menu.");

    // Nothing records yet, so the call shows no banner. The steps below add recording, then lift
    // the pause, until the same call does show it.
    model->live().showSilentInputWarning(s("Desk"));
    EXPECT_EQ(banner(), std::nullopt) << "only while recording";

    ModelTestAccess::session(model->live()).isRecording.set(true);
    ModelTestAccess::session(model->live()).isTranslationPaused.set(true);
    model->live().showSilentInputWarning(s("Desk"));
    EXPECT_EQ(banner(), std::nullopt) << "not while paused";
    ModelTestAccess::session(model->live()).isTranslationPaused.set(false);

    model->live().showSilentInputWarning(s("Desk"));
    EXPECT_EQ(banner(), warning);
    // Recording is switched off first, to show that taking the warning back does not depend on it.
    ModelTestAccess::session(model->live()).isRecording.set(false);
    deliverFrame(); // a frame clears it whatever the recording state
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).silentInputWarning);

    ModelTestAccess::session(model->live()).isRecording.set(true);
    model->live().showSilentInputWarning(s("Desk"));
    // Another message replaces the warning in the banner. The next frame must forget the
    // remembered warning, yet leave the banner alone, because its text is no longer the warning's.
    model->account().bannerSink().report(s("Upload failed"));
    deliverFrame();
    EXPECT_EQ(banner(), s("Upload failed"));
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).silentInputWarning);
}

TEST_F(ReactionTest, AMicrophoneThatVanishesWhileRecordingIsAnnouncedThroughTheCoordinator)
{
    // The flag is set by hand, since starting the capture alone does not make a session. Without
    // it a change of microphone would not be one during a recording.
    ModelTestAccess::session(model->live()).isRecording.set(true);
    runCoro(model->live().audio().start(AudioInputKind::microphone, std::nullopt), 10s);
    deliverFrame();

    // The new snapshot lacks Desk, the microphone in use, and names Lapel as the default. The
    // banner is then waited for, because the move to the other microphone need not be finished
    // when this call returns.
    platform.directory.setSnapshot(AudioSnapshotBuilder().microphone(2, s("lapel"), s("Lapel")).defaults(s("lapel")));
    ASSERT_TRUE(waitUntil([&] { return banner().has_value(); }));
    EXPECT_EQ(banner(), s("Desk is no longer available. Recording continues on Lapel."));
    EXPECT_EQ(model->live().capture().microphoneName.get(), s("Lapel"));
    EXPECT_EQ(model->live().capture().microphones.get().size(), 1) << "the list follows as well";
}

TEST_F(ReactionTest, ACaptureErrorOutsideASessionChangesNothing)
{
    // Capture runs but isRecording was not set, so the stream's error has no session to end and
    // must not reach the banner.
    runCoro(model->live().audio().start(AudioInputKind::system, std::nullopt), 10s);
    platform.backend.lastStream()->end(std::make_exception_ptr(SystemAudioStreamError(12, s("Entity killed"))));
    settle();
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_FALSE(model->live().session().isRecording.get());
}

TEST_F(ReactionTest, TheRealtimeSessionsValuesAreMirrored)
{
    RealtimeSessionController &realtime = model->live().realtime();
    connectReady();
    // A second ready message, this time with the glossary fields that the one in connectReady()
    // lacks.
    realtime.handle(event(R"({"type":"session.ready","glossarySnapshotVersion":"g7","selectedTermCount":12})"));
    realtime.handle(event(
        R"({"type":"source.transcript.delta","language":"en","segmentId":"s1","text":"Cells divide","startMs":0,"endMs":800})"));
    // The translation is a segment of its own, tied to s1 by its id. That is why the checks below
    // find two transcript segments but one caption row, with the translation inside it.
    realtime.handle(event(
        R"({"type":"translation.transcript.delta","language":"zh-CN","segmentId":"s1:translation:zh-CN","text":"细胞分裂","startMs":0,"endMs":800})"));
    realtime.handle(event(R"({"type":"recording.summary.updated","targetLanguage":"zh-CN","summary":"About cells"})"));

    EXPECT_EQ(model->live().captions().sourceText.get(), s("Cells divide"));
    EXPECT_EQ(model->live().captions().translations.get(),
              (std::map<LanguageCode, QString>{{LanguageCode::mandarin, s("细胞分裂")}}));
    EXPECT_EQ(model->live().captions().transcriptSegments.get().size(), 2);
    ASSERT_EQ(model->live().liveCaptionRows().rows().size(), 1u);
    ASSERT_TRUE(model->live().liveCaptionRows().rows().front().translation);
    EXPECT_EQ(model->live().liveCaptionRows().rows().front().translation->text, s("细胞分裂"));
    ASSERT_TRUE(model->insights().state().liveSummary.get());
    EXPECT_EQ(model->insights().state().liveSummary.get()->text, s("About cells"));
    EXPECT_EQ(model->live().session().glossarySnapshotVersion.get(), s("g7"));
    EXPECT_EQ(model->live().session().glossarySelectedTermCount.get(), 12);

    // A new session starts empty, and so do the mirrors.
    realtime.connect(RealtimeSessionConfiguration{s("session-2"), s("ticket-2"),
                                                  QUrl(s("https://api.example.com/base")), {LanguageCode::mandarin},
                                                  s("token"), std::nullopt},
                     false);
    // No message has arrived on the new socket, so connecting alone has to empty the mirrors.
    EXPECT_EQ(model->live().captions().sourceText.get(), QString());
    EXPECT_TRUE(model->live().captions().translations.get().empty());
    EXPECT_EQ(model->live().captions().transcriptSegments.get().size(), 0);
    EXPECT_TRUE(model->live().liveCaptionRows().rows().empty());
}

TEST_F(ReactionTest, PlaybackIsMirroredAndAPausedRecordingIsNotPlaying)
{
    playback->load(s("rec-1"), QUrl::fromLocalFile(home() + s("/rec-1.m4a")));
    ASSERT_TRUE(playback->play());
    EXPECT_TRUE(model->recordings().state().isPlayingRecording.get());
    EXPECT_EQ(model->recordings().state().playingRecordingID.get(), s("rec-1"));

    // The player keeps rec-1 loaded, but the model's playing id becomes empty, so that id cannot
    // be used to ask what is loaded.
    playback->pause();
    EXPECT_FALSE(model->recordings().state().isPlayingRecording.get());
    EXPECT_EQ(model->recordings().state().playingRecordingID.get(), std::nullopt) << "loaded, but not playing";
    EXPECT_EQ(playback->recordingID(), s("rec-1"));
}

TEST_F(ReactionTest, TranscriptChangesOfALiveRecordingAreSavedOnceAfterTheDelay)
{
    RealtimeSessionController &realtime = model->live().realtime();
    connectReady();
    // Segment a arrives before there is a live recording. It starts no save, but stays in the
    // session's list and turns up in the recording later.
    realtime.handle(event(R"({"type":"source.transcript.delta","language":"en","segmentId":"a","text":"No recording yet"})"));
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).liveTranscriptSaveTask.isValid()) << "no live recording: nothing to save";

    const Recording recording = startLiveRecording(150ms);
    const QString file = LocalRecordingStore::metadataURL(recording.id).toLocalFile();

    // Three changes within the 150 ms delay: b and c are new, and the final text replaces c's.
    // They must share one save, so no file exists right after them.
    realtime.handle(event(R"({"type":"source.transcript.delta","language":"en","segmentId":"b","text":"One","startMs":1000})"));
    realtime.handle(event(R"({"type":"source.transcript.delta","language":"en","segmentId":"c","text":"Two","startMs":2000})"));
    realtime.handle(event(R"({"type":"source.transcript.final","language":"en","segmentId":"c","text":"Two.","startMs":2000,"endMs":2600})"));
    EXPECT_FALSE(QFile::exists(file)) << "coalesced into one save after the delay";
    // Three segments are a, b and c. The final for c updates it and adds none, and a is included
    // although it came before the recording.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->live()).activeRecording->transcriptSegments.size(), 3u);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->live()).activeRecording->durationMs, 0) << "the capture clock has not moved";

    ASSERT_TRUE(waitUntil([&] { return QFile::exists(file); }));
    const std::optional<Recording> saved = LocalRecordingStore::load(recording.id);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->transcriptSegments.size(), 3u);
    EXPECT_EQ(saved->transcriptSegments.back().text, s("Two."));
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).liveTranscriptSaveTask.isValid());

    // One save only: the file is not written again without a change.
    ASSERT_TRUE(QFile::remove(file));
    spinFor(300ms); // bounded, twice the save's delay: proves that no second save comes
    EXPECT_FALSE(QFile::exists(file));

    // A recording that is no longer the active one is not written.
    ModelTestAccess::bookkeeping(model->live()).activeRecordingID = s("another");
    realtime.handle(event(R"({"type":"source.transcript.delta","language":"en","segmentId":"d","text":"Three","startMs":3000})"));
    spinFor(300ms); // bounded, twice the save's delay: proves that no save comes
    EXPECT_FALSE(QFile::exists(file));
}

// The live recording follows each change of the session's segments in place (new,
// updated, moved, all replaced), so that whoever reads it holds the latest segments; a
// copy that missed a change takes the whole list. Its save lands off the main thread.
TEST_F(ReactionTest, TheLiveRecordingFollowsEveryKindOfTranscriptChange)
{
    RealtimeSessionController &realtime = model->live().realtime();
    connectReady();
    std::set<TranscriptSegmentsChange::Kind> kinds;
    // Subscribed after the first connect, so the reset expected further down has to come from the
    // second one. A set is enough, as it matters which kinds occurred and not how often.
    QObject::connect(&realtime, &RealtimeSessionController::transcriptSegmentsChanged,
                     [&](const TranscriptSegmentsChange &change) { kinds.insert(change.kind); });

    // An hour keeps the timer from firing during the test; the save at the end comes from the
    // cancellation.
    const Recording recording = startLiveRecording(1h);
    const auto expectFollowed = [&](const char *step) {
        SCOPED_TRACE(step);
        const std::vector<TranscriptSegment> &live = realtime.transcriptSegments();
        EXPECT_EQ(ModelTestAccess::bookkeeping(model->live()).activeRecording->transcriptSegments,
                  QList<TranscriptSegment>(live.begin(), live.end()));
    };

    // Start times decide the order: c at 2000 arrives last of the three but belongs between a at
    // 1000 and b at 3000.
    realtime.handle(event(R"({"type":"source.transcript.delta","language":"en","segmentId":"a","text":"One","startMs":1000})"));
    realtime.handle(event(R"({"type":"source.transcript.delta","language":"en","segmentId":"b","text":"Three","startMs":3000})"));
    realtime.handle(event(R"({"type":"source.transcript.delta","language":"en","segmentId":"c","text":"Two","startMs":2000})"));
    realtime.handle(event(R"({"type":"translation.transcript.delta","language":"zh-CN","segmentId":"a-zh","text":"Yi","startMs":1000})"));
    expectFollowed("new segments, one between two others");
    // The start stays at 1000, so a changes its text and keeps its position.
    realtime.handle(event(R"({"type":"source.transcript.final","language":"en","segmentId":"a","text":"One.","startMs":1000,"endMs":1800})"));
    expectFollowed("updated in place");
    // The start of b drops from 3000 to 500, ahead of a at 1000, so this one event changes the
    // text and moves the segment.
    realtime.handle(event(R"({"type":"source.transcript.final","language":"en","segmentId":"b","text":"Zero.","startMs":500,"endMs":900})"));
    expectFollowed("moved to the front");

    // Leaves the recording one segment short. Inserting d alone would keep the gap, so the lists
    // can match again only if the whole list is taken over.
    ModelTestAccess::bookkeeping(model->live()).activeRecording->transcriptSegments.removeLast();
    realtime.handle(event(R"({"type":"source.transcript.delta","language":"en","segmentId":"d","text":"Four","startMs":4000})"));
    expectFollowed("a copy that missed a change");

    model->live().realtime().connect(RealtimeSessionConfiguration{s("session-2"), s("ticket-2"),
                                                           QUrl(s("https://api.example.com/base")),
                                                           {LanguageCode::mandarin}, s("token"), std::nullopt},
                              false);
    expectFollowed("a new session's empty list");
    EXPECT_EQ(kinds, (std::set<TranscriptSegmentsChange::Kind>{
                         TranscriptSegmentsChange::Kind::reset, TranscriptSegmentsChange::Kind::inserted,
                         TranscriptSegmentsChange::Kind::updated, TranscriptSegmentsChange::Kind::moved}));

    // The second session needs its own ready message. The change after it leaves a save waiting
    // for the hour set above.
    platform.sockets.last()->receiveText(R"({"type":"session.ready"})");
    realtime.handle(event(R"({"type":"source.transcript.delta","language":"en","segmentId":"e","text":"Again","startMs":100})"));
    // A cancelled wait saves at once.
    ModelTestAccess::bookkeeping(model->live()).liveTranscriptSaveTask.cancel();
    ASSERT_TRUE(waitUntil([&] { return !ModelTestAccess::bookkeeping(model->live()).liveTranscriptSaveTask.isValid(); }));
    // The task's end does not mean that the file is written, because the save lands off the main
    // thread. Loading before this wait could find an older file or none.
    runCoro(LocalRecordingStore::waitForBackgroundSaves());
    EXPECT_EQ(LocalRecordingStore::load(recording.id), ModelTestAccess::bookkeeping(model->live()).activeRecording);
}

TEST_F(ReactionTest, OnlyTheNetworksReturnAfterALossCountsAndEveryGoodPathEndsAReconnectWait)
{
    FakeNetworkReachability &network = *platform.network;
    ASSERT_FALSE(model->account().lastNetworkAvailable());

    // The handle is put in place directly and no reconnect is running; the test watches whether it
    // gets cancelled. The first good path does so even though no loss came before it.
    ModelTestAccess::bookkeeping(model->live()).reconnectWait = TaskHandle::make();
    network.report(true);
    settle();
    EXPECT_EQ(model->account().lastNetworkAvailable(), true);
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->live()).reconnectWait.isCancelled());

    network.report(false);
    settle();
    EXPECT_EQ(model->account().lastNetworkAvailable(), false);

    // A new handle is needed, because the earlier one is already cancelled and could not show that
    // a bad path leaves it alone.
    ModelTestAccess::bookkeeping(model->live()).reconnectWait = TaskHandle::make();
    network.report(false);
    settle();
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).reconnectWait.isCancelled()) << "a bad path leaves the wait alone";

    network.report(true);
    settle();
    EXPECT_EQ(model->account().lastNetworkAvailable(), true);
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->live()).reconnectWait.isCancelled());
}

TEST_F(ReactionTest, AWakeEndsAReconnectWaitAndNothingElse)
{
    // The first wake finds no wait to end. It must not create one, nor count as news about the
    // network.
    platform.sleepWake->wake();
    settle();
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).reconnectWait.isValid());
    EXPECT_FALSE(model->account().lastNetworkAvailable());

    // The test keeps its own copy of the handle, so it can see the cancellation even if the model
    // lets go of its copy.
    const TaskHandle wait = TaskHandle::make();
    ModelTestAccess::bookkeeping(model->live()).reconnectWait = wait;
    platform.sleepWake->wake();
    settle();
    EXPECT_TRUE(wait.isCancelled());
    EXPECT_EQ(banner(), std::nullopt);
}

} // namespace
