/*
 * Tests how the engine records a conflict between a local note and the server's version, lists it
 * and settles it. A conflict belongs to a queued operation, and settling it can change the note,
 * its queued mutations and its revision history as well as remove the conflict. The fixture
 * prepares the usual start: a stored server note, an edit queued on top of it and a conflict for
 * that edit. The tests then read note, queue, history and conflicts back to see that they agree.
 */
#include "NoteStoreTestSupport.h"

#include "notestore/NoteStoreError.h"

using namespace NoteStoreTest;

namespace {

// The two members describe the state that conflicted() has built: local is the note as stored
// after its edit, and operation is the id of the queued mutation. Neither has a useful value
// before that call.
class NoteConflictTest : public EngineTest
{
protected:
    Note local;
    QString operation;

    // A local note "Lecture 3" at revision 2 whose queued edit the server refused.
    NoteConflictSnapshot conflicted(std::optional<Note> remote,
                                    NoteConflictReason reason = NoteConflictReason::revisionMismatch)
    {
        // Stored at revision 1 first, so that the save below is an edit of a known server note and
        // brings it to revision 2.
        Note base = stored(serverNote(QStringLiteral("n"), 1));
        base.title = QStringLiteral("Lecture 3");
        engine->save(withText(base, QStringLiteral("mine")), std::nullopt);
        // Read back instead of reusing the edited copy, because the save gives the stored note a
        // new revision.
        local = *engine->note(base.id);
        operation = engine->pendingMutations(base.id).front().id();
        engine->preserveConflict(operation, base.id, remote, reason);
        // Taking the front is enough while this is the only conflict. A test that records another
        // one has to look its conflict up itself.
        return engine->conflicts(std::nullopt).front();
    }

    // Reduces the queue to pairs of base revision and whether the mutation holds the complete
    // note, in queue order. {7, true} stands for a full snapshot on top of server revision 7.
    std::vector<std::pair<qint64, bool>> queuedBases(const QString &noteID)
    {
        std::vector<std::pair<qint64, bool>> list;
        for (const PendingNoteMutation &row : engine->pendingMutations(noteID))
            list.emplace_back(row.mutation.baseRevision, row.mutation.encodesCompleteSnapshot);
        return list;
    }
};

TEST_F(NoteConflictTest, RecordingKeepsBothVersions)
{
    const Note remote = serverNote(QStringLiteral("n"), 7, QStringLiteral("theirs"));
    const NoteConflictSnapshot conflict = conflicted(remote);
    EXPECT_EQ(conflict.operationId, operation);
    EXPECT_EQ(conflict.noteId, QStringLiteral("n"));
    EXPECT_EQ(conflict.local, local);
    EXPECT_EQ(conflict.remote, remote);
    // An id equal to its own upper-case form contains no lower-case letters.
    EXPECT_EQ(conflict.id, conflict.id.toUpper());
    const auto origins = this->origins(QStringLiteral("n"));
    // Recording adds two entries to the note's history, the local version first and the server's
    // after it.
    EXPECT_EQ(std::vector<QString>(origins.end() - 2, origins.end()),
              (std::vector<QString>{QStringLiteral("conflict"), QStringLiteral("conflict_remote")}));

    // Again for the same operation: one row, first id, the new reason and payloads.
    engine->preserveConflict(operation, QStringLiteral("n"), std::nullopt, NoteConflictReason::noteTrashed);
    const auto conflicts = engine->conflicts(std::nullopt);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].id, conflict.id);
    EXPECT_EQ(conflicts[0].reason, NoteConflictReason::noteTrashed);
    // The second call brought no server version, and that replaces the stored one instead of
    // leaving it in place.
    EXPECT_FALSE(conflicts[0].remote);
    EXPECT_GT(conflicts[0].detectedAt, conflict.detectedAt);
}

TEST_F(NoteConflictTest, RecordingRefusals)
{
    EXPECT_EQ(storeError([&] {
                  // The last word of the message is the note id passed in here, so another id
                  // would change the text.
                  engine->preserveConflict(QStringLiteral("op"), QStringLiteral("missing"), std::nullopt,
                                           NoteConflictReason::notFound);
              }),
              NoteStoreError::invalidDatabase(QStringLiteral("Cannot preserve conflict for missing local note missing")));
    const Note note = create(QStringLiteral("u1"));
    // The local note belongs to u1 and the server's copy to u2. Accepting the pair would mix the
    // notes of two accounts.
    EXPECT_EQ(storeError([&] {
                  engine->preserveConflict(QStringLiteral("op"), note.id,
                                           serverNote(note.id, 3, QStringLiteral("x"), QStringLiteral("u2")),
                                           NoteConflictReason::revisionMismatch);
              }),
              NoteStoreError::invalidDatabase(QStringLiteral("The conflict belongs to another account")));
    // Neither refusal leaves a conflict behind.
    EXPECT_TRUE(engine->conflicts(std::nullopt).empty());
}

TEST_F(NoteConflictTest, ListingFiltersByOwnerAndRefusesCorruptRows)
{
    (void)conflicted(std::nullopt);
    EXPECT_EQ(engine->conflicts(QStringLiteral("u1")).size(), 1u);
    EXPECT_TRUE(engine->conflicts(QStringLiteral("u2")).empty());
    // Set with SQL because the enum has no such value. The listing then fails as a whole instead
    // of leaving the row out.
    engine->database().execute("UPDATE note_conflicts SET reason = 'unknown'");
    EXPECT_EQ(storeError([&] { (void)engine->conflicts(std::nullopt); }),
              NoteStoreError::invalidDatabase(QStringLiteral("A note conflict row is corrupt")));
}

TEST_F(NoteConflictTest, KeepLocalRequeuesOnTopOfTheServersRevision)
{
    const NoteConflictSnapshot conflict = conflicted(serverNote(QStringLiteral("n"), 7, QStringLiteral("theirs")));
    const Note result = engine->resolveConflict(conflict.id, NoteConflictResolution::keepLocal);
    // The result is one above the server's revision, so 7 becomes 8. The queued mutation names 7
    // as its base, so it is an edit of the version the server already has.
    EXPECT_EQ(result.revision, 8);
    EXPECT_EQ(result.plainText, QStringLiteral("mine"));
    EXPECT_EQ(engine->note(QStringLiteral("n")), result);
    // One complete snapshot takes the place of the refused edit, whose base was older than the
    // server's revision.
    EXPECT_EQ(queuedBases(QStringLiteral("n")), (std::vector<std::pair<qint64, bool>>{{7, true}}));
    EXPECT_EQ(engine->pendingMutations(QStringLiteral("n")).front().mutation.patch, NotePatch::snapshotOf(result));
    EXPECT_TRUE(engine->conflicts(std::nullopt).empty());
    EXPECT_EQ(origins(QStringLiteral("n")).back(), QStringLiteral("resolve_local"));
}

TEST_F(NoteConflictTest, KeepLocalWithoutAServerVersionStartsOver)
{
    const NoteConflictSnapshot conflict = conflicted(std::nullopt, NoteConflictReason::notFound);
    // With no server version to build on, counting starts again: the base is 0 and the note gets
    // revision 1.
    EXPECT_EQ(engine->resolveConflict(conflict.id, NoteConflictResolution::keepLocal).revision, 1);
    EXPECT_EQ(queuedBases(QStringLiteral("n")), (std::vector<std::pair<qint64, bool>>{{0, true}}));
}

TEST_F(NoteConflictTest, KeepRemoteTakesTheServersVersion)
{
    const NoteConflictSnapshot without = conflicted(std::nullopt);
    // Counted before the refused call, so that a history entry left behind by it would show up.
    const qint64 revisionRows = count("SELECT COUNT(*) FROM note_revisions");
    // Without a server version there is nothing to take over, so the choice is refused, and the
    // conflict stays open for another one.
    EXPECT_EQ(storeError([&] { (void)engine->resolveConflict(without.id, NoteConflictResolution::keepRemote); }),
              NoteStoreError::remoteVersionRequired());
    EXPECT_EQ(engine->conflicts(std::nullopt).size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM note_revisions"), revisionRows);

    const Note remote = serverNote(QStringLiteral("n"), 7, QStringLiteral("theirs"));
    // Recording again for the same operation updates the existing row, so without.id still finds
    // the conflict, which now has a server version.
    engine->preserveConflict(operation, QStringLiteral("n"), remote, NoteConflictReason::revisionMismatch);
    EXPECT_EQ(engine->resolveConflict(without.id, NoteConflictResolution::keepRemote), remote);
    EXPECT_EQ(engine->note(QStringLiteral("n")), remote);
    // The refused edit leaves the queue as well. Otherwise it would still be sent after the
    // server's version had been chosen.
    EXPECT_TRUE(engine->pendingMutations(QStringLiteral("n")).empty());
    EXPECT_EQ(origins(QStringLiteral("n")).back(), QStringLiteral("resolve_remote"));
}

TEST_F(NoteConflictTest, SaveCopyKeepsBoth)
{
    const Note remote = serverNote(QStringLiteral("n"), 7, QStringLiteral("theirs"));
    const NoteConflictSnapshot conflict = conflicted(remote);
    const Note copy = engine->resolveConflict(conflict.id, NoteConflictResolution::saveCopy);
    EXPECT_NE(copy.id, QStringLiteral("n"));
    EXPECT_EQ(copy.title, QStringLiteral("Lecture 3 (conflict copy)"));
    // The copy is new to the server, so it starts at revision 0 and its single queued snapshot has
    // base 0.
    EXPECT_EQ(copy.revision, 0);
    EXPECT_EQ(copy.document, local.document);
    EXPECT_EQ(copy.createdAt, copy.updatedAt);
    EXPECT_EQ(engine->note(copy.id), copy);
    EXPECT_EQ(queuedBases(copy.id), (std::vector<std::pair<qint64, bool>>{{0, true}}));
    // The original takes the server's version and loses its queued edit. The local content lives
    // on only in the copy.
    EXPECT_EQ(engine->note(QStringLiteral("n")), remote);
    EXPECT_TRUE(engine->pendingMutations(QStringLiteral("n")).empty());
    EXPECT_EQ(origins(QStringLiteral("n")).back(), QStringLiteral("resolve_copy_remote"));
    EXPECT_EQ(origins(copy.id), std::vector<QString>{QStringLiteral("resolve_copy")});
}

// A conflict found by the editor is keyed on the newest queued edit, and a later pull of
// the note (kept out while edits are queued) moves only the oldest edit's conflict on.
// Whichever conflict is settled, taking the server's side takes its newest copy: the pull
// cursor is already past it, so an older one would stay on this computer for good.
class NewestServerCopyTest : public NoteConflictTest, public testing::WithParamInterface<NoteConflictResolution>
{
};

// Sets up two conflicts on one note, both first holding server revision 7: one for the oldest
// queued edit and one for the newest. It then settles the newest after a pull has brought revision
// 9.
TEST_P(NewestServerCopyTest, TakingTheServersSideTakesTheNewestCopyAPullPassed)
{
    const Note seen = serverNote(QStringLiteral("n"), 7, QStringLiteral("theirs"));
    (void)conflicted(seen);
    engine->save(withText(local, QStringLiteral("mine and more")), std::nullopt);
    const QString newest = engine->pendingMutations(QStringLiteral("n")).back().id();
    // The case needs two queued edits. If the second save were merged into the first, there would
    // be only one operation to attach a conflict to.
    ASSERT_NE(newest, operation);
    const Note edited = engine->note(QStringLiteral("n")).value();
    engine->preserveConflict(newest, QStringLiteral("n"), seen, NoteConflictReason::revisionMismatch);
    QString settled;
    // Picks the conflict of the newest edit, which is the one the pull does not move on to
    // revision 9.
    for (const NoteConflictSnapshot &conflict : engine->conflicts(std::nullopt)) {
        if (conflict.operationId == newest)
            settled = conflict.id;
    }

    const Note later = serverNote(QStringLiteral("n"), 9, QStringLiteral("theirs, later"));
    engine->applyPulledChanges({PulledNoteChange{QStringLiteral("c"), QStringLiteral("server-op"), later}},
                               QStringLiteral("5"), std::nullopt);
    // The queued edits keep the pulled version out of the note itself, so revision 9 can reach it
    // only through the conflict.
    ASSERT_EQ(engine->note(QStringLiteral("n")), edited);

    (void)engine->resolveConflict(settled, GetParam());
    if (GetParam() == NoteConflictResolution::keepLocal) {
        // Queued over that copy, so that the server takes it instead of refusing it again.
        EXPECT_EQ(engine->note(QStringLiteral("n"))->plainText, QStringLiteral("mine and more"));
        // The base is 9 from the later pull, although the settled conflict was recorded with
        // revision 7.
        EXPECT_EQ(queuedBases(QStringLiteral("n")), (std::vector<std::pair<qint64, bool>>{{9, true}}));
    } else {
        // Holds for keepRemote and saveCopy alike, as both leave the original note with the
        // server's newest version.
        EXPECT_EQ(engine->note(QStringLiteral("n")), later);
    }
    // Settling one conflict of the note clears the other too.
    EXPECT_TRUE(engine->conflicts(std::nullopt).empty());
}

INSTANTIATE_TEST_SUITE_P(Resolutions, NewestServerCopyTest,
                         testing::Values(NoteConflictResolution::keepLocal, NoteConflictResolution::keepRemote,
                                         NoteConflictResolution::saveCopy),
                         [](const testing::TestParamInfo<NoteConflictResolution> &info) {
                             // Turns the parameter into the readable suffix of the test name.
                             // saveCopy leaves the switch and uses the return below, so the lambda
                             // ends in a return whatever the value.
                             switch (info.param) {
                             case NoteConflictResolution::keepLocal:
                                 return "keepLocal";
                             case NoteConflictResolution::keepRemote:
                                 return "keepRemote";
                             case NoteConflictResolution::saveCopy:
                                 break;
                             }
                             return "saveCopy";
                         });

TEST_F(NoteConflictTest, SaveCopyOfAnUntitledNoteWithoutServerVersion)
{
    Note untitled = create();
    untitled.title.clear();
    engine->save(untitled, std::nullopt);
    const Note before = *engine->note(untitled.id);
    // Only the queued operation and the reason are known here, so saveCopy has no server version
    // to give the original.
    engine->preserveConflict(engine->pendingMutations(untitled.id).front().id(), untitled.id, std::nullopt,
                             NoteConflictReason::validationError);
    const Note copy = engine->resolveConflict(engine->conflicts(std::nullopt).front().id, NoteConflictResolution::saveCopy);
    // An empty title is replaced by "Untitled note" before the suffix is added.
    EXPECT_EQ(copy.title, QStringLiteral("Untitled note (conflict copy)"));
    EXPECT_EQ(engine->note(untitled.id), before); // keeps its content, without queued rows
    EXPECT_TRUE(engine->pendingMutations(untitled.id).empty());
}

TEST_F(NoteConflictTest, AnEditAfterTheConflictIsThisComputersSide)
{
    // Typed while the conflict waited: the words are this computer's side, kept by its choices.
    const Note remote = serverNote(QStringLiteral("n"), 7, QStringLiteral("theirs"));
    (void)conflicted(remote);
    engine->save(withText(local, QStringLiteral("mine edited since")), std::nullopt);
    const Note edited = *engine->note(QStringLiteral("n"));
    const std::vector<NoteConflictSnapshot> listed = engine->conflicts(std::nullopt);
    // The later save adds no second conflict. The existing one now shows the newly edited note as
    // its local side and keeps the server's version.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].local, edited);
    EXPECT_EQ(listed[0].remote, remote);

    const Note kept = engine->resolveConflict(listed[0].id, NoteConflictResolution::keepLocal);
    EXPECT_EQ(kept.plainText, QStringLiteral("mine edited since"));
    EXPECT_EQ(kept.revision, 8);
    // Both local edits end up in one complete snapshot on the server's revision 7, which is why
    // the kept note has revision 8.
    EXPECT_EQ(queuedBases(QStringLiteral("n")), (std::vector<std::pair<qint64, bool>>{{7, true}}));
}

TEST_F(NoteConflictTest, ANoteChangedOtherwiseSinceTheConflictBlocksResolving)
{
    const NoteConflictSnapshot conflict = conflicted(serverNote(QStringLiteral("n"), 7));
    // Not a save of this computer's (a move of its notebook's notes, say): the conflict's copy is stale.
    Note moved = local;
    moved.notebookId = QStringLiteral("elsewhere");
    engine->upsertNote(moved);
    // Each refusal has to leave the conflict as it was, since the next resolution is tried with
    // the same id.
    for (const NoteConflictResolution resolution : allCases<NoteConflictResolution>()) {
        EXPECT_EQ(storeError([&] { (void)engine->resolveConflict(conflict.id, resolution); }),
                  NoteStoreError::conflictChanged(QStringLiteral("n")));
    }
    EXPECT_EQ(engine->note(QStringLiteral("n")), moved);
    EXPECT_EQ(engine->conflicts(std::nullopt).size(), 1u);
    // An unknown id gets an error of its own, different from the one for a note that has changed.
    EXPECT_EQ(storeError([&] { (void)engine->resolveConflict(QStringLiteral("nope"), NoteConflictResolution::keepLocal); }),
              NoteStoreError::conflictNotFound(QStringLiteral("nope")));
}

TEST_F(NoteConflictTest, ResolvingByNameOrOperation)
{
    const std::pair<const char *, std::optional<NoteConflictResolution>> names[] = {
        {"Keep_Local", NoteConflictResolution::keepLocal}, {"LOCAL", NoteConflictResolution::keepLocal},
        {"remote", NoteConflictResolution::keepRemote},    {"keep_remote", NoteConflictResolution::keepRemote},
        {"copy", NoteConflictResolution::saveCopy},        {"SAVE_COPY", NoteConflictResolution::saveCopy},
        {"keepLocal", std::nullopt},                       {"", std::nullopt},
    };
    for (const auto &[name, resolution] : names) {
        if (resolution)
            continue;
        // The name is checked before the conflict is looked up: "x" does not exist either, yet the
        // error is about the resolution.
        EXPECT_EQ(storeError([&] { (void)engine->resolveConflict(QStringLiteral("x"), QString::fromUtf8(name)); }),
                  NoteStoreError::invalidDatabase(QStringLiteral("Unknown conflict resolution ") + QString::fromUtf8(name)));
    }
    EXPECT_FALSE(engine->database().isOpen()); // refused before the store was opened

    const NoteConflictSnapshot conflict = conflicted(serverNote(QStringLiteral("n"), 7, QStringLiteral("theirs")));
    // Letter case does not matter in the name, so "Remote" takes the server's version.
    EXPECT_EQ(engine->resolveConflict(conflict.id, QStringLiteral("Remote")).plainText, QStringLiteral("theirs"));

    EXPECT_EQ(storeError([&] { (void)engine->resolveConflictOfOperation(QStringLiteral("op?"), NoteConflictResolution::keepLocal); }),
              NoteStoreError::conflictNotFound(QStringLiteral("op?")));
    const Note other = create();
    const QString otherOperation = engine->pendingMutations(other.id).front().id();
    engine->preserveConflict(otherOperation, other.id, std::nullopt, NoteConflictReason::notFound);
    // There is no server version in this conflict, so keeping the local note starts over at
    // revision 1.
    EXPECT_EQ(engine->resolveConflictOfOperation(otherOperation, NoteConflictResolution::keepLocal).revision, 1);
    EXPECT_TRUE(engine->conflicts(std::nullopt).empty());
}

TEST_F(NoteConflictTest, RebindingGivesANewDestination)
{
    // An empty notebook id is refused before the database is opened, which the next check
    // confirms.
    EXPECT_EQ(storeError([&] { (void)engine->rebindConflictDestination(QStringLiteral("c"), QStringLiteral("cs"), QString()); }),
              NoteStoreError::invalidDatabase(QStringLiteral("A destination needs a course and a notebook")));
    EXPECT_FALSE(engine->database().isOpen());

    const NoteConflictSnapshot conflict = conflicted(std::nullopt, NoteConflictReason::containerTrashed);
    // The first edit is claimed while the second is saved and released afterwards, so two rows
    // wait in the queue, neither claimed, when the note is rebound.
    engine->claimMutation(operation);
    engine->save(withText(local, QStringLiteral("second")), std::nullopt); // a second queued row
    engine->releaseMutation(operation);
    const auto before = queuedBases(QStringLiteral("n"));
    ASSERT_EQ(before.size(), 2u);

    const Note rebound = engine->rebindConflictDestination(conflict.id, QStringLiteral("cs9"), QStringLiteral("nb9"));
    EXPECT_EQ(rebound.courseSpaceId, QStringLiteral("cs9"));
    EXPECT_EQ(rebound.notebookId, QStringLiteral("nb9"));
    // Both queued patches must name the new destination. A row left with the old one would send
    // the note back to where the server refused it.
    for (const PendingNoteMutation &row : engine->pendingMutations(QStringLiteral("n"))) {
        EXPECT_EQ(row.mutation.patch.courseSpaceId, QStringLiteral("cs9"));
        EXPECT_EQ(row.mutation.patch.notebookId, QStringLiteral("nb9"));
    }
    // Unlike keepLocal, rebinding keeps the queued rows: the number of rows, their bases and the
    // first operation id are the same as before.
    EXPECT_EQ(queuedBases(QStringLiteral("n")), before);
    EXPECT_EQ(engine->pendingMutations(QStringLiteral("n")).front().id(), operation);
    EXPECT_TRUE(engine->conflicts(std::nullopt).empty());
    EXPECT_EQ(origins(QStringLiteral("n")).back(), QStringLiteral("resolve_destination"));
}

TEST_F(NoteConflictTest, RebindingANoteWithoutQueuedRowsQueuesOne)
{
    const NoteConflictSnapshot conflict = conflicted(std::nullopt, NoteConflictReason::destinationRequired);
    engine->openIfNeeded();
    // Empties the note's queue but leaves the conflict, so rebinding finds no row to rewrite.
    engine->deleteOutboxMutations(QStringLiteral("n"));
    const Note rebound = engine->rebindConflictDestination(conflict.id, QStringLiteral("cs9"), QStringLiteral("nb9"));
    // A complete snapshot is queued instead, based on the note's current revision, so that the new
    // destination is still passed on.
    EXPECT_EQ(queuedBases(QStringLiteral("n")), (std::vector<std::pair<qint64, bool>>{{rebound.revision, true}}));
    // Giving a new destination does not count as an edit: neither the revision nor the time of the
    // last change moves.
    EXPECT_EQ(rebound.revision, local.revision);
    EXPECT_EQ(rebound.updatedAt, local.updatedAt);
}

} // namespace
