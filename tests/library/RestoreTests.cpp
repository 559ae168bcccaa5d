// Restoring from Recently Deleted against the stand-in: courses and notebooks, cloud
// recordings and notes, their outcomes and refusals, the listing-number stamps, and where a
// note goes when its own place is gone.

#include "library/LibraryRestoreTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "notestore/LocalNoteStore.h"
#include "standin/StandInLibrarySeed.h"

using namespace LibraryRestoreTest;

namespace {

using ContainerKind = ContainerRestoreOutcome::Kind;
using RestoreKind = LibraryRestoreOutcome::Kind;

RemoteTrashedContainer trashedCourse(const QString &id, const QString &groupID)
{
    RemoteTrashedContainer c;
    c.id = id;
    c.kind = LibraryContainerKind::courseSpace;
    c.name = s("Course ") + id;
    c.trashGroupId = groupID;
    return c;
}

// The tests tell notebooks apart in time by the day alone: a later day means a later update, and
// equal days make a tie.
RemoteNotebook listedNotebook(const QString &id, const QString &courseID, const QString &name, int day)
{
    RemoteNotebook n;
    n.id = id;
    n.courseSpaceId = courseID;
    n.name = name;
    n.updatedAt = QDateTime(QDate(2026, 3, day), QTime(9, 0), Qt::UTC);
    return n;
}

class RestoreContainerTest : public RestoreTest
{
};

// The full round trip: a course is trashed on the server, leaves the list of courses, and comes
// back through the entry the trash shows for it.
TEST_F(RestoreContainerTest, ARestoredCourseComesBackAndStampsBothKinds)
{
    signedInWithTrash();
    const RemoteCourseSpace physics = course(s("Physics"));
    course(s("Chemistry"));
    reloadTrash();
    ASSERT_TRUE(runCoro(model->library().trashContainer({LibraryContainerKind::courseSpace, physics.id})));
    ASSERT_FALSE(courseNames().contains(s("Physics")));
    // A copy, not a reference, because the restore empties the list it is taken from.
    const RemoteTrashedContainer trashed = model->library().state().trashedContainers.get().front();
    EXPECT_EQ(model->library().trashedContainer(trashed.trashGroupId), trashed);
    // Asking without a group id is allowed and finds nothing, so callers may pass on an optional
    // id unchecked.
    EXPECT_EQ(model->library().trashedContainer(std::nullopt), std::nullopt);
    // Read after the trashing, so that only the numbers taken by the restore are counted.
    const qint64 before = model->account().lastListingNumber();

    EXPECT_EQ(runCoro(model->library().restoreTrashedContainer(trashed)), ContainerRestoreOutcome::of(ContainerKind::restored));

    const WorkbenchLibraryState &library = model->library().state();
    // A course brings its recordings back with it, so one restore takes two numbers, first for
    // containers and then for recordings. With 7 as the last number before, the stamps become 8
    // and 9.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).lastContainerMutation, before + 1);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).lastRecordingMutation, before + 2);
    EXPECT_TRUE(library.trashedContainers.get().empty());
    EXPECT_TRUE(courseNames().contains(s("Physics")));
    EXPECT_EQ(banner(), std::nullopt);
}

// The refusal test below turns supportsContainerTrash on after the same signedIn(). Without that
// step the restore fails inside the model: the count of requests stays at zero and no banner
// appears.
TEST_F(RestoreContainerTest, WithoutTheContainerLibraryNothingIsSent)
{
    signedIn();
    EXPECT_EQ(runCoro(model->library().restoreTrashedContainer(trashedCourse(s("cs_1"), s("tg_1")))),
              ContainerRestoreOutcome::of(ContainerKind::failed));
    EXPECT_EQ(requestsTo("POST", "/v1/course-spaces/cs_1/restore"), 0);
    EXPECT_EQ(banner(), std::nullopt);
}

TEST_F(RestoreContainerTest, EachRefusalHasItsOutcome)
{
    // One server answer and what must follow from it, both in the outcome and in the trash list. A
    // state is compared only when the entry is still listed, so cases that remove it leave the
    // state empty.
    struct Case
    {
        const char *why;
        Refusal refusal;
        ContainerRestoreOutcome outcome;
        bool staysListed;
        std::optional<TrashGroupState> state; // of the listed entry afterwards
        bool bannerShown;
    };
    // Three answers share status 409 and are told apart by their code, and one of them,
    // not_trashed, counts as a success because the course is already where it should be. A 410
    // means purged with or without a readable body. Anything unrecognised becomes a plain failure,
    // the one case that keeps the entry as it was and raises a banner.
    const Case cases[] = {
        {"being purged", {409, R"({"code":"purge_in_progress"})"},
         ContainerRestoreOutcome::of(ContainerKind::purgeInProgress), true, TrashGroupState::purging, false},
        {"already back", {409, R"({"code":"not_trashed"})"}, ContainerRestoreOutcome::of(ContainerKind::restored),
         false, std::nullopt, false},
        {"its course is in the trash", {409, R"({"code":"parent_trashed","parentGroupId":"tg_parent"})"},
         ContainerRestoreOutcome::parentTrashed(s("tg_parent")), true, TrashGroupState::trashed, false},
        {"its group was purged", {410, R"({"error":"group_purged"})"},
         ContainerRestoreOutcome::of(ContainerKind::purged), false, std::nullopt, false},
        {"gone, without a code", {410, "{}"}, ContainerRestoreOutcome::of(ContainerKind::purged), false,
         std::nullopt, false},
        {"any other failure", {500, R"({"message":"Storage is down"})"},
         ContainerRestoreOutcome::of(ContainerKind::failed), true, TrashGroupState::trashed, true},
    };
    signedIn();
    ModelTestAccess::state(model->library()).supportsContainerTrash.set(true);
    const RemoteTrashedContainer child = trashedCourse(s("cs_child"), s("tg_child"));
    // Its group id is the one the parent_trashed answer names, so the outcome can be followed to
    // an entry in the list.
    const RemoteTrashedContainer parent = trashedCourse(s("cs_parent"), s("tg_parent"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Banner and list are put back in each round, because the cases share one model and an
        // earlier one may have removed or changed the child.
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        ModelTestAccess::state(model->library()).trashedContainers.set({parent, child});
        refuseNext("POST", "/v1/course-spaces/cs_child/restore", c.refusal);
        const qint64 containerStamp = ModelTestAccess::bookkeeping(model->library()).lastContainerMutation;

        const ContainerRestoreOutcome outcome = runCoro(model->library().restoreTrashedContainer(child));

        EXPECT_EQ(outcome, c.outcome);
        if (outcome.kind == ContainerKind::parentTrashed) {
            // The group id in the outcome is enough to find the trashed parent again, for instance
            // to name it to the user.
            EXPECT_EQ(model->library().trashedContainer(outcome.parentGroupId), parent);
        }
        const std::vector<RemoteTrashedContainer> &listed = model->library().state().trashedContainers.get();
        // Looked up by id, since the parent stays in the list beside the child.
        const auto entry = std::ranges::find(listed, child.id, &RemoteTrashedContainer::id);
        EXPECT_EQ(entry != listed.end(), c.staysListed);
        if (entry != listed.end()) {
            EXPECT_EQ(entry->state, c.state);
        }
        // The stamp moves for "already back" too: the server refused the request, but the model
        // still changed its own lists. The other refusals must leave it alone, even the purged
        // ones that drop the entry.
        EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).lastContainerMutation > containerStamp, outcome.kind == ContainerKind::restored);
        EXPECT_EQ(banner().has_value(), c.bannerShown);
        if (c.bannerShown) {
            // Only the start is fixed here; what follows describes the particular failure.
            EXPECT_TRUE(banner()->startsWith(s("Unable to restore: "))) << banner()->toStdString();
        }
    }
}

class RestoreRecordingTest : public RestoreTest
{
};

// Two calls for one recording: the first, without a destination, comes back as a question, and the
// second answers it with another course.
TEST_F(RestoreRecordingTest, ARecordingOfATrashedCourseAsksForAPlaceThenGoesThere)
{
    signedIn();
    // The server's state is filled on the server's own thread, and before the workspace is
    // refreshed, so that the model's lists include the seeded items.
    backend.onServerThread([](StandInServer &, StandInState &state) {
        StandInLibrarySeed::seed(state, s("user-1"), {1, 1, 1, 0});
    });
    const QString courseID = StandInLibrarySeed::courseID(0);
    const QString recordingID = StandInLibrarySeed::recordingID(0);
    const RemoteCourseSpace elsewhere = course(s("Elsewhere"));
    runCoro(model->account().refreshWorkspace());
    // Only the course is trashed here. Its recording follows it into the trash, which is how the
    // list below comes to hold one.
    ASSERT_TRUE(runCoro(model->library().trashContainer({LibraryContainerKind::courseSpace, courseID})));
    ASSERT_EQ(model->library().state().trashedRecordings.get().size(), 1u);
    // Copied, since the restore takes it out of the list and both calls need it.
    const Recording trashed = model->library().state().trashedRecordings.get().front();

    // Its course is in Recently Deleted: the restore flow asks where it should go.
    const LibraryRestoreOutcome asked = runCoro(model->library().restoreTrashedRecording(trashed));
    EXPECT_EQ(asked.kind, RestoreKind::needsDestination);
    // The course still exists in the trash, so it is not reported as deleted for good; the outcome
    // names it as the recording's current place.
    EXPECT_FALSE(asked.originalDeleted);
    ASSERT_TRUE(asked.current);
    EXPECT_EQ(asked.current->courseSpaceId, courseID);
    // Needing a destination is a question for the user and not an error, so no banner is shown.
    EXPECT_EQ(banner(), std::nullopt);

    // Read after the first attempt, so that the one number expected below belongs to the restore
    // that succeeded.
    const qint64 before = model->account().lastListingNumber();
    EXPECT_EQ(runCoro(model->library().restoreTrashedRecording(trashed, LibraryDestination{elsewhere.id, std::nullopt})),
              LibraryRestoreOutcome::of(RestoreKind::restored));
    EXPECT_TRUE(model->library().state().trashedRecordings.get().empty());
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).lastRecordingMutation, before + 1);
    // The stamp is kept for the recording itself as well as for recordings as a whole, and a
    // single restore writes the same number to both.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->recordings()).recordingMutationByID.value(recordingID), before + 1);
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->recordings()).remoteRecordingIDs.contains(recordingID));
    const std::vector<Recording> &shown = model->recordings().state().recordings.get();
    const auto restored = std::ranges::find(shown, recordingID, &Recording::id);
    ASSERT_NE(restored, shown.end());
    // It lands in the chosen course, and the trash mark is gone from the copy shown in the
    // library.
    EXPECT_EQ(restored->courseSpaceId, elsewhere.id);
    EXPECT_EQ(restored->trashedAt, std::nullopt);
}

TEST_F(RestoreRecordingTest, EachRefusalHasItsOutcome)
{
    // Both the trashed recording's own place and the one in the answers that carry "current".
    const RemoteContainerRef place{s("cs_1"), s("nb_1")};
    struct Case
    {
        const char *why;
        Refusal refusal;
        LibraryRestoreOutcome outcome;
        bool staysInTrash;
        bool bannerShown;
    };
    // The flag given to needsDestination tells whether the old place is gone for good: true for an
    // unknown or tombstoned container, false when it is merely in the trash. The parent_trashed
    // body carries no place, yet the outcome has one, taken from the recording, while the
    // tombstoned answer without a place leaves it empty.
    const Case cases[] = {
        {"it needs a place",
         {409, R"({"code":"destination_required","current":{"courseSpaceId":"cs_1","notebookId":"nb_1"}})"},
         LibraryRestoreOutcome::needsDestination(place, false), true, false},
        {"its place is unknown",
         {409, R"({"code":"container_unknown","current":{"courseSpaceId":"cs_1","notebookId":"nb_1"}})"},
         LibraryRestoreOutcome::needsDestination(place, true), true, false},
        {"its place was deleted for good, no body place", {409, R"({"code":"container_tombstoned"})"},
         LibraryRestoreOutcome::needsDestination(std::nullopt, true), true, false},
        {"its place is in the trash", {409, R"({"code":"parent_trashed","parentGroupId":"tg_1"})"},
         LibraryRestoreOutcome::needsDestination(place, false), true, false},
        {"being purged", {409, R"({"code":"purge_in_progress"})"},
         LibraryRestoreOutcome::of(RestoreKind::purgeInProgress), true, false},
        {"already back", {409, R"({"code":"not_trashed"})"}, LibraryRestoreOutcome::of(RestoreKind::restored), false,
         false},
        {"the server no longer has it", {404, "{}"}, LibraryRestoreOutcome::of(RestoreKind::gone), false, false},
        {"any other failure", {500, R"({"message":"Storage is down"})"}, LibraryRestoreOutcome::of(RestoreKind::failed),
         true, true},
    };
    signedIn();
    // Built by hand and never sent to the server, which is enough because each request is met by a
    // scripted answer.
    Recording trashed = RecordingStoreTest::recording(s("rec_1"));
    trashed.ownerId = s("user-1");
    trashed.courseSpaceId = place.courseSpaceId;
    trashed.notebookId = place.notebookId;
    trashed.trashedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        ModelTestAccess::state(model->library()).trashedRecordings.set({trashed});
        // Cleared in each round so that a dismissal found afterwards was written by that round.
        ModelTestAccess::state(model->recordings()).recordingDismissals.set({});
        refuseNext("POST", "/v1/recordings/rec_1/restore", c.refusal);

        const LibraryRestoreOutcome outcome = runCoro(model->library().restoreTrashedRecording(trashed));

        EXPECT_EQ(outcome, c.outcome);
        const std::vector<Recording> &inTrash = model->library().state().trashedRecordings.get();
        EXPECT_EQ(inTrash.size(), c.staysInTrash ? 1u : 0u);
        // A recording being purged stays in the list but is marked.
        if (outcome.kind == RestoreKind::purgeInProgress) {
            EXPECT_EQ(inTrash.front().purgeInProgress, true);
        }
        // A 404 takes the recording out of the trash as a restore would, but also records that the
        // cloud deleted it.
        if (outcome.kind == RestoreKind::gone) {
            EXPECT_EQ(model->recordings().state().recordingDismissals.get().value(s("rec_1")),
                      (RecordingDismissal{RecordingDismissal::Reason::cloudDeleted, false}));
        }
        EXPECT_EQ(banner().has_value(), c.bannerShown);
        if (c.bannerShown) {
            EXPECT_TRUE(banner()->startsWith(s("Unable to restore the recording: "))) << banner()->toStdString();
        }
    }
}

// Without an account the call reports a failure and stays quiet; the banner is kept for restores
// the server turned down.
TEST_F(RestoreRecordingTest, SignedOutNothingIsSent)
{
    makeModel();
    EXPECT_EQ(runCoro(model->library().restoreTrashedRecording(RecordingStoreTest::recording(s("rec_1")))),
              LibraryRestoreOutcome::of(RestoreKind::failed));
    EXPECT_EQ(banner(), std::nullopt);
}

class RestoreNoteTest : public RestoreTest
{
protected:
    // A note of `owner` in the store, moved to the trash there; as the trash lists it.
    Note trashedNote(const QString &owner, const QString &courseID, const QString &notebookID)
    {
        const Note created = runCoro(noteStore->createNote(owner, courseID, notebookID, std::nullopt, std::nullopt));
        runCoro(noteStore->trashNote(created.id));
        // Read again after trashing, because the note returned at creation has no trashedAt. Tests
        // then pass on the note exactly as the store holds it.
        const std::optional<Note> stored = runCoro(noteStore->note(created.id));
        EXPECT_TRUE(stored && stored->trashedAt);
        // Replaces the list, so after a second call only the newest note is shown as trashed.
        ModelTestAccess::state(model->notes()).trashedNotes.set({*stored});
        return *stored;
    }
    // Goes to the store and not to the model's lists, so a check through it proves that the change
    // was written.
    [[nodiscard]] std::optional<Note> stored(const QString &id) { return runCoro(noteStore->note(id)); }
};

// The server never reported this course or notebook, and that alone must not stop the note from
// going back: a place unknown to the server is not taken for a deleted one.
TEST_F(RestoreNoteTest, ANoteGoesBackToItsPlaceAndIsSelected)
{
    signedIn();
    const Note note = trashedNote(s("user-1"), s("cs_offline"), s("nb_offline"));

    EXPECT_EQ(runCoro(model->library().restoreTrashedNote(note)), LibraryRestoreOutcome::of(RestoreKind::restored));

    ASSERT_FALSE(model->notes().state().notes.get().empty());
    EXPECT_EQ(model->notes().state().notes.get().front().id, note.id);
    EXPECT_EQ(model->notes().state().selectedNoteID.get(), note.id);
    EXPECT_TRUE(model->notes().state().trashedNotes.get().empty());
    EXPECT_EQ(stored(note.id)->trashedAt, std::nullopt);
    EXPECT_EQ(stored(note.id)->courseSpaceId, s("cs_offline"));
}

TEST_F(RestoreNoteTest, WhenANoteNeedsAnotherPlace)
{
    // One arrangement of the lists for a note kept in course "c" and notebook "n". No problem
    // means the note may go back to where it was.
    struct Case
    {
        const char *why;
        bool signedIn;
        bool listsLoaded;
        std::vector<QString> trashed;    // container ids in the trash
        std::vector<QString> courses;    // listed courses
        std::vector<QString> notebooks;  // listed notebooks of "c"
        std::vector<QString> known;      // ever reported by the server
        std::optional<LibraryRestoreOutcome> problem;
    };
    const RemoteContainerRef place{s("c"), s("n")};
    // The cases fix an order of questions. Signed out, nothing is a problem, not even a trashed
    // course. Next the trash is consulted, which works before the lists have loaded. Only with
    // loaded lists can a missing place count as deleted for good, and then only if the server once
    // reported it: with "n2" listed and "n" known but absent, "n" was deleted, while an "n" never
    // reported may simply not have been sent yet.
    const Case cases[] = {
        {"its course is in the trash, and not listed", true, true, {s("c")}, {}, {}, {s("c")},
         LibraryRestoreOutcome::needsDestination(place, false)},
        {"its notebook is in the trash, lists not loaded", true, false, {s("n")}, {}, {}, {},
         LibraryRestoreOutcome::needsDestination(place, false)},
        {"lists not loaded", true, false, {}, {}, {}, {s("c"), s("n")}, std::nullopt},
        {"its course was deleted for good", true, true, {}, {s("other")}, {}, {s("c")},
         LibraryRestoreOutcome::needsDestination(place, true)},
        {"its course was never reported", true, true, {}, {s("other")}, {}, {}, std::nullopt},
        {"its notebook was deleted for good", true, true, {}, {s("c")}, {s("n2")}, {s("c"), s("n")},
         LibraryRestoreOutcome::needsDestination(place, true)},
        {"its notebook was never reported", true, true, {}, {s("c")}, {}, {s("c")}, std::nullopt},
        {"both listed", true, true, {}, {s("c")}, {s("n")}, {s("c"), s("n")}, std::nullopt},
        {"signed out", false, true, {s("c")}, {}, {}, {s("c")}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.signedIn)
            signedIn();
        else
            makeModel();
        // Taken after the sign-in or makeModel above, since it refers into the model in use.
        WorkbenchLibraryState &library = ModelTestAccess::state(model->library());
        std::vector<RemoteTrashedContainer> trashed;
        for (const QString &id : c.trashed)
            trashed.push_back(trashedCourse(id, s("tg_") + id));
        library.trashedContainers.set(trashed);
        std::vector<RemoteCourseSpace> courses;
        for (const QString &id : c.courses)
            {
            RemoteCourseSpace listed;
            listed.id = id;
            listed.name = id;
            courses.push_back(listed);
        }
        library.courseSpaces.set(courses);
        std::vector<RemoteNotebook> notebooks;
        for (const QString &id : c.notebooks)
            notebooks.push_back(listedNotebook(id, s("c"), id, 1));
        // A listed course gets an entry even when it has no notebooks, so "n" is missing from a
        // list that exists.
        if (!c.courses.empty())
            library.notebooksByCourse.set({{s("c"), notebooks}});
        // These two decide between "deleted for good" and "cannot tell", so each round sets both.
        ModelTestAccess::bookkeeping(model->library()).activeLibraryListsLoaded = c.listsLoaded;
        ModelTestAccess::bookkeeping(model->library()).knownServerContainerIDs = QSet<QString>(c.known.begin(), c.known.end());

        EXPECT_EQ(model->library().restoreDestinationProblem(s("c"), s("n")), c.problem);
    }
}

// The trash check comes before any write: the note keeps its trash mark in the store and stays in
// the list, ready for another try with a destination.
TEST_F(RestoreNoteTest, ANoteWhoseCourseIsTrashedIsNotTouched)
{
    signedIn();
    const Note note = trashedNote(s("user-1"), s("c"), s("n"));
    ModelTestAccess::state(model->library()).trashedContainers.set({trashedCourse(s("c"), s("tg_c"))});

    EXPECT_EQ(runCoro(model->library().restoreTrashedNote(note)),
              LibraryRestoreOutcome::needsDestination(RemoteContainerRef{s("c"), s("n")}, false));
    EXPECT_TRUE(stored(note.id)->trashedAt);
    EXPECT_EQ(model->notes().state().trashedNotes.get().size(), 1u);
}

TEST_F(RestoreNoteTest, IntoACourseWithoutNotebooksALectureNotesNotebookIsMade)
{
    signedIn();
    const std::optional<RemoteCourseSpace> history = runCoro(model->library().createCourseSpace(s("History")));
    ASSERT_TRUE(history);
    // No course is passed, so the notebook goes to the current one. That is History, just created,
    // as the check on the restored note confirms.
    const std::optional<RemoteNotebook> archive = runCoro(model->library().createNotebook(s("Archive")));
    ASSERT_TRUE(archive);
    const Note note = trashedNote(s("user-1"), s("cs_gone"), s("nb_gone"));
    // Read after both creations, so that it changes only if the restore makes a container of its
    // own.
    const qint64 stamp = ModelTestAccess::bookkeeping(model->library()).lastContainerMutation;

    // With no notebook given, one the course already has is used before a new one is made, here
    // Archive.
    EXPECT_EQ(runCoro(model->library().restoreNote(note, history->id, std::nullopt)),
              LibraryRestoreOutcome::of(RestoreKind::restored));

    const std::optional<Note> saved = stored(note.id);
    EXPECT_EQ(saved->courseSpaceId, history->id);
    EXPECT_EQ(saved->notebookId, archive->id);
    EXPECT_EQ(saved->trashedAt, std::nullopt);
    EXPECT_FALSE(runCoro(noteStore->pendingMutations(note.id)).empty()); // the sync sends it
    EXPECT_EQ(model->notes().state().selectedNoteID.get(), note.id);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).lastContainerMutation, stamp); // nothing was made

    // The current course without notebooks gets "Lecture notes".
    const RemoteCourseSpace biology = course(s("Biology"));
    // Makes Biology the current course, so that the new notebook must show up both in the current
    // list and in the list kept for each course.
    runCoro(model->library().selectCourseSpace(biology));
    const Note second = trashedNote(s("user-1"), s("cs_gone"), s("nb_gone"));
    const qint64 beforeCreation = model->account().lastListingNumber();
    EXPECT_EQ(runCoro(model->library().restoreNote(second, biology.id, std::nullopt)),
              LibraryRestoreOutcome::of(RestoreKind::restored));
    // Making the notebook takes exactly one listing number and stamps the containers with it.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).lastContainerMutation, beforeCreation + 1);
    EXPECT_EQ(names(model->library().state().notebooks.get()), QStringList{s("Lecture notes")});
    EXPECT_EQ(names(model->library().state().notebooksByCourse.get().value(biology.id)), QStringList{s("Lecture notes")});
    // The note points at the id of the notebook that was made, which also shows that the notebook
    // existed before the note was written.
    EXPECT_EQ(stored(second.id)->notebookId, model->library().state().notebooks.get().front().id);
}

TEST_F(RestoreNoteTest, ARestoreIntoAPlaceThatCannotBeMadeWritesNothing)
{
    // Signed out, no notebook can be made.
    makeModel();
    const Note offline = trashedNote(anonymousOwnerID, s("c"), s("n"));
    EXPECT_EQ(runCoro(model->library().restoreNote(offline, s("cs_empty"), std::nullopt)),
              LibraryRestoreOutcome::of(RestoreKind::failed));
    // The banner gives the reason, because the user can act on it by signing in; the note stays in
    // the trash.
    EXPECT_EQ(banner(), s("Sign in to create a notebook in that course."));
    EXPECT_TRUE(stored(offline.id)->trashedAt);

    // Another account's note in the store is left alone, without a word.
    signedIn();
    const Note foreign = trashedNote(s("user-2"), s("c"), s("n"));
    Note claimed = foreign;
    // The copy claims the signed-in user as its owner while the store still says "user-2". The
    // restore has to go by the stored owner, or a stale or altered copy could move another
    // account's note.
    claimed.ownerId = s("user-1");
    EXPECT_EQ(runCoro(model->library().restoreNote(claimed, s("cs_any"), s("nb_any"))),
              LibraryRestoreOutcome::of(RestoreKind::failed));
    EXPECT_EQ(banner(), std::nullopt);
    // The whole note is compared, so not even its place or its trash mark may have changed.
    EXPECT_EQ(stored(foreign.id), foreign);
}

// "nb_b" and "nb_c" were both updated on day 3, ahead of "nb_a" on day 2, and "nb_c" is the
// greater id. A fixed rule for ties keeps the choice the same from one run to the next.
TEST_F(RestoreNoteTest, TheLatestUpdatedNotebookWinsAndTheGreaterIdBreaksATie)
{
    signedIn();
    ModelTestAccess::state(model->library()).notebooksByCourse.set({{s("c"),
                                             {listedNotebook(s("nb_a"), s("c"), s("A"), 2),
                                              listedNotebook(s("nb_c"), s("c"), s("C"), 3),
                                              listedNotebook(s("nb_b"), s("c"), s("B"), 3)}}});
    EXPECT_EQ(model->library().notebookForRestore(s("c"), std::nullopt), s("nb_c"));
    // A notebook that is asked for is used even though others were updated later.
    EXPECT_EQ(model->library().notebookForRestore(s("c"), s("nb_a")), s("nb_a"));
    // A course without a known list offers no notebook, and the caller has to deal with that.
    EXPECT_EQ(model->library().notebookForRestore(s("unknown"), std::nullopt), std::nullopt);
}

// The reason reaches two places, the caller as the returned text and the notes' state as its sync
// error, and both must read the same.
TEST_F(RestoreNoteTest, AConflictWithoutACompleteDestinationSaysWhy)
{
    signedIn();
    NoteConflictSnapshot conflict;
    conflict.id = s("conflict-1");
    const std::optional<QString> failure
        = runCoro(model->library().restoreNoteIntoDestination(conflict, LibraryDestination{s("cs_1"), s("")}));
    EXPECT_EQ(failure, s("The local note database failed: A destination needs a course and a notebook"));
    EXPECT_EQ(model->notes().state().noteSyncError.get(), failure);
}

} // namespace
