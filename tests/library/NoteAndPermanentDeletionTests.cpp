// Notes moved and deleted, and everything in "Recently Deleted" deleted for good, against
// the stand-in: pending edits written first, the selection handed on, the failure texts,
// the local audio and metadata files purged with their recordings, and a second device of
// the account seeing each change after one listing cycle.

#include "library/LibraryDeletionTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "model/Defaults.h"
#include "standin/StandInServer.h"
#include "workbench/NoteModelTestSupport.h"

using namespace LibraryDeletionTest;
using namespace NoteModelTest;

namespace {

using Reason = RecordingDismissal::Reason;

class NoteAndPermanentDeletionTest : public DeletionTest
{
protected:
    // A note sync that starts now. The model skips a sync asked for while one runs, and the
    // one running (a note write schedules one) may have read the outbox before the change
    // the test has just made, so this waits for the model to be idle first.
    static void syncNotesNow(WorkbenchModel &m)
    {
        // On a timeout ASSERT_TRUE leaves only this helper, so no sync is started and the calling
        // test goes on, already marked as failed.
        ASSERT_TRUE(waitUntil([&] { return !m.notes().state().isSyncingNotes.get(); }));
        runCoro(m.notes().syncNotes());
    }
    // A new note of the signed-in account, selected; with `synced` it is on the service.
    Note newNote(const QString &text, bool synced = false)
    {
        // Creating a note also selects it. The id is read from the selection, and the text goes in
        // through the call that edits the selected note.
        runCoro(model->notes().createNote(std::nullopt));
        const QString id = *model->notes().state().selectedNoteID.get();
        model->notes().updateSelectedNoteDocument(paragraphDocument(text));
        // Writes the text to the store now. Without this the edit could still be pending when a
        // test reads the stored revision or starts a sync.
        runCoro(model->notes().flushNoteSaves());
        if (synced) {
            syncNotesNow(*model);
            EXPECT_EQ(model->notes().state().noteSyncError.get(), std::nullopt);
        }
        // Read last, because a sync may have filed the note in another course. The result is a
        // copy that does not follow later changes, so tests look the note up again where its
        // present state matters.
        return *shownNote(*model, id);
    }
    // Looks at the model's trash list only. The stored copy is a separate check, since a purge has
    // to clear both.
    [[nodiscard]] bool inNoteTrash(const QString &id) const
    {
        return std::ranges::any_of(model->notes().state().trashedNotes.get(), [&](const Note &n) { return n.id == id; });
    }
    // The course holds recording `id` (listed, with files here); then the course goes to
    // "Recently Deleted" with it, and the trash listings show both.
    RemoteTrashedContainer trashedCourseWith(const QString &id)
    {
        // The recording is seeded inside the course and its files are written before the cycle, so
        // the model lists it as a course member that is also on this computer.
        const RemoteCourseSpace physics = course(s("Physics"));
        seed(id, physics.id);
        onDisk(id);
        cycle(*model);
        (void)runCoro(client().trashContainer(LibraryContainerKind::courseSpace, physics.id));
        // The course was trashed through the client, past the model, so the model learns of it
        // only from this reload.
        runCoro(model->library().reloadTrashedContainers());
        EXPECT_TRUE(inTrash(id));
        EXPECT_EQ(model->library().state().trashedContainers.get().size(), 1u);
        // The course is the only trashed container, which the size check above confirms, so the
        // front entry is the one wanted.
        return model->library().state().trashedContainers.get().front();
    }
    // Recording `id` listed with its files and a queued upload, then moved to the trash.
    Recording trashedRecording(const QString &id)
    {
        // The deletion goes straight to the service, so the model does no local clean-up. The
        // files and the queued upload are still here when a test starts its purge.
        seed(id);
        const Recording here = onDisk(id);
        cycle(*model);
        queueUpload(id);
        (void)runCoro(client().deleteRecording(id));
        runCoro(model->library().reloadTrashedContainers());
        EXPECT_TRUE(inTrash(id));
        return here;
    }
};

// Moving must first write the open draft and then change the place. The `note` passed in is a copy
// from before the edit and still says "first", so the stored text shows that the draft was used
// and not the argument.
TEST_F(NoteAndPermanentDeletionTest, AMovedNoteKeepsItsPendingEditsAndTakesTheNewPlace)
{
    signedIn();
    const Note note = newNote(s("first"));
    // The base for counting writes: with revision r here, the pending edit gives r + 1 and the
    // move r + 2.
    const qint64 revision = storedNote(*noteStore, note.id)->revision;
    // Not flushed on purpose: the edit is still pending when the move begins.
    model->notes().updateSelectedNoteDocument(paragraphDocument(s("edited")));
    const RemoteNotebook optics{s("nb-optics"), s("user-1"), s("c-physics"), s("Optics"), std::nullopt, {}, {}};

    runCoro(model->notes().moveNote(note, optics));

    const std::optional<Note> stored = storedNote(*noteStore, note.id);
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_EQ(stored->notebookId, s("nb-optics"));
    EXPECT_EQ(stored->courseSpaceId, s("c-physics"));
    EXPECT_EQ(stored->plainText, s("edited"));
    EXPECT_EQ(stored->revision, revision + 2) << "the pending edit, then the move";
    EXPECT_EQ(shownNote(*model, note.id)->notebookId, s("nb-optics"));
    // The list must carry the same revision as the store, not that of the write before it.
    EXPECT_EQ(shownNote(*model, note.id)->revision, stored->revision);
}

// Deletes the selected note with an edit pending, then the same note again, then the last one
// left. The selection and the draft have to follow each step together.
TEST_F(NoteAndPermanentDeletionTest, ADeletedNoteGoesToTheTrashAndHandsOnTheSelection)
{
    // The revisions are counted here: a background sync (due 50 ms after each write) taking
    // the service's revision meanwhile must not run on its own.
    platform.manualTime = true;
    signedIn();
    const Note older = newNote(s("older"));
    // Created last, so this is the selected note and the next edit goes to it.
    const Note newer = newNote(s("newer"));
    const qint64 revision = storedNote(*noteStore, newer.id)->revision;
    model->notes().updateSelectedNoteDocument(paragraphDocument(s("newer, edited")));

    runCoro(model->notes().deleteNote(newer));
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_EQ(shownNote(*model, newer.id), nullptr);
    ASSERT_FALSE(model->notes().state().trashedNotes.get().empty());
    const Note &trashed = model->notes().state().trashedNotes.get().front();
    EXPECT_EQ(trashed.id, newer.id);
    EXPECT_TRUE(trashed.trashedAt);
    EXPECT_EQ(trashed.plainText, s("newer, edited"));
    // At least two revisions must be added: from 3, say, 4 would not be enough and 5 would.
    EXPECT_GT(storedNote(*noteStore, newer.id)->revision, revision + 1) << "the edit, the save, the trash";
    EXPECT_EQ(model->notes().state().selectedNoteID.get(), older.id);
    // The draft must change with the selection. Otherwise the deleted note's text would stand in
    // the editor under the id of the older note.
    EXPECT_EQ(model->notes().state().noteDraft.get().plainText(), s("older"));

    // Not listed any more: nothing happens.
    runCoro(model->notes().deleteNote(newer));
    EXPECT_EQ(std::ranges::count_if(model->notes().state().trashedNotes.get(), [&](const Note &n) { return n.id == newer.id; }),
              1);

    runCoro(model->notes().deleteNote(older));
    // With no note left there is no selection, and the draft becomes an empty document that still
    // names its schema.
    EXPECT_EQ(model->notes().state().selectedNoteID.get(), std::nullopt);
    EXPECT_EQ(model->notes().state().noteDraft.get().plainText(), QString());
    EXPECT_EQ(model->notes().state().noteDraft.get().schema, s("voxtide.note"));
}

// The pages of a note close on its announcement: each note that leaves the list is named
// once, after it left, and a note that only moves or comes back names none.
TEST_F(NoteAndPermanentDeletionTest, EachNoteThatLeavesTheListIsAnnouncedOnce)
{
    platform.manualTime = true;
    signedIn();
    const Note first = newNote(s("first"));
    const Note second = newNote(s("second"));
    const Note third = newNote(s("third"));
    const WorkbenchNotesState &notes = model->notes().state();
    // Each signal is stored as one set, so comparing the whole list checks how many announcements
    // came as well as which ids they named.
    QList<QSet<QString>> removed;
    QObject::connect(&notes, &WorkbenchNotesState::notesRemoved, [&](const QSet<QString> &ids) {
        for (const QString &id : ids)
            EXPECT_EQ(shownNote(*model, id), nullptr) << "announced while still listed";
        removed.append(ids);
    });

    runCoro(model->notes().deleteNote(first));
    // The repeated call finds the note no longer listed and must add no second announcement.
    runCoro(model->notes().deleteNote(first));
    EXPECT_EQ(removed, (QList<QSet<QString>>{{first.id}}));
    ASSERT_TRUE(inNoteTrash(first.id));
    // Only the first note has been trashed so far, so the front entry is that note.
    model->notes().applyRestoredNote(notes.trashedNotes.get().front());
    runCoro(model->notes().moveNote(*shownNote(*model, third.id),
                                    RemoteNotebook{s("nb-2"), s("user-1"), s("c-2"), s("Two"), std::nullopt, {}, {}}));
    EXPECT_EQ(removed.size(), 1) << "a restore and a move take no note away";
    ASSERT_NE(shownNote(*model, first.id), nullptr);

    // This note is purged straight from the list without going through the trash, and that also
    // counts as leaving it.
    EXPECT_TRUE(runCoro(model->notes().permanentlyDeleteNote(*shownNote(*model, second.id))));
    EXPECT_EQ(removed, (QList<QSet<QString>>{{first.id}, {second.id}}));
    // Three notes were made, the first came back and the second was purged, so the first and third
    // remain.
    EXPECT_EQ(notes.notes.get().size(), 2u);
}

// When the store refuses writes, a move or a deletion must report it and leave the note listed,
// out of the trash and in its old notebook.
TEST_F(NoteAndPermanentDeletionTest, ANoteThatCannotBeWrittenStaysWhereItWas)
{
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<void>(WorkbenchModel &, const Note &)> run;
        // Only the start of the message is compared; what follows the colon is the reason for the
        // failure.
        QString text;
    };
    // The deletion's text speaks of saving edits because a deletion writes them before it trashes
    // the note, and that first write is what fails.
    const Case cases[] = {
        {"move",
         [](WorkbenchModel &m, const Note &n) {
             return m.notes().moveNote(n, RemoteNotebook{s("nb-2"), s("user-1"), s("c-2"), s("Two"), std::nullopt, {}, {}});
         },
         s("Unable to move note: ")},
        {"deletion", [](WorkbenchModel &m, const Note &n) { return m.notes().deleteNote(n); },
         s("Unable to save the latest note edits: ")},
    };
    signedIn();
    const Note note = newNote(s("kept"));
    // Set only after newNote, which itself has to write to the store.
    failNoteWrites(*noteStore);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a message left by the case before cannot satisfy the
        // check.
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        runCoro(c.run(*model, note));
        EXPECT_TRUE(banner() && banner()->startsWith(c.text)) << banner().value_or(s("none")).toStdString();
        EXPECT_NE(shownNote(*model, note.id), nullptr);
        EXPECT_FALSE(inNoteTrash(note.id));
        EXPECT_EQ(storedNote(*noteStore, note.id)->notebookId, note.notebookId);
    }
    healNoteWrites(*noteStore);
}

// A note the service never saw is purged without a request. A synced one must be deleted on the
// service first, and its local copy goes only when that succeeds.
TEST_F(NoteAndPermanentDeletionTest, ATrashedNoteIsPurgedOnTheServiceOnlyWhenItWasSynced)
{
    // The first note must stay unsynced: the background sync due 50 ms after each write
    // would file it in the service's course on a slow machine; the test syncs by itself.
    platform.manualTime = true;
    signedIn();
    // The path has no "/api" prefix, as requestsTo expects it here; queueAnswer needs the prefix
    // and adds it below.
    const auto purgePath = [](const Note &n) { return "/v1/notes/" + n.id.toUtf8() + "/permanent"; };
    // Before any sync the note lies in this computer's own course and notebook.
    const Note local = newNote(s("only here"));
    runCoro(model->notes().deleteNote(local));
    EXPECT_TRUE(runCoro(model->notes().permanentlyDeleteNote(*storedNote(*noteStore, local.id))));
    EXPECT_EQ(requestsTo("DELETE", purgePath(local)), 0);
    EXPECT_EQ(storedNote(*noteStore, local.id), std::nullopt);
    EXPECT_FALSE(inNoteTrash(local.id));

    const Note synced = newNote(s("synced"), true);
    runCoro(model->notes().deleteNote(*shownNote(*model, synced.id)));
    // Carries the trashing to the service before the purge is asked for.
    syncNotesNow(*model);
    // Taken from the store after the sync, so it has the course the service gave it. The copy
    // returned by newNote predates the trashing.
    const Note trashedSynced = *storedNote(*noteStore, synced.id);
    ASSERT_NE(trashedSynced.courseSpaceId, local.courseSpaceId) << "the sync filed it in the service's course";
    backend.queueAnswer("DELETE", "/api" + purgePath(synced), StandInAnswer::json(500, R"({"error":"internal"})"));
    EXPECT_FALSE(runCoro(model->notes().permanentlyDeleteNote(trashedSynced)));
    ASSERT_TRUE(banner());
    EXPECT_TRUE(banner()->startsWith(s("Unable to permanently delete note: "))) << banner()->toStdString();
    // After a refusal the note stays both in the trash and in the store, so the user can try
    // again.
    EXPECT_TRUE(inNoteTrash(synced.id));
    EXPECT_TRUE(storedNote(*noteStore, synced.id));

    EXPECT_TRUE(runCoro(model->notes().permanentlyDeleteNote(trashedSynced)));
    // The refused attempt and the successful one make two requests.
    EXPECT_EQ(requestsTo("DELETE", purgePath(synced)), 2);
    EXPECT_EQ(storedNote(*noteStore, synced.id), std::nullopt);
    EXPECT_FALSE(inNoteTrash(synced.id));
}

TEST_F(NoteAndPermanentDeletionTest, ANotePurgedWhileTheServiceIsReadDoesNotComeBack)
{
    // What the service says of the trashed note, read before the purge, arrives after it:
    // from a sync's pull, which brings the trash back as the note's latest change, and
    // from a listing of the service's trash.
    struct Case
    {
        const char *name;
        QByteArray path;
        std::function<QCoro::Task<void>(WorkbenchModel &)> read;
    };
    const Case cases[] = {
        {"pull", "/api/v1/sync/pull", [](WorkbenchModel &m) { return m.notes().syncNotes(); }},
        {"trash listing", "/api/v1/notes/trash", [](WorkbenchModel &m) { return m.notes().reloadTrashedNotes(); }},
    };
    signedIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Note synced = newNote(s("synced"), true);
        runCoro(model->notes().deleteNote(*shownNote(*model, synced.id)));
        // The model must be idle before the answer is held. Otherwise the pull case's sync would
        // be skipped, or a sync already running could take the held answer.
        ASSERT_TRUE(waitUntil([&] { return !model->notes().state().isSyncingNotes.get(); }));

        // Shared ownership, because the server thread holds the answer on it while the test keeps
        // it for the release.
        const auto hold = std::make_shared<StandInHold>();
        backend.onServerThread(
            [&](StandInServer &server, StandInState &) { server.holdNextAnswer("GET", c.path, hold); });
        // Forgets earlier reads of the same path, so the wait below can end only on the request of
        // this read.
        backend.clearRequests();
        // A QCoro task starts running when it is called, so the request goes out while the test
        // carries on. The task is awaited after the release.
        QCoro::Task<void> reading = c.read(*model);
        ASSERT_TRUE(waitUntil([&] { return !backend.requests("GET", c.path).isEmpty(); }));
        // The purge runs from start to finish while the read is still waiting for its answer.
        EXPECT_TRUE(runCoro(model->notes().permanentlyDeleteNote(*storedNote(*noteStore, synced.id))));
        backend.onServerThread([&](StandInServer &, StandInState &) { hold->release(); });
        runCoro(std::move(reading));

        // Checked after the read has finished, as the late answer could bring the note back to the
        // store as well as to the trash list.
        EXPECT_EQ(storedNote(*noteStore, synced.id), std::nullopt);
        EXPECT_FALSE(inNoteTrash(synced.id));
    }
}

// A completed course purge also clears its member recordings: audio, metadata and trash entry go,
// and the id is kept as dismissed with cloudDeleted.
TEST_F(NoteAndPermanentDeletionTest, APurgedCourseTakesItsRecordingsFilesFromThisComputer)
{
    signedIn();
    const RemoteTrashedContainer physics = trashedCourseWith(s("rec-1"));
    // The files have to be there beforehand, or finding them gone afterwards would prove nothing.
    ASSERT_TRUE(hasFiles(s("rec-1")));
    ASSERT_TRUE(model->library().state().supportsContainerTrash.get());

    runCoro(model->library().permanentlyDeleteTrashedContainer(physics));

    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_TRUE(model->library().state().trashedContainers.get().empty());
    EXPECT_FALSE(QFile::exists(audioPath(s("rec-1"))));
    EXPECT_FALSE(QFile::exists(LocalRecordingStore::metadataURL(s("rec-1")).toLocalFile()));
    EXPECT_EQ(dismissal(s("rec-1")), Reason::cloudDeleted);
    EXPECT_FALSE(inTrash(s("rec-1")));
}

// A 202 means the service has accepted the purge but not finished it. The course stays listed as
// purging, and its members' files must not be removed yet.
TEST_F(NoteAndPermanentDeletionTest, ACoursePurgeTheServiceFinishesLaterKeepsItsMembersForThen)
{
    signedIn();
    const RemoteTrashedContainer physics = trashedCourseWith(s("rec-1"));
    backend.queueAnswer("DELETE", "/api/v1/course-spaces/" + physics.id.toUtf8() + "/permanent",
                        StandInAnswer::json(202, "{}"));
    // Taken before the purge, so the later comparison shows that the accepted purge counted as a
    // container change.
    const qint64 stamp = ModelTestAccess::bookkeeping(model->library()).lastContainerMutation;

    runCoro(model->library().permanentlyDeleteTrashedContainer(physics));

    EXPECT_GT(ModelTestAccess::bookkeeping(model->library()).lastContainerMutation, stamp);
    EXPECT_EQ(model->library().state().trashedContainers.get().front().state, TrashGroupState::purging);
    // The member ids are kept under the course's id, here one entry holding "rec-1", so it is
    // still known whose files belong to this purge.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).purgingContainerMembers.value(physics.id), QSet<QString>{s("rec-1")});
    EXPECT_TRUE(hasFiles(s("rec-1")));
}

// Whatever the reason for the refusal, the course stays in the trash and the recording's files
// stay on disk; only the banner differs.
TEST_F(NoteAndPermanentDeletionTest, AFailedCoursePurgeSaysWhy)
{
    struct Case
    {
        const char *name;
        StandInAnswer answer;
        // Without a value the refusal is silent and the banner must stay empty.
        std::optional<QString> text;
    };
    // The first two cases have the same status, 409, so the message has to be chosen by the code
    // in the body.
    const Case cases[] = {
        {"not in the trash", StandInAnswer::json(409, R"({"code":"not_trashed"})"), std::nullopt},
        {"inside a trashed course", StandInAnswer::json(409, R"({"code":"parent_trashed"})"),
         s("It was deleted with its course. Delete the course permanently instead.")},
        {"anything else", StandInAnswer::json(500, R"({"error":"internal"})"), s("Unable to delete permanently: ")},
    };
    signedIn();
    // Trashed once for all cases. That works because a refused purge leaves the course in place
    // for the next one.
    const RemoteTrashedContainer physics = trashedCourseWith(s("rec-1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        backend.queueAnswer("DELETE", "/api/v1/course-spaces/" + physics.id.toUtf8() + "/permanent", c.answer);
        runCoro(model->library().permanentlyDeleteTrashedContainer(physics));
        if (c.text)
            EXPECT_TRUE(banner() && banner()->startsWith(*c.text)) << banner().value_or(s("none")).toStdString();
        else
            EXPECT_EQ(banner(), std::nullopt);
        EXPECT_EQ(model->library().state().trashedContainers.get().size(), 1u);
        EXPECT_TRUE(hasFiles(s("rec-1")));
    }
}

TEST_F(NoteAndPermanentDeletionTest, APurgedRecordingTakesItsFilesAndQueuedUploadFromThisComputer)
{
    signedIn();
    const Recording r = trashedRecording(s("rec-1"));
    // Passes the entry from the trash list, as a user would pick it there, and not the copy made
    // before the deletion.
    runCoro(model->library().permanentlyDeleteRecording(*std::ranges::find_if(
        model->library().state().trashedRecordings.get(), [&](const Recording &t) { return t.id == r.id; })));

    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_FALSE(QFile::exists(audioPath(r.id)));
    EXPECT_FALSE(QFile::exists(LocalRecordingStore::metadataURL(r.id).toLocalFile()));
    // The upload must leave the queue with the files, since the audio it would send is gone.
    EXPECT_FALSE(uploadQueued(r.id));
    EXPECT_EQ(dismissal(r.id), Reason::cloudDeleted);
    EXPECT_FALSE(inTrash(r.id));
}

// Separates refusals, which leave the recording in the trash, from a plain 404, which means the
// service no longer has it and the entry can go.
TEST_F(NoteAndPermanentDeletionTest, AFailedRecordingPurgeSaysWhyOrDropsWhatIsGone)
{
    struct Case
    {
        const char *name;
        StandInAnswer answer;
        std::optional<QString> text;
        bool leavesTrash;
    };
    // The order matters: "gone already" takes the recording out of the trash, so it comes last.
    // Two cases answer 404, and only the code parent_trashed keeps the first from being treated as
    // gone.
    const Case cases[] = {
        {"deleted with its course, though 404", StandInAnswer::json(404, R"({"code":"parent_trashed"})"),
         s("This recording was deleted with its course. Restore or delete the course instead."), false},
        {"not in the trash", StandInAnswer::json(409, R"({"code":"not_trashed"})"), std::nullopt, false},
        {"anything else", StandInAnswer::json(500, R"({"error":"internal"})"),
         s("Unable to delete the recording permanently: "), false},
        {"gone already", StandInAnswer::json(404, R"({"error":"not_found"})"), std::nullopt, true},
    };
    signedIn();
    const Recording r = trashedRecording(s("rec-1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        backend.queueAnswer("DELETE", "/api/v1/recordings/rec-1/permanent", c.answer);
        runCoro(model->library().permanentlyDeleteRecording(r));
        if (c.text)
            EXPECT_TRUE(banner() && banner()->startsWith(*c.text)) << banner().value_or(s("none")).toStdString();
        else
            EXPECT_EQ(banner(), std::nullopt);
        EXPECT_EQ(inTrash(r.id), !c.leavesTrash);
        // The id is dismissed as cloudDeleted exactly when the entry leaves the trash; a refusal
        // must not mark it.
        EXPECT_EQ(dismissal(r.id) == Reason::cloudDeleted, c.leavesTrash);
        EXPECT_TRUE(hasFiles(r.id)) << "the files stay unless the service deleted it";
        EXPECT_TRUE(uploadQueued(r.id));
    }
}

// While one purge waits for its answer, a second call for the same item must return without
// sending a request.
TEST_F(NoteAndPermanentDeletionTest, NotesAndCoursesAreEachDeletedOnceWhileInFlight)
{
    signedIn();
    const Note synced = newNote(s("synced"), true);
    runCoro(model->notes().deleteNote(*shownNote(*model, synced.id)));
    syncNotesNow(*model);
    const QByteArray notePurge = "/v1/notes/" + synced.id.toUtf8() + "/permanent";
    // The answer is held back, which keeps the first call in flight while the second one is made.
    backend.queueAnswer("DELETE", "/api" + notePurge, held(StandInAnswer::json(200, "{}")));
    const Note trashed = *storedNote(*noteStore, synced.id);
    QCoro::Task<bool> firstNote = model->notes().permanentlyDeleteNote(trashed);
    EXPECT_FALSE(runCoro(model->notes().permanentlyDeleteNote(trashed))) << "the second call purges nothing";
    // The first call is not disturbed by the second and still reports success.
    EXPECT_TRUE(runCoro(std::move(firstNote)));
    EXPECT_EQ(requestsTo("DELETE", notePurge), 1);

    const RemoteTrashedContainer physics = trashedCourseWith(s("rec-1"));
    const QByteArray coursePurge = "/v1/course-spaces/" + physics.id.toUtf8() + "/permanent";
    // This call returns no result, so the request count is the only evidence. Answering 500 leaves
    // the course in the trash, so a missing second request cannot be put down to the course being
    // gone.
    backend.queueAnswer("DELETE", "/api" + coursePurge, held(StandInAnswer::json(500, R"({"error":"internal"})")));
    QCoro::Task<void> first = model->library().permanentlyDeleteTrashedContainer(physics);
    runCoro(model->library().permanentlyDeleteTrashedContainer(physics));
    runCoro(std::move(first));
    EXPECT_EQ(requestsTo("DELETE", coursePurge), 1);
}

// Another computer of the same account, with a data folder of its own, lists the same
// cloud library. (The recordings here are cloud-only, so the recordings folder both see
// holds none of them.)
class SecondDeviceTest : public NoteAndPermanentDeletionTest
{
protected:
    void TearDown() override
    {
        // The second device was built on this fixture's backend and home folder, so it has to go
        // before the base class takes those down.
        other.reset();
        NoteAndPermanentDeletionTest::TearDown();
    }
    // Each call replaces the device made before it, so a test calls this once and keeps the
    // reference.
    WorkbenchModel &otherDevice() { return *other.emplace(backend, home() + s("/device-2"), anonymousOwnerID).model; }
    // One listing cycle (whose note sync pulls the other device's changes), then the notes'
    // trash as the Recently deleted page reloads it.
    static void catchUp(WorkbenchModel &m)
    {
        // The cycle's own note sync is the one that pulls: none may be running already.
        ASSERT_TRUE(waitUntil([&] { return !m.notes().state().isSyncingNotes.get(); }));
        cycle(m);
        runCoro(m.notes().reloadTrashedNotes());
    }
    // The pointer leads into the model's own list, so it is looked up again after every catchUp
    // instead of being kept.
    static const Recording *listedOn(const WorkbenchModel &m, const QString &id)
    {
        for (const Recording &r : m.recordings().state().recordings.get())
            if (r.id == id)
                return &r;
        return nullptr;
    }
    static bool hasNote(const std::vector<Note> &notes, const QString &id)
    {
        return std::ranges::any_of(notes, [&](const Note &n) { return n.id == id; });
    }

    // Empty until otherDevice() is called, so the second model starts only after the first has set
    // up the account's data.
    std::optional<SecondDevice> other;
};

// One device makes the changes and the other only catches up. Two rounds are played: first moves
// into a notebook, then a move out, deletions and a purge.
TEST_F(SecondDeviceTest, EachMoveAndDeletionReachesTheOtherDeviceAfterOneListingCycle)
{
    signedIn();
    // The first sync files the note in a course of the service, which stays the note context.
    const Note note = newNote(s("shared"), true);
    const RemoteCourseSpace physics = course(s("Physics"));
    const RemoteNotebook optics = notebook(s("Optics"), physics.id);
    for (const char *id : {"moved", "trashed", "purged"})
        seed(s(id));
    cycle(*model);
    WorkbenchModel &second = otherDevice();
    // The starting point: the second device must already show the recording and the note, so that
    // later differences come from the changes below.
    catchUp(second);
    ASSERT_NE(listedOn(second, s("moved")), nullptr);
    ASSERT_TRUE(hasNote(second.notes().state().notes.get(), note.id));

    runCoro(model->library().moveRecording(*listed(s("moved")), physics.id, optics.id));
    runCoro(model->notes().moveNote(*shownNote(*model, note.id), optics));
    // A note move is written on this device first and reaches the service with a sync. Without it
    // the other device would have nothing to pull.
    syncNotesNow(*model);
    catchUp(second);
    EXPECT_EQ(listedOn(second, s("moved"))->notebookId, optics.id);
    const auto secondCopy
        = std::ranges::find_if(second.notes().state().notes.get(), [&](const Note &n) { return n.id == note.id; });
    ASSERT_NE(secondCopy, second.notes().state().notes.get().end());
    EXPECT_EQ(secondCopy->notebookId, optics.id);

    // Two empty targets take the recording out of its course and notebook.
    runCoro(model->library().moveRecording(*listed(s("moved")), std::nullopt, std::nullopt));
    runCoro(model->library().deleteRecording(*listed(s("trashed")), true));
    runCoro(model->library().deleteRecording(*listed(s("purged")), true));
    // The purge takes its recording from the trash list, so "purged" had to be deleted in the
    // ordinary way just before.
    runCoro(model->library().permanentlyDeleteRecording(*std::ranges::find_if(
        model->library().state().trashedRecordings.get(), [](const Recording &t) { return t.id == s("purged"); })));
    runCoro(model->notes().deleteNote(*shownNote(*model, note.id)));
    syncNotesNow(*model);
    // No step failed on this device, so a mismatch below would lie in how the changes travel.
    EXPECT_EQ(banner(), std::nullopt);

    catchUp(second);
    EXPECT_EQ(listedOn(second, s("moved"))->courseSpaceId, std::nullopt);
    EXPECT_EQ(listedOn(second, s("trashed")), nullptr);
    // A trashed and a purged recording are both missing from the list; the trash tells them apart,
    // holding the first and not the second.
    EXPECT_TRUE(std::ranges::any_of(second.library().state().trashedRecordings.get(),
                                    [](const Recording &t) { return t.id == s("trashed"); }));
    EXPECT_EQ(listedOn(second, s("purged")), nullptr);
    EXPECT_FALSE(std::ranges::any_of(second.library().state().trashedRecordings.get(),
                                     [](const Recording &t) { return t.id == s("purged"); }));
    EXPECT_FALSE(hasNote(second.notes().state().notes.get(), note.id));
    EXPECT_TRUE(hasNote(second.notes().state().trashedNotes.get(), note.id));
}

} // namespace
