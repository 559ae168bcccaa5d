// The live session model on its own: the areas it asks through its host are a fake that
// writes down what it was asked; the audio is the fake platform's, the websocket and the
// REST calls go to the stand-in back end.

#include "live/LiveSessionModel.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/AudioSnapshotBuilder.h"
#include "auth/TestJwt.h"
#include "live/LiveSessionHost.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/PendingAudioUpload.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "recordings/RecordingStoreTestSupport.h"
#include "settings/UserDefaults.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/FakeWorkbenchPlatform.h"
#include "workspace/WorkbenchTimings.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The recordings, insights, notes and library as the live session sees them: each question
// is written down in `calls` ("name" or "name:id"), and the answers are what the test sets.
class RecordingLiveSessionHost final : public LiveSessionHost
{
public:
    // Besides noting the call, this keeps the id as the selection, so selectedRecordingID() later
    // answers with the recording the session itself selected.
    void selectLiveRecording(const QString &recordingID) override
    {
        calls.append(s("selectLiveRecording:") + recordingID);
        selected = recordingID;
    }
    void relabelListedRecording(const QString &recordingID, const QString &keptID, std::optional<Recording>) override
    {
        calls.append(s("relabelListedRecording:") + recordingID + s("->") + keptID);
    }
    // The answer ignores the recording and follows the flag, so a test can switch accounts in the
    // middle of a session by changing one field.
    [[nodiscard]] bool belongsToShownWorkspace(const Recording &) const override { return shownWorkspace; }
    void showStoppedRecording(Recording recording) override
    {
        // The id is noted before the recording is moved from; after the move it could be empty.
        calls.append(s("showStoppedRecording:") + recording.id);
        stopped = std::move(recording);
    }
    void cancelPendingPlayback() override { calls.append(s("cancelPendingPlayback")); }
    [[nodiscard]] std::optional<QString> selectedRecordingID() const override { return selected; }
    [[nodiscard]] QCoro::Task<void> drainAudioUploadOutbox() override
    {
        calls.append(s("drainAudioUploadOutbox"));
        // Makes the body a coroutine, as its return type requires. It finishes without waiting for
        // anything, so the order of the entries in `calls` is the order in which the model asked.
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> reconcileTranscript() override
    {
        calls.append(s("reconcileTranscript"));
        co_return;
    }
    void startTitlePolling(const QString &recordingID) override { calls.append(s("startTitlePolling:") + recordingID); }

    void setLiveSummary(std::optional<LiveTranslationSummary>) override {}
    void setLiveOutline(std::optional<LiveOutline> outline) override
    {
        // Only clearing is noted. An outline that is set leaves no entry, so it cannot disturb a
        // test that compares the whole list of calls.
        if (!outline)
            calls.append(s("clearLiveOutline"));
    }
    [[nodiscard]] QCoro::Task<void> loadRecordingInsights(QString recordingID) override
    {
        calls.append(s("loadRecordingInsights:") + recordingID);
        co_return;
    }

    [[nodiscard]] std::optional<QString> notesCourseSpaceID() const override { return courseID; }
    [[nodiscard]] std::optional<QString> notesNotebookID() const override { return notebookID; }
    [[nodiscard]] const std::vector<RemoteCourseSpace> &courseSpaces() const override { return courses; }
    // Gives the same answer for whatever course is asked about. An unset value stays distinct from
    // an empty list of notebooks.
    [[nodiscard]] std::optional<std::vector<RemoteNotebook>> notebooks(const QString &) const override
    {
        return notebooksOfCourse;
    }
    [[nodiscard]] QCoro::Task<void> reloadTrashedContainers() override
    {
        calls.append(s("reloadTrashedContainers"));
        co_return;
    }

    // The calls whose name starts with `prefix`, in order.
    [[nodiscard]] QStringList callsOf(const QString &prefix) const
    {
        // Matching by prefix finds "selectLiveRecording:" with whatever id follows, and the
        // entries come back whole, id included. It relies on no noted name being the start of
        // another.
        QStringList found;
        for (const QString &call : calls)
            if (call.startsWith(prefix))
                found.append(call);
        return found;
    }

    // One list for all areas, so the order between calls to different areas can be checked too.
    QStringList calls;
    std::optional<QString> selected;
    // True unless a test changes it: the recording belongs to the account on screen.
    bool shownWorkspace = true;
    std::optional<Recording> stopped;
    std::optional<QString> courseID;
    std::optional<QString> notebookID;
    std::vector<RemoteCourseSpace> courses;
    std::optional<std::vector<RemoteNotebook>> notebooksOfCourse;
};

// Signed in as alice at the stand-in, in a home of the test's own, with one microphone.
class LiveSessionModelTest : public RecordingStoreTest::StoreTest
{
protected:
    // Builds the model last, since it is handed the workspace, the host, the stores and the
    // platform made or set up before it.
    void SetUp() override
    {
        StoreTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // checked here before going on. `live` is then still null, which TearDown() allows for.
        if (HasFatalFailure())
            return;
        platform.realSockets = true;
        platform.directory.setSnapshot(AudioSnapshotBuilder().microphone(1, s("desk"), s("Desk")).defaults(s("desk")));
        defaults = std::make_unique<UserDefaults>(home() + s("/Voxtide/Voxtide.json"));
        noteStore = std::make_unique<LocalNoteStore>(home() + s("/notes"));
        const QString token = backend.acceptToken(s("alice"), AuthTest::jwt(QJsonObject{{s("sub"), s("alice")}}));
        workspace = std::make_unique<AccountWorkspace>(
            SessionAPIClient{backend.apiBaseURL(), std::nullopt, token, HTTPSession()}, s("anonymous"));
        live = std::make_unique<LiveSessionModel>(*workspace, host, *noteStore, playback, *defaults, platform, timings);
    }

    void TearDown() override
    {
        // The audio is stopped and the model destroyed first, while the workspace and the stores
        // it was given still exist.
        if (live)
            live->audio().stop();
        live.reset();
        // Lets events left over from the model run before the objects they may concern are
        // destroyed.
        processPendingEvents();
        workspace.reset();
        noteStore.reset();
        defaults.reset();
        StoreTest::TearDown();
    }

    // Starts a session and lets a second of audio turn into captions.
    QString startWithCaptions()
    {
        runCoro(live->startLiveSession(), 30s);
        // The checks here are EXPECT, because ASSERT cannot be used in a function that returns a
        // value. The function therefore goes on after a failure, guards the stream against null,
        // and may return an empty id, which callers must check for.
        EXPECT_TRUE(live->session().isRecording.get())
            << workspace->banner().bannerError.get().value_or(QString()).toStdString();
        FakeCaptureStream *stream = platform.backend.lastStream();
        EXPECT_NE(stream, nullptr);
        if (stream) {
            // Twenty buffers of 4800 at a constant level of 0.25, 96,000 in all, delivered without
            // waiting in between.
            for (int i = 0; i < 20; ++i)
                stream->deliver(4800, 0.25f);
        }
        EXPECT_TRUE(waitUntil([this] { return !live->captions().transcriptSegments.get().segments().empty(); }));
        return live->activeRecordingID().value_or(QString());
    }

    StandInBackend backend;
    FakeWorkbenchPlatform platform;
    RecordingLiveSessionHost host;
    PlaybackController playback{[](const QUrl &) { return std::make_shared<FakeAudioPlayer>(60); }};
    WorkbenchTimings timings;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalNoteStore> noteStore;
    std::unique_ptr<AccountWorkspace> workspace;
    // Declared last, so it would be the first of these members destroyed even without the explicit
    // reset in TearDown().
    std::unique_ptr<LiveSessionModel> live;
};

// The host's list of calls gives the order of the stop's steps; the store and the upload queue
// show what was really kept.
TEST_F(LiveSessionModelTest, AStartSelectsItsRecordingAndTheStopHandsItToTheRecordingsThenFollowsItUp)
{
    const QString id = startWithCaptions();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(live->lifecycle().stage(), LiveSessionLifecycle::Stage::running);
    EXPECT_EQ(host.callsOf(s("selectLiveRecording")), QStringList{s("selectLiveRecording:") + id});
    EXPECT_EQ(host.callsOf(s("cancelPendingPlayback")).size(), 1) << "no download may start a playback over the session";
    EXPECT_FALSE(host.callsOf(s("clearLiveOutline")).isEmpty()) << "the last session's outline is cleared";
    // Drops what the start asked, so that the comparison after the stop covers the stop's calls
    // alone and can be exact.
    host.calls.clear();
    // What a view that refreshes on the session's changes last saw of the time in which
    // nothing plays.
    std::optional<bool> busyAsLastAnnounced;
    QObject::connect(&live->session(), &WorkbenchStateArea::changed, live.get(),
                     [&] { busyAsLastAnnounced = live->isLiveRecordingBusy(); });

    // The insights are expected at the end because the host still holds the selection made by
    // selectLiveRecording at the start.
    runCoro(live->stopLiveSession(), 30s);

    // Stored and shown first; then the upload, the transcripts, the title and, as the stopped
    // recording is the one selected, its insights.
    EXPECT_EQ(host.calls, (QStringList{s("showStoppedRecording:") + id, s("drainAudioUploadOutbox"),
                                       s("reconcileTranscript"), s("startTitlePolling:") + id,
                                       s("loadRecordingInsights:") + id}));
    ASSERT_TRUE(host.stopped.has_value());
    EXPECT_FALSE(host.stopped->transcriptSegments.isEmpty());
    EXPECT_TRUE(host.stopped->endedAt.has_value());
    // Read back from the store, not taken from the host, to prove that the recording handed over
    // and the one saved have the same captions.
    const std::optional<Recording> stored = LocalRecordingStore::load(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->transcriptSegments, host.stopped->transcriptSegments);
    // The host's drainAudioUploadOutbox() only notes the call and uploads nothing, so the entry
    // the stop queued is still there to be counted.
    const std::vector<PendingAudioUpload> uploads = runCoro(noteStore->audioUploads(s("alice"), 10));
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads.front().recordingId, id);

    EXPECT_FALSE(live->session().isRecording.get());
    EXPECT_EQ(live->activeRecordingID(), std::nullopt);
    EXPECT_EQ(live->lifecycle().stage(), LiveSessionLifecycle::Stage::idle);
    EXPECT_FALSE(live->lifecycle().hasStopSettling());
    EXPECT_FALSE(live->lifecycle().hasStopWrappingUp());
    EXPECT_FALSE(live->isLiveRecordingBusy());
    // Compared as an optional: it fails if the last announcement still said busy, and also if no
    // announcement came at all. Reading the model directly, as above, would miss a change that was
    // never announced.
    EXPECT_EQ(busyAsLastAnnounced, false) << "the end of the stop's follow-up must reach the views";
}

TEST_F(LiveSessionModelTest, ARecordingOfAnAccountNoLongerShownIsSavedButNotHandedOver)
{
    const QString id = startWithCaptions();
    ASSERT_FALSE(id.isEmpty());
    // Changed between the start and the stop, as when the user switches accounts while recording.
    // With the selection cleared as well, the stop has no reason to ask for insights.
    host.shownWorkspace = false;
    host.selected.reset();

    runCoro(live->stopLiveSession(), 30s);

    EXPECT_TRUE(host.callsOf(s("showStoppedRecording")).isEmpty());
    EXPECT_TRUE(host.callsOf(s("loadRecordingInsights")).isEmpty());
    // Saving must not depend on which account is shown; otherwise the captions of this session
    // would be lost with the switch.
    const std::optional<Recording> stored = LocalRecordingStore::load(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->transcriptSegments.isEmpty());
}

// The first attempt to create the session names a course and a notebook and is refused with 404;
// the model must then reload the trash once and try again without a destination.
TEST_F(LiveSessionModelTest, ARefusedDestinationReloadsTheTrashAndTheStartGoesOnWithoutIt)
{
    const QDateTime at = QDateTime::currentDateTimeUtc();
    // The host both lists this course and notebook and names them as the current ones, so the
    // start has a destination to send.
    host.courses = {RemoteCourseSpace{s("c1"), s("alice"), s("Biology"), {}, at, at}};
    host.notebooksOfCourse = std::vector<RemoteNotebook>{RemoteNotebook{s("n1"), s("alice"), s("c1"), s("Week 1"), {}, at, at}};
    host.courseID = s("c1");
    host.notebookID = s("n1");
    backend.queueAnswer("POST", "/api/v1/sessions", StandInAnswer::json(404, QByteArray("{}")));

    runCoro(live->startLiveSession(), 30s);

    const QList<RecordedRequest> creations = backend.requests("POST", "/api/v1/sessions");
    // Fatal, because the lines below index both requests.
    ASSERT_EQ(creations.size(), 2);
    EXPECT_EQ(creations[0].jsonObject().value(s("courseSpaceId")).toString(), s("c1"));
    EXPECT_EQ(creations[0].jsonObject().value(s("notebookId")).toString(), s("n1"));
    // The keys must be missing altogether, not sent as null or empty.
    EXPECT_FALSE(creations[1].jsonObject().contains(s("courseSpaceId")));
    EXPECT_FALSE(creations[1].jsonObject().contains(s("notebookId")));
    EXPECT_EQ(host.callsOf(s("reloadTrashedContainers")).size(), 1);
    EXPECT_TRUE(live->session().isRecording.get());
    // Ends the running session inside the test, so that TearDown() does not have to destroy the
    // model in the middle of a recording.
    runCoro(live->stopLiveSession(), 30s);
}

} // namespace
