// Moving and deleting recordings against the stand-in: the service's placement in the
// lists and the metadata file, "Remove from Course" with both keys null, the outcomes of a
// cloud deletion and their failure texts, a deletion from this computer that never loses
// audio the cloud does not have yet, and one request per item however often it is asked.

#include "library/LibraryDeletionTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QJsonDocument>

using namespace LibraryDeletionTest;

namespace {

using Reason = RecordingDismissal::Reason;

class RecordingDeletionTest : public DeletionTest
{
protected:
    // Signed in, with recording `id` listed from the cloud and its files here.
    Recording listedWithFiles(const QString &id, std::optional<QString> course = std::nullopt,
                              std::optional<QString> notebook = std::nullopt)
    {
        // The recording has to be on the service before cycle() runs, since that is what brings it
        // into the model's lists.
        seed(id, std::move(course), std::move(notebook));
        // The copy on disk is made without the course and notebook given to seed(), and it is this
        // copy that is returned. A recording seeded in c-old therefore still has no course in its
        // local file.
        const Recording here = onDisk(id);
        // Signs in once only, so tests can call this in a loop, or after signing in themselves,
        // and keep the same model.
        if (!model)
            signedIn();
        cycle(*model);
        EXPECT_TRUE(model->recordings().isCloudRecording(id));
        return here;
    }
    // Moves and waits for the outcome. An empty course means "Remove from Course", whatever
    // notebook is passed along.
    void move(const Recording &r, std::optional<QString> course, std::optional<QString> notebook)
    {
        runCoro(model->library().moveRecording(r, std::move(course), std::move(notebook)));
    }
    // With `cloud` the service is asked to delete the recording; without it just the copy on this
    // computer is to go. The longer limit leaves room for an upload that has to come first.
    void remove(const Recording &r, bool cloud) { runCoro(model->library().deleteRecording(r, cloud), 30s); }
};

TEST_F(RecordingDeletionTest, AMoveFollowsTheServiceAndRemoveFromCourseSendsNullForBothKeys)
{
    signedIn();
    const RemoteCourseSpace physics = course(s("Physics"));
    const RemoteNotebook optics = notebook(s("Optics"), physics.id);
    const Recording r = listedWithFiles(s("rec-1"));
    // Puts a copy among the detail recordings as well, so the test can see that a move updates
    // this third place besides the list and the metadata file.
    ModelTestAccess::state(model->recordings()).detailRecordings.modify([&](QHash<QString, Recording> &d) {
        d.insert(r.id, r);
        return true;
    });
    const qint64 before = ModelTestAccess::bookkeeping(model->recordings()).lastRecordingMutation;

    move(r, physics.id, optics.id);
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_GT(ModelTestAccess::bookkeeping(model->recordings()).lastRecordingMutation, before);
    // The list, the detail copy and the file on disk are checked one by one, because each holds
    // its own copy of the placement.
    EXPECT_EQ(listed(r.id)->notebookId, optics.id);
    EXPECT_EQ(model->recordings().state().detailRecordings.get().value(r.id).courseSpaceId, physics.id);
    EXPECT_EQ(LocalRecordingStore::load(r.id)->notebookId, optics.id);

    // Drops the requests made so far, so the next one counted is the removal.
    backend.clearRequests();
    // The notebook is still passed on purpose: a recording taken out of its course cannot stay in
    // that course's notebook, so this id must not be sent.
    move(r, std::nullopt, optics.id);
    ASSERT_EQ(backend.requests().size(), 1);
    const QJsonObject body = backend.requests().front().jsonObject();
    // isNull() is false for a key that is missing, as Qt reports that as undefined. The check
    // therefore proves that the key was sent with an explicit null.
    EXPECT_TRUE(body.value(s("courseSpaceId")).isNull()) << body.value(s("courseSpaceId")).type();
    EXPECT_TRUE(body.value(s("notebookId")).isNull()) << body.value(s("notebookId")).type();
    for (const std::optional<QString> &placement :
         {listed(r.id)->courseSpaceId, listed(r.id)->notebookId,
          model->recordings().state().detailRecordings.get().value(r.id).notebookId,
          LocalRecordingStore::load(r.id)->courseSpaceId,
          LocalRecordingStore::load(r.id)->notebookId})
        EXPECT_EQ(placement, std::nullopt);
}

TEST_F(RecordingDeletionTest, ARecordingOnlyOnThisComputerIsNotMoved)
{
    signedIn();
    const Recording here = onDisk(s("here-only"));
    // Signing in has made requests of its own; without this the emptiness check below would count
    // them.
    backend.clearRequests();
    move(here, s("c-1"), std::nullopt);
    EXPECT_TRUE(backend.requests().isEmpty());
    // The move is passed over silently: no request and no error either.
    EXPECT_EQ(banner(), std::nullopt);
}

TEST_F(RecordingDeletionTest, AFailedMoveSaysWhyAndChangesNothing)
{
    struct Case
    {
        const char *name;
        StandInAnswer answer;
        // Compared as a beginning, so a message may go on with details of the failure.
        std::optional<QString> text; // none: no message
        // Whether the answer shows that the trash here is out of date, so that the model should
        // fetch the deleted courses again.
        bool reloadsTrash;
    };
    // The code in the body decides, not the status alone. A 409 is silent for recording_trashed
    // but names the course for container_trashed; a 404 means an erasure for purge_in_progress and
    // otherwise a missing course.
    const Case cases[] = {
        {"trashed meanwhile", StandInAnswer::json(409, R"({"code":"recording_trashed"})"), std::nullopt, true},
        {"being purged, though 404", StandInAnswer::json(404, R"({"code":"purge_in_progress"})"),
         s("This recording is being permanently deleted."), false},
        {"course trashed", StandInAnswer::json(409, R"({"code":"container_trashed"})"),
         s("That course was deleted. Choose another."), true},
        {"course gone", StandInAnswer::json(404, R"({"error":"not_found"})"),
         s("That course was deleted. Choose another."), true},
        {"anything else", StandInAnswer::json(500, R"({"error":"internal","message":"Down"})"),
         s("Unable to move the recording: "), false},
    };
    const Recording r = listedWithFiles(s("rec-1"), s("c-old"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the message of the case before, which could otherwise pass for the message of
        // this one.
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        backend.queueAnswer("PATCH", "/api/v1/recordings/rec-1", c.answer);
        // Forgets past requests but keeps the answer queued just above, so the trash requests
        // counted below belong to this move.
        backend.clearRequests();
        move(r, s("c-new"), std::nullopt);
        if (c.text)
            EXPECT_TRUE(banner() && banner()->startsWith(*c.text)) << banner().value_or(s("none")).toStdString();
        else
            EXPECT_EQ(banner(), std::nullopt);
        EXPECT_EQ(requestsTo("GET", "/v1/course-spaces/trash") > 0, c.reloadsTrash);
        // The list must show the old course after a failure, which also lets the next case start
        // from the same placement.
        EXPECT_EQ(listed(r.id)->courseSpaceId, s("c-old"));
        EXPECT_EQ(LocalRecordingStore::load(r.id)->courseSpaceId, std::nullopt) << "the file is left as it was";
    }
}

TEST_F(RecordingDeletionTest, MovedToRecentlyDeletedKeepsTheFilesAndPutsTheTrashDatesOnTheCopy)
{
    const Recording r = listedWithFiles(s("rec-1"));
    remove(r, true);

    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_EQ(listed(r.id), nullptr);
    EXPECT_FALSE(model->recordings().isCloudRecording(r.id));
    // An empty list has no front(), so the test stops here instead of reading one.
    ASSERT_FALSE(model->library().state().trashedRecordings.get().empty());
    const Recording &first = model->library().state().trashedRecordings.get().front();
    EXPECT_EQ(first.id, r.id);
    EXPECT_TRUE(first.trashedAt);
    // The recording must appear once. Adding it on deletion and again from the service's own list
    // would show it twice.
    EXPECT_EQ(std::ranges::count_if(model->library().state().trashedRecordings.get(),
                                    [&](const Recording &t) { return t.id == r.id; }),
              1);
    // The dismissal tells apart a recording that can still be restored from one that is gone for
    // good, which has cloudDeleted in the next test.
    EXPECT_EQ(dismissal(r.id), Reason::cloudTrashed);
    EXPECT_TRUE(QFile::exists(audioPath(r.id)));
    // Loaded from disk again, so this shows that the dates were written and not just set in
    // memory.
    EXPECT_TRUE(LocalRecordingStore::load(r.id)->trashedAt);
    EXPECT_TRUE(LocalRecordingStore::load(r.id)->purgeAfter);
    EXPECT_EQ(model->library().state().libraryNotice.get(), s("Move to Recently Deleted. You can restore it for 30 days."));
}

TEST_F(RecordingDeletionTest, DeletedEverywhereOrBeingPurgedTheCopyHereGoesToo)
{
    struct Case
    {
        const char *name;
        StandInAnswer answer;
        // Whether the answer shows a service without a trash: a plain 200 with "deleted" turns the
        // support flag off, while a 202 leaves it on.
        bool trashTurnsOff;
    };
    const Case cases[] = {
        {"deleted everywhere", StandInAnswer::json(200, R"({"deleted":true})"), true},
        {"purge under way", StandInAnswer::json(202, "{}"), false},
    };
    signedIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case its own recording, "deleted-everywhere" and "purge-under-way", because
        // the case erases what it works on.
        const QString id = QString::fromUtf8(c.name).replace(u' ', u'-');
        const Recording r = listedWithFiles(id);
        // A waiting upload must leave the queue with the files; its audio would be gone by the
        // time the queue got to it.
        queueUpload(id);
        // Set again for each case, since the first one turns it off and the second has to show
        // that it stays on.
        ModelTestAccess::state(model->library()).supportsRecordingTrash.set(true);
        backend.queueAnswer("DELETE", "/api/v1/recordings/" + id.toUtf8(), c.answer);
        remove(r, true);

        EXPECT_EQ(banner(), std::nullopt);
        EXPECT_FALSE(hasFiles(id));
        EXPECT_FALSE(uploadQueued(id));
        EXPECT_EQ(dismissal(id), Reason::cloudDeleted);
        EXPECT_EQ(listed(id), nullptr);
        EXPECT_FALSE(inTrash(id));
        EXPECT_EQ(model->library().state().supportsRecordingTrash.get(), !c.trashTurnsOff);
        EXPECT_EQ(model->library().state().libraryNotice.get(), s("Recording deleted permanently."));
    }
}

TEST_F(RecordingDeletionTest, AFailedCloudDeletionSaysWhyAndKeepsEverything)
{
    struct Case
    {
        const char *name;
        std::optional<StandInAnswer> answer; // none: the recording is being recorded
        QString text;
    };
    const Case cases[] = {
        {"being recorded here", std::nullopt, s("Stop the active recording before deleting it")},
        {"still running on the service", StandInAnswer::json(409, R"({"code":"recording_active"})"),
         s("This recording is still in progress. Stop it before deleting it.")},
        {"anything else", StandInAnswer::json(500, R"({"error":"internal","message":"Down"})"),
         s("Unable to delete the cloud recording: ")},
    };
    const Recording r = listedWithFiles(s("rec-1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        // Makes the recording look as if it were being recorded in the case without an answer, and
        // ends that state for the others.
        ModelTestAccess::bookkeeping(model->live()).activeRecordingID = c.answer ? std::nullopt : std::optional(r.id);
        // Queued only when a request is expected. An answer nobody fetched would stay behind and
        // be served to the next case.
        if (c.answer)
            backend.queueAnswer("DELETE", "/api/v1/recordings/rec-1", *c.answer);
        backend.clearRequests();
        remove(r, true);
        EXPECT_TRUE(banner() && banner()->startsWith(c.text)) << banner().value_or(s("none")).toStdString();
        // The active recording must be refused before anything is sent; the other two refusals
        // come from the service.
        EXPECT_EQ(backend.requests().isEmpty(), !c.answer);
        EXPECT_NE(listed(r.id), nullptr);
        EXPECT_TRUE(hasFiles(r.id));
        // A dismissal would hide the recording from the list although the deletion failed.
        EXPECT_EQ(dismissal(r.id), std::nullopt);
    }
}

TEST_F(RecordingDeletionTest, DeletedFromThisComputerTheCloudCopyStaysAndItStopsPlaying)
{
    const Recording r = listedWithFiles(s("rec-1"));
    playback->load(r.id, LocalRecordingStore::audioFileURL(r));
    // Playback has to be running, or the checks that it stops would pass without proving anything.
    ASSERT_TRUE(playback->play());
    remove(r, false);
    EXPECT_EQ(banner(), std::nullopt);
    // The player must let go of the recording altogether, not merely pause, as the file it was
    // playing no longer exists.
    EXPECT_EQ(playback->recordingID(), std::nullopt);
    EXPECT_FALSE(playback->isPlaying());
    EXPECT_FALSE(hasFiles(r.id));
    EXPECT_EQ(dismissal(r.id), Reason::deviceOnly);
    EXPECT_EQ(listed(r.id), nullptr);
    // The reason deviceOnly and the missing request go together: the recording is dismissed here
    // while the cloud keeps its copy.
    EXPECT_EQ(requestsTo("DELETE", "/v1/recordings/rec-1"), 0);
}

// The dialog promises a cloud copy; while the audio still waits for its upload, the file
// here is the only audio there is.
TEST_F(RecordingDeletionTest, AudioStillQueuedForUploadGoesUpBeforeTheCopyHereIsDeleted)
{
    const Recording r = listedWithFiles(s("rec-1"));
    queueUpload(r.id);
    remove(r, false);

    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_FALSE(uploadQueued(r.id));
    // Stays empty if the service has no audio for the recording, which differs from audio that
    // arrived with no bytes.
    std::optional<QByteArray> cloudAudio;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        if (const AudioState::Object *object = state.audio.exportable(s("user-1"), r.id))
            cloudAudio = object->data.value_or(QByteArray());
    });
    // Compares the bytes and not just the presence of an object, because after this deletion the
    // cloud copy is the only one left.
    EXPECT_EQ(cloudAudio, QByteArray("audio of rec-1"));
    EXPECT_FALSE(hasFiles(r.id));
    EXPECT_EQ(dismissal(r.id), Reason::deviceOnly);
}

TEST_F(RecordingDeletionTest, AudioThatCannotUploadNowKeepsTheCopyHere)
{
    const Recording r = listedWithFiles(s("rec-1"));
    queueUpload(r.id);
    // Fails the first step of the upload, where the audio is registered, so no bytes reach the
    // service.
    backend.queueAnswer("POST", "/api/v1/recordings/rec-1/audio-objects",
                        StandInAnswer::json(503, R"({"error":"unavailable"})"));
    remove(r, false);

    ASSERT_TRUE(banner());
    EXPECT_TRUE(banner()->startsWith(s("Its audio hasn't uploaded yet"))) << banner()->toStdString();
    // The entry in the queue and the file must both survive: with either one gone, the audio could
    // no longer be uploaded later.
    EXPECT_TRUE(uploadQueued(r.id));
    EXPECT_TRUE(QFile::exists(audioPath(r.id)));
    EXPECT_NE(listed(r.id), nullptr);
    EXPECT_EQ(dismissal(r.id), std::nullopt);
}

// The user asks again right after an upload failed: the back-off that the queue's own
// drains wait out does not hold back a deletion the user asked for, which tries the upload
// at once, also while a drain of the queue is still running.
TEST_F(RecordingDeletionTest, ADeletionRightAfterAFailedUploadTriesTheUploadAtOnce)
{
    const auto registration = [](const QString &id) { return "/api/v1/recordings/" + id.toUtf8() + "/audio-objects"; };
    const StandInAnswer unavailable = StandInAnswer::json(503, R"({"error":"unavailable"})");
    // The first round deletes after a drain has failed and ended, the second while another drain
    // is still busy.
    for (const bool whileDraining : {false, true}) {
        SCOPED_TRACE(whileDraining ? "while a drain runs" : "after the failed drain");
        // Separate recordings, because the first round ends with the files of rec-1 deleted.
        const QString id = whileDraining ? s("rec-2") : s("rec-1");
        const Recording r = listedWithFiles(id);
        queueUpload(r.id);
        backend.queueAnswer("POST", registration(id), unavailable);
        runCoro(model->recordings().drainAudioUploadOutbox(), 30s);
        ASSERT_TRUE(uploadQueued(r.id));
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        // The attempts so far, including the failed one. A larger number after the deletion proves
        // that the upload was tried again.
        const qsizetype tried = backend.requests("POST", registration(id)).size();

        // Keeps the second drain alive across the deletion; in the first round it stays empty.
        std::optional<QCoro::Task<void>> draining;
        if (whileDraining) {
            // Another recording's slow upload keeps that drain busy while the user asks.
            const QString other = s("rec-slow");
            onDisk(other);
            queueUpload(other);
            // The answer is held back, so the drain is still waiting for it when remove() is
            // called.
            backend.queueAnswer("POST", registration(other), held(unavailable));
            // Started but not awaited: the coroutine runs up to its first wait and then leaves the
            // test free to go on.
            draining = model->recordings().drainAudioUploadOutbox();
        }
        remove(r, false);
        // The drain is run to its end before the checks, so no request is left open when the next
        // round or the teardown begins.
        if (draining)
            runCoro(std::move(*draining), 30s);

        // The slow drain's own failure may speak; the deletion does not refuse.
        EXPECT_FALSE(banner() && banner()->startsWith(s("Its audio hasn't uploaded yet")));
        // The retry came from the deletion itself; had it waited for the back-off, the copy here
        // would have been kept with an error.
        EXPECT_GT(backend.requests("POST", registration(id)).size(), tried);
        EXPECT_FALSE(uploadQueued(r.id));
        EXPECT_FALSE(hasFiles(r.id));
        EXPECT_EQ(dismissal(r.id), Reason::deviceOnly);
        EXPECT_EQ(listed(r.id), nullptr);
    }
}

// A double click or a repeated key: the second call while the first is in flight sends
// nothing.
TEST_F(RecordingDeletionTest, EachDestructiveRequestIsSentOnceWhileInFlight)
{
    struct Case
    {
        const char *name;
        QByteArray method;
        QByteArray path;
        // Returns the task without waiting for it, so that the test can have two calls under way
        // at once.
        std::function<QCoro::Task<void>(WorkbenchModel &, const Recording &)> start;
    };
    const Case cases[] = {
        {"cloud deletion", "DELETE", "/v1/recordings/rec-1",
         [](WorkbenchModel &m, const Recording &r) { return m.library().deleteRecording(r, true); }},
        {"permanent deletion", "DELETE", "/v1/recordings/rec-1/permanent",
         [](WorkbenchModel &m, const Recording &r) { return m.library().permanentlyDeleteRecording(r); }},
    };
    const Recording r = listedWithFiles(s("rec-1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Held back so the first call is still open during the second. It ends in a 500, which
        // leaves the recording in place for the next case.
        backend.queueAnswer(c.method, "/api" + c.path, held(StandInAnswer::json(500, R"({"error":"internal"})")));
        backend.clearRequests();
        // A QCoro task begins to run when it is called, so the item is already marked busy on the
        // next line, before any answer.
        QCoro::Task<void> first = c.start(*model, r);
        EXPECT_TRUE(model->library().isLibraryItemBusy(LibraryModel::recordingItemKey(r.id)));
        // The second call has to finish by itself while the first is still waiting. It sends
        // nothing, so it needs no answer of its own.
        runCoro(c.start(*model, r));
        runCoro(std::move(first));
        EXPECT_EQ(requestsTo(c.method, c.path), 1);
        // The mark is removed after a failure too; if it stayed, the user could not try the
        // deletion again.
        EXPECT_FALSE(model->library().isLibraryItemBusy(LibraryModel::recordingItemKey(r.id)));
    }
}

} // namespace
