/*
 * Exercises the queue of note changes waiting to be sent: inserting, paging, claiming, counting by
 * owner and rebasing. mutationFor builds a change, insertOutboxMutation appends it under the next
 * sequence number, and pendingMutations returns the rows in that order, combining the stored
 * payload with the columns beside it. Rebasing then rewrites the remaining rows of a note in
 * place. Rows are inserted directly after openIfNeeded(), without going through an edit, so that
 * each test controls IDs, base revisions and times; some tests also change the table by SQL behind
 * the engine's back.
 */
#include "NoteStoreTestSupport.h"

#include "notestore/NoteStoreError.h"

using namespace NoteStoreTest;

namespace {

using NoteOutboxTest = EngineTest;

// Equal arguments give equal mutations, so tests rebuild one with the same call to check that a
// row is untouched. The defaults "cs" and "nb" are also the place the relocation in the rebase
// test moves notes away from.
NoteMutation mutationFor(const QString &operationID, const QString &noteID, qint64 base,
                         const QString &course = QStringLiteral("cs"), const QString &notebook = QStringLiteral("nb"))
{
    Note note = serverNote(noteID, base);
    note.courseSpaceId = course;
    note.notebookId = notebook;
    return NoteMutation::snapshot(operationID, noteID, base, note);
}

std::vector<qint64> sequences(const std::vector<PendingNoteMutation> &rows)
{
    std::vector<qint64> list;
    for (const PendingNoteMutation &row : rows)
        list.push_back(row.sequence);
    return list;
}

TEST_F(NoteOutboxTest, LimitsAreClamped)
{
    engine->openIfNeeded();
    // One transaction around the loop means one commit instead of 600. The number lies above the
    // page limit of 500, so the upper clamp becomes visible.
    engine->database().transaction([&] {
        for (int i = 0; i < 600; ++i)
            engine->insertOutboxMutation(mutationFor(QStringLiteral("op%1").arg(i), QStringLiteral("n"), 0), at(9));
    });
    // Limits are forced into the range 1 to 500: 0 and -3 both become 1, and 900 becomes 500.
    EXPECT_EQ(engine->pendingMutations(0).size(), 1u);
    EXPECT_EQ(engine->pendingMutations(-3).size(), 1u);
    EXPECT_EQ(engine->pendingMutations(900).size(), 500u);
    EXPECT_EQ(engine->pendingMutations(std::optional<qint64>(100), 900).size(), 500u);
    EXPECT_EQ(engine->pendingMutations(QStringLiteral("n")).size(), 600u); // a note's rows have no limit
    EXPECT_EQ(engine->pendingMutationCount(), 600);
}

TEST_F(NoteOutboxTest, ReadingAfterASequence)
{
    engine->openIfNeeded();
    for (int i = 1; i <= 5; ++i)
        engine->insertOutboxMutation(mutationFor(QStringLiteral("op%1").arg(i), QStringLiteral("n%1").arg(i), 0), at(9));
    engine->deleteOutboxMutation(QStringLiteral("op3"));
    engine->deleteOutboxMutation(QStringLiteral("op4"));
    // The bound is exclusive and gaps are skipped: after 2 come 3 and 4, both deleted, so only 5
    // is left. Without a bound the reading starts at the front of the queue.
    EXPECT_EQ(sequences(engine->pendingMutations(std::optional<qint64>(2), 10)), std::vector<qint64>{5});
    EXPECT_EQ(sequences(engine->pendingMutations(std::nullopt, 10)), (std::vector<qint64>{1, 2, 5}));
    // A sequence is never reused.
    engine->insertOutboxMutation(mutationFor(QStringLiteral("op6"), QStringLiteral("n6"), 0), at(9));
    // Deletes the row with the highest number, 6, which is the critical case: a plain integer key
    // would hand out 6 again, while AUTOINCREMENT goes on to 7. A reader that continues after the
    // last sequence it saw would otherwise miss the new row.
    engine->deleteOutboxMutation(QStringLiteral("op6"));
    engine->insertOutboxMutation(mutationFor(QStringLiteral("op7"), QStringLiteral("n7"), 0), at(9));
    EXPECT_EQ(engine->pendingMutations(10).back().sequence, 7);
}

TEST_F(NoteOutboxTest, InsertingAQueuedOperationAgainChangesNothing)
{
    engine->openIfNeeded();
    const NoteMutation first = mutationFor(QStringLiteral("op"), QStringLiteral("n"), 1);
    engine->insertOutboxMutation(first, at(9));
    // Same operation ID but another note, base and time, so any overwriting would show. The first
    // row wins entirely, its queue time included.
    engine->insertOutboxMutation(mutationFor(QStringLiteral("op"), QStringLiteral("other"), 7), at(10));
    const auto rows = engine->pendingMutations(10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mutation, first);
    EXPECT_EQ(rows[0].queuedAt, at(9));
}

TEST_F(NoteOutboxTest, ColumnsChangedBehindThePayloadWin)
{
    engine->openIfNeeded();
    engine->insertOutboxMutation(mutationFor(QStringLiteral("op"), QStringLiteral("n"), 1), at(9));
    // Changes the columns only; the payload still says note "n" on base 1.
    engine->database().execute("UPDATE note_outbox SET note_id = 'moved', base_revision = 8");
    const PendingNoteMutation row = engine->pendingMutations(10).front();
    EXPECT_EQ(row.noteId(), QStringLiteral("moved"));
    EXPECT_EQ(row.id(), QStringLiteral("op"));
    EXPECT_EQ(row.mutation.baseRevision, 8);
    // A mutation whose columns had to override its payload no longer passes as a complete
    // snapshot. Rebasing, by contrast, keeps that flag, as the recording test below checks.
    EXPECT_FALSE(row.mutation.encodesCompleteSnapshot);
}

TEST_F(NoteOutboxTest, BrokenPayloadsFailTheRead)
{
    engine->openIfNeeded();
    engine->insertOutboxMutation(mutationFor(QStringLiteral("op"), QStringLiteral("n"), 1), at(9));
    engine->database().execute("UPDATE note_outbox SET payload = x'7b'");
    // An undecodable payload surfaces as DecodingError, unlike the missing payload further down,
    // which is a NoteStoreError.
    EXPECT_THROW((void)engine->pendingMutations(10), DecodingError);
    // The payload column is NOT NULL; a database written by someone else may still hold
    // NULL in a column without that constraint, so the reader checks for it anyway.
    engine->database().execute("CREATE TABLE loose AS SELECT * FROM note_outbox");
    // CREATE TABLE AS copies the columns and rows but not the constraints, which is why NULL is
    // accepted here. The original table has to be dropped before the copy can take over its name.
    engine->database().execute("UPDATE loose SET payload = NULL");
    engine->database().execute("DROP TABLE note_outbox");
    engine->database().execute("ALTER TABLE loose RENAME TO note_outbox");
    try {
        (void)engine->pendingMutations(10);
        ADD_FAILURE() << "no error";
    } catch (const NoteStoreError &error) {
        EXPECT_EQ(error, NoteStoreError::invalidDatabase(QStringLiteral("An outbox payload is missing")));
    }
}

TEST_F(NoteOutboxTest, ClaimsLiveInMemoryOnly)
{
    const Note note = create();
    const QString operation = engine->pendingMutations(note.id).front().id();
    // Claiming an operation that has no row in the outbox is ignored instead of being recorded.
    engine->claimMutation(QStringLiteral("not queued"));
    EXPECT_FALSE(engine->isInFlight(QStringLiteral("not queued")));
    engine->claimMutation(operation);
    // Claims are not counted: after two claims a single release frees the operation.
    engine->claimMutation(operation);
    EXPECT_TRUE(engine->isInFlight(operation));
    engine->releaseMutation(operation);
    EXPECT_FALSE(engine->isInFlight(operation));
    engine->releaseMutation(QStringLiteral("never claimed"));

    engine->claimMutation(operation);
    // The row is still queued on disk but its claim goes with the engine, so an operation being
    // sent when the application stops can be picked up again after a restart.
    engine.reset();
    engine = std::make_unique<NoteStoreEngine>(folder.path(), clock);
    EXPECT_FALSE(engine->isInFlight(operation));
}

TEST_F(NoteOutboxTest, CountByOwnerCountsRowsWhoseNoteIsStored)
{
    engine->openIfNeeded();
    const Note mine = stored(serverNote(QStringLiteral("mine"), 1, QStringLiteral("x"), QStringLiteral("u1")));
    const Note theirs = stored(serverNote(QStringLiteral("theirs"), 1, QStringLiteral("x"), QStringLiteral("u2")));
    engine->database().transaction([&] {
        // The remainder of i by 3 deals the rows out evenly: 400 to a note of "u1", 400 to one of
        // "u2" and 400 to a note that is not stored. The last group belongs to no owner and
        // appears only in the total of 1200. Each group is spread over more rows than one page of
        // 500 holds.
        for (int i = 0; i < 1200; ++i) {
            const QString note = i % 3 == 0 ? mine.id : (i % 3 == 1 ? theirs.id : QStringLiteral("missing"));
            engine->insertOutboxMutation(mutationFor(QStringLiteral("op%1").arg(i), note, 1), at(9));
        }
    });
    EXPECT_EQ(engine->pendingMutationCount(QStringLiteral("u1")), 400);
    EXPECT_EQ(engine->pendingMutationCount(QStringLiteral("u2")), 400);
    EXPECT_EQ(engine->pendingMutationCount(QStringLiteral("nobody")), 0);
    EXPECT_EQ(engine->pendingMutationCount(), 1200);
}

TEST_F(NoteOutboxTest, RebaseRewritesTheOtherRowsOfTheNote)
{
    engine->openIfNeeded();
    engine->insertOutboxMutation(mutationFor(QStringLiteral("op1"), QStringLiteral("n"), 3), at(9));
    engine->insertOutboxMutation(mutationFor(QStringLiteral("op2"), QStringLiteral("n"), 4), at(9));
    engine->insertOutboxMutation(mutationFor(QStringLiteral("other"), QStringLiteral("m"), 4), at(9));
    engine->insertOutboxMutation(mutationFor(QStringLiteral("op3"), QStringLiteral("n"), 5, QStringLiteral("cs"),
                                             QStringLiteral("nb-other")),
                                 at(9));
    // Moves the rows of "n" to base 10, except "op1", which is named as the one to leave alone.
    // "op2" goes from base 4 to 10 and from cs/nb to cs2/nb2; "op3" gets the new base only,
    // because its notebook is not the one being left. The row of note "m" keeps base 4.
    engine->rebasePendingMutations(QStringLiteral("n"), 10, QStringLiteral("op1"),
                                   NoteStoreEngine::Relocation{{QStringLiteral("cs"), QStringLiteral("nb")},
                                                               {QStringLiteral("cs2"), QStringLiteral("nb2")}},
                                   std::nullopt);
    const auto rows = engine->pendingMutations(10);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].mutation, mutationFor(QStringLiteral("op1"), QStringLiteral("n"), 3));
    EXPECT_EQ(rows[1].mutation.baseRevision, 10);
    EXPECT_EQ(rows[1].mutation.patch.courseSpaceId, QStringLiteral("cs2"));
    EXPECT_EQ(rows[1].mutation.patch.notebookId, QStringLiteral("nb2"));
    EXPECT_EQ(rows[2].mutation.baseRevision, 4);
    EXPECT_EQ(rows[3].mutation.baseRevision, 10);
    EXPECT_EQ(rows[3].mutation.patch.courseSpaceId, QStringLiteral("cs")); // names another notebook: stays
    EXPECT_EQ(rows[3].mutation.patch.notebookId, QStringLiteral("nb-other"));
    // The rows are updated in place, so their numbers and the sending order survive the rebase.
    EXPECT_EQ(sequences(rows), (std::vector<qint64>{1, 2, 3, 4}));
}

TEST_F(NoteOutboxTest, RebaseDetachesTheRecording)
{
    engine->openIfNeeded();
    Note linked = serverNote(QStringLiteral("n"), 1);
    linked.recordingId = QStringLiteral("rec");
    linked.anchor = anchorAt(QStringLiteral("rec"), 500);
    engine->insertOutboxMutation(NoteMutation::snapshot(QStringLiteral("op1"), linked.id, 1, linked), at(9));
    engine->insertOutboxMutation(NoteMutation::snapshot(QStringLiteral("op2"), linked.id, 1, linked), at(9));
    engine->insertOutboxMutation(mutationFor(QStringLiteral("op3"), linked.id, 1), at(9));
    // Without a relocation but with a recording to detach: "op1" is exempt and keeps "rec", "op2"
    // loses the link, and "op3" never had one.
    engine->rebasePendingMutations(linked.id, 2, QStringLiteral("op1"), std::nullopt, QStringLiteral("rec"));
    const auto rows = engine->pendingMutations(linked.id);
    EXPECT_EQ(rows[0].mutation.patch.recordingId, QStringLiteral("rec"));
    EXPECT_FALSE(rows[1].mutation.patch.recordingId);
    ASSERT_TRUE(rows[1].mutation.patch.anchor);
    // The anchor is kept and only marked, so the note does not lose its position when the
    // recording goes away. A row without an anchor, like "op3", is not given one.
    EXPECT_TRUE(rows[1].mutation.patch.anchor->recordingUnavailable);
    EXPECT_FALSE(rows[2].mutation.patch.recordingId);
    EXPECT_FALSE(rows[2].mutation.patch.anchor);
    EXPECT_TRUE(rows[1].mutation.encodesCompleteSnapshot);
}

// A note's later rows are rebased wherever they sit in the queue, also behind 500 rows
// of other notes; left on the old base they would come back from the server as
// conflicts with the device's own edit.
TEST_F(NoteOutboxTest, RebaseReachesRowsBeyondTheFirstPageOfTheQueue)
{
    engine->openIfNeeded();
    engine->database().transaction([&] {
        engine->insertOutboxMutation(mutationFor(QStringLiteral("first"), QStringLiteral("n"), 1), at(9));
        for (int i = 0; i < 600; ++i)
            engine->insertOutboxMutation(mutationFor(QStringLiteral("x%1").arg(i), QStringLiteral("m%1").arg(i), 1), at(9));
        // Gets sequence 602, behind "first" and 600 rows of other notes, so a rebase that looked
        // at a single page of 500 would not find it.
        engine->insertOutboxMutation(mutationFor(QStringLiteral("late"), QStringLiteral("n"), 2), at(9));
    });
    engine->rebasePendingMutations(QStringLiteral("n"), 7, QStringLiteral("first"), std::nullopt, std::nullopt);
    const auto rows = engine->pendingMutations(QStringLiteral("n"));
    ASSERT_EQ(rows.size(), 2u);
    // The exempt operation stays on base 1, while "late" goes from 2 to 7.
    EXPECT_EQ(rows[0].mutation.baseRevision, 1);
    EXPECT_EQ(rows[1].id(), QStringLiteral("late"));
    EXPECT_EQ(rows[1].mutation.baseRevision, 7);
}

} // namespace
