// A note edited while this computer's note sync could not get through, while the note's
// course went to Recently Deleted and came back (here, or on another computer of the
// account), against the stand-in: once the sync gets through, the edit is on the service,
// no conflict is left, and neither the edit nor the text before it is lost.

#include "library/LibraryRestoreTestSupport.h"

#include "notestore/LocalNoteStore.h"
#include "workbench/NoteModelTestSupport.h"

using namespace LibraryRestoreTest;
using namespace NoteModelTest;

namespace {

class TrashedCourseEditTest : public RestoreTest
{
protected:
    void SetUp() override
    {
        RestoreTest::SetUp();
        // No sync runs on a timer: only those the library operations and the test start.
        platform.manualTime = true;
        signedInWithTrash();
        physics = course(s("Physics"));
        lectures = notebook(s("Lectures"), physics.id);
    }
    void TearDown() override
    {
        other.reset();
        RestoreTest::TearDown();
    }

    // A note of user-1 in Physics › Lectures holding `text`, on the service and open here.
    QString syncedNote(const QString &text)
    {
        Note note = runCoro(noteStore->createNote(s("user-1"), physics.id, lectures.id, std::nullopt, std::nullopt));
        note.document = paragraphDocument(text);
        runCoro(noteStore->save(note, std::nullopt));
        runCoro(model->notes().syncNotes());
        EXPECT_EQ(model->notes().state().noteSyncError.get(), std::nullopt);
        EXPECT_EQ(serverNote(note.id).plainText, text);
        runCoro(model->notes().reloadNotes());
        (void)runCoro(model->notes().openNote(*shownNote(*model, note.id)));
        return note.id;
    }

    // Typed here and written to this computer's store; the sync after it does not get
    // through (the push fails, as it would offline).
    void editWhileTheSyncFails(const QString &text)
    {
        model->notes().updateSelectedNoteDocument(paragraphDocument(text));
        runCoro(model->notes().flushNoteSaves());
        failNextPush();
        runCoro(model->notes().syncNotes());
        EXPECT_NE(model->notes().state().noteSyncError.get(), std::nullopt);
    }
    void failNextPush() { refuseNext("POST", "/v1/sync/push", {503, R"({"error":"unavailable"})"}); }

    // The course goes to Recently Deleted and comes back through `device`'s library.
    static void trashAndRestorePhysics(WorkbenchModel &device, const RemoteCourseSpace &physics)
    {
        ASSERT_TRUE(runCoro(device.library().trashContainer({LibraryContainerKind::courseSpace, physics.id})));
        ASSERT_EQ(device.library().state().trashedContainers.get().size(), 1u);
        const RemoteTrashedContainer trashed = device.library().state().trashedContainers.get().front();
        ASSERT_EQ(runCoro(device.library().restoreTrashedContainer(trashed)),
                  ContainerRestoreOutcome::of(ContainerRestoreOutcome::Kind::restored));
    }

    // This computer's sync gets through again: the edit reaches the service whole, in its
    // course, with the text before it kept in the note's history, and nothing is left in
    // conflict or waiting.
    void expectTheEditOnTheServiceAfterTheSync(const QString &id, const QString &before, const QString &edit)
    {
        runCoro(model->notes().syncNotes());
        EXPECT_EQ(model->notes().state().noteSyncError.get(), std::nullopt);
        EXPECT_TRUE(model->notes().state().noteConflicts.get().empty());
        EXPECT_TRUE(runCoro(noteStore->conflicts(std::nullopt)).empty());
        EXPECT_TRUE(runCoro(noteStore->pendingMutations(id)).empty()) << "the edit still waits to be pushed";

        const Note onService = serverNote(id);
        EXPECT_EQ(onService.plainText, edit);
        EXPECT_EQ(onService.trashedAt, std::nullopt);
        EXPECT_EQ(onService.courseSpaceId, physics.id);
        EXPECT_EQ(onService.notebookId, lectures.id);
        QStringList texts;
        for (const RemoteNoteHistoryEntry &entry : serverHistory(id))
            texts.append(entry.note.plainText);
        EXPECT_TRUE(texts.contains(before)) << texts.join(s(" | ")).toStdString();

        const std::optional<Note> here = storedNote(*noteStore, id);
        ASSERT_TRUE(here);
        EXPECT_EQ(here->plainText, edit);
        EXPECT_EQ(here->revision, onService.revision);
        EXPECT_EQ(here->trashedAt, std::nullopt);
        EXPECT_EQ(shownNote(*model, id)->plainText, edit);
    }

    Note serverNote(const QString &id) const
    {
        Note found;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            found = state.noteSync.accounts[s("user-1")].notes.value(id);
        });
        return found;
    }
    std::vector<RemoteNoteHistoryEntry> serverHistory(const QString &id) const
    {
        std::vector<RemoteNoteHistoryEntry> history;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            history = state.noteSync.accounts[s("user-1")].revisions.value(id);
        });
        return history;
    }

    RemoteCourseSpace physics;
    RemoteNotebook lectures;
    std::optional<SecondDevice> other;
};

TEST_F(TrashedCourseEditTest, AnEditWaitingWhileItsCourseWasTrashedAndRestoredHereReachesTheService)
{
    const QString id = syncedNote(s("First law"));
    editWhileTheSyncFails(s("First law: inertia"));

    // Both operations sync the notes; those syncs do not get through either.
    failNextPush();
    failNextPush();
    trashAndRestorePhysics(*model, physics);
    ASSERT_EQ(backend.requests("POST", "/api/v1/sync/push").size(), 4);

    expectTheEditOnTheServiceAfterTheSync(id, s("First law"), s("First law: inertia"));
}

TEST_F(TrashedCourseEditTest, AnEditWaitingWhileAnotherComputerTrashedAndRestoredItsCourseReachesTheService)
{
    const QString id = syncedNote(s("Second law"));
    editWhileTheSyncFails(s("Second law: F = ma"));

    WorkbenchModel &device = *other.emplace(backend, home() + s("/device-2"), anonymousOwnerID).model;
    runCoro(device.library().reloadTrashedContainers());
    trashAndRestorePhysics(device, physics);

    expectTheEditOnTheServiceAfterTheSync(id, s("Second law"), s("Second law: F = ma"));

    // The other computer, which saw the note go and come back, takes the edit too.
    runCoro(device.notes().syncNotes());
    const std::optional<Note> there = storedNote(other->notes, id);
    ASSERT_TRUE(there);
    EXPECT_EQ(there->plainText, s("Second law: F = ma"));
    EXPECT_EQ(there->trashedAt, std::nullopt);
}

} // namespace
