/*
 * Checks what local writes leave behind in three places that have to agree: the stored note, its
 * revision history and the queue of mutations waiting for the server. Most tests write through the
 * engine and then read these back, following the revision numbers and the base revision of the
 * queued rows. Saves normally fold into one queued row per note, while a row in flight, a conflict
 * or an expected revision makes them append instead. Trashing, purging and relocating follow their
 * own queue rules, and rows rewritten directly in the database show how stored payloads are read.
 */
#include "NoteStoreTestSupport.h"

#include "notestore/NotePayload.h"
#include "notestore/NoteStoreError.h"

#include <QJsonDocument>

using namespace NoteStoreTest;

namespace {

using NoteWritesTest = EngineTest;

// Keeps the order of the queue, so comparing with a literal list checks the number of rows, their
// order and their bases at once.
std::vector<qint64> baseRevisions(const std::vector<PendingNoteMutation> &rows)
{
    std::vector<qint64> bases;
    for (const PendingNoteMutation &row : rows)
        bases.push_back(row.mutation.baseRevision);
    return bases;
}

TEST_F(NoteWritesTest, CreatingGivesRevisionOneWithItsRevisionRowAndOutboxRow)
{
    const Note note = create();
    EXPECT_EQ(note.revision, 1);
    EXPECT_EQ(note.title, QStringLiteral("Untitled note"));
    EXPECT_EQ(note.document.schema, QStringLiteral("voxtide.note"));
    EXPECT_EQ(note.document.version, 1);
    ASSERT_EQ(note.document.blocks.size(), 1u);
    EXPECT_EQ(note.plainText, QString());
    // A UUID written with hyphens and without braces has 36 characters; ids are kept in upper
    // case.
    EXPECT_EQ(note.id.size(), 36);
    EXPECT_EQ(note.id, note.id.toUpper());
    // Comparing whole notes also shows that encoding and decoding lose nothing, times included.
    EXPECT_EQ(engine->note(note.id), note);

    const std::vector<NoteRevisionSnapshot> revisions = engine->revisions(note.id, std::nullopt);
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0].origin, QStringLiteral("local"));
    EXPECT_EQ(revisions[0].note, note);

    const std::vector<PendingNoteMutation> rows = engine->pendingMutations(note.id);
    ASSERT_EQ(rows.size(), 1u);
    // Base 0 marks a creation: there was no earlier revision to start from.
    EXPECT_EQ(rows[0].mutation.baseRevision, 0);
    EXPECT_TRUE(rows[0].mutation.encodesCompleteSnapshot);
    EXPECT_EQ(rows[0].mutation.patch, NotePatch::snapshotOf(note));
    // The history row and the queued row are tied together by sharing one operation id.
    EXPECT_EQ(revisions[0].operationId, rows[0].id());
}

// Editor saves fold into one queued snapshot that starts from the revision the first
// edit started from; a claimed row or a conflict stops the folding.
TEST_F(NoteWritesTest, EditorSavesCoalesceUnlessARowIsInFlight)
{
    for (const bool claimFirst : {false, true}) {
        // The two rounds share one database, so each uses its own note id and starts with an empty
        // queue for it.
        const Note pushed = stored(serverNote(claimFirst ? QStringLiteral("claimed") : QStringLiteral("free"), 4));
        for (int save = 0; save < 3; ++save) {
            // The same revision 4 note is passed each time, yet the stored revision goes 5, 6, 7,
            // because a save counts on from the stored row and not from the note it is given.
            engine->save(withText(pushed, QStringLiteral("edit %1").arg(save)), std::nullopt);
            // Once the first row (base 4) is claimed, the second save appends with base 5. The
            // third appends with base 6 and does not fold into the unclaimed second row, since one
            // row in flight stops folding for the whole note.
            if (claimFirst && save == 0)
                engine->claimMutation(engine->pendingMutations(pushed.id).front().id());
        }
        EXPECT_EQ(engine->note(pushed.id)->revision, 7);
        const auto rows = engine->pendingMutations(pushed.id);
        EXPECT_EQ(baseRevisions(rows), (claimFirst ? std::vector<qint64>{4, 5, 6} : std::vector<qint64>{4}));
        const auto revisions = engine->revisions(pushed.id, std::nullopt);
        // Folding shortens the queue but not the history: three saves leave three local revisions
        // in both rounds.
        EXPECT_EQ(std::count_if(revisions.begin(), revisions.end(),
                                [](const NoteRevisionSnapshot &r) { return r.origin == u"local"; }),
                  3);
        EXPECT_EQ(rows.back().mutation.patch.plainText, QStringLiteral("edit 2"));
        // Each row carries the operation of the save that wrote it last.
        EXPECT_EQ(rows.back().id(), revisions.front().operationId);
    }
}

// A coalescing save removes the note's queued rows and queues the folded snapshot anew,
// with a new operation (the old one may have reached the server in a push whose answer
// was lost) and the next sequence number, behind the rows of other notes.
TEST_F(NoteWritesTest, CoalescingQueuesTheFoldedSnapshotBehindOtherNotes)
{
    const Note first = create();
    const Note second = create();
    const PendingNoteMutation before = engine->pendingMutations(first.id).front();
    engine->save(withText(first, QStringLiteral("again")), std::nullopt);
    // The argument here is a limit across all notes, unlike the overload that takes a note id, so
    // the order between notes is visible.
    const std::vector<PendingNoteMutation> rows = engine->pendingMutations(10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].noteId(), second.id);
    EXPECT_EQ(rows[1].noteId(), first.id);
    // The two creations took sequence 1 and 2. The folded row gets 3 and does not take back the 1
    // of the row it replaced.
    EXPECT_EQ(rows[1].sequence, 3);
    EXPECT_NE(rows[1].id(), before.id());
    // The base stays 0 although the stored note was already at revision 1, so the folded row still
    // stands for the creation.
    EXPECT_EQ(rows[1].mutation.baseRevision, 0);
    EXPECT_EQ(rows[1].mutation.patch.plainText, QStringLiteral("again"));
    EXPECT_GT(rows[1].queuedAt, before.queuedAt);
}

// Typing in the note whose row is already the last of the queue folds into that row: the
// queue keeps one row for it, still last, with the operation and text of the newest save,
// and a note saved afterwards queues behind it.
TEST_F(NoteWritesTest, FoldingTheLastQueuedRowKeepsItLastWithTheNewestOperation)
{
    // One note is queued on each side of the typed one, so a row that moved either way would show
    // up in the order below.
    const Note earlier = create();
    const Note typed = create();
    const PendingNoteMutation before = engine->pendingMutations(typed.id).front();
    for (int keystroke = 0; keystroke < 3; ++keystroke)
        engine->save(withText(typed, QStringLiteral("typing %1").arg(keystroke)), std::nullopt);
    const Note later = create();

    const std::vector<PendingNoteMutation> rows = engine->pendingMutations(10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].noteId(), earlier.id);
    EXPECT_EQ(rows[1].noteId(), typed.id);
    EXPECT_EQ(rows[2].noteId(), later.id);
    EXPECT_NE(rows[1].id(), before.id());
    // Revisions are listed newest first, so the front one belongs to the last keystroke.
    EXPECT_EQ(rows[1].id(), engine->revisions(typed.id, std::nullopt).front().operationId);
    EXPECT_EQ(rows[1].mutation.baseRevision, 0);
    EXPECT_EQ(rows[1].mutation.patch.plainText, QStringLiteral("typing 2"));
    EXPECT_GT(rows[1].queuedAt, before.queuedAt);
}

// The blocked row has to stay under its own operation id, which the conflict was recorded with.
// The new text therefore goes into a second row, based on revision 1, the one stored when it was
// saved.
TEST_F(NoteWritesTest, ASaveOfAConflictedNoteAppends)
{
    const Note note = create();
    const QString blocked = engine->pendingMutations(note.id).front().id();
    engine->preserveConflict(blocked, note.id, std::nullopt, NoteConflictReason::validationError);
    engine->save(withText(note, QStringLiteral("more")), std::nullopt);
    const auto rows = engine->pendingMutations(note.id);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id(), blocked);
    EXPECT_EQ(rows[1].mutation.baseRevision, 1);
}

// Every save reads the stored note and the note's queued rows; one that does not decode,
// even when it is valid JSON, fails the save and nothing is written.
TEST_F(NoteWritesTest, ARowOfTheNoteThatDoesNotDecodeFailsTheSave)
{
    // The check matters because replace() changes nothing when the text is absent; the payload
    // would then stay valid and the case would test nothing.
    const auto unknownBlockType = [](QByteArray payload) {
        EXPECT_TRUE(payload.contains(R"("type":"paragraph")"));
        return payload.replace(R"("type":"paragraph")", R"("type":"poem")");
    };
    // Parses as JSON but has none of the fields a note or a mutation needs.
    const auto validButEmpty = [](const QByteArray &) { return QByteArray("{}"); };
    const struct
    {
        bool noteRow; // else the queued row
        std::function<QByteArray(QByteArray)> corrupt;
    } cases[] = {{true, validButEmpty}, {true, unknownBlockType}, {false, validButEmpty}, {false, unknownBlockType}};
    for (const auto &c : cases) {
        // A fresh note per case keeps the rows damaged in earlier rounds out of this one.
        const Note note = create();
        engine->save(withText(note, QStringLiteral("typed")), std::nullopt);
        QByteArray corrupt;
        {
            // The inner block ends the read query before the same row is updated.
            NoteDatabase::Query read = db().query(c.noteRow ? "SELECT payload FROM notes WHERE id = ?"
                                                            : "SELECT payload FROM note_outbox WHERE note_id = ?");
            ASSERT_TRUE(read.bind(1, note.id).step());
            corrupt = c.corrupt(*read.blob(0));
        }
        db().query(c.noteRow ? "UPDATE notes SET payload = ? WHERE id = ?"
                             : "UPDATE note_outbox SET payload = ? WHERE note_id = ?")
            .bindBlob(1, corrupt)
            .bind(2, note.id)
            .run();
        // Counted after the damage and over the whole tables, so a row added or removed by the
        // failing save would change a total.
        const qint64 revisionRows = count("SELECT COUNT(*) FROM note_revisions");
        const qint64 queuedRows = count("SELECT COUNT(*) FROM note_outbox");

        EXPECT_THROW(engine->save(withText(note, QStringLiteral("more")), std::nullopt), DecodingError) << c.noteRow;
        EXPECT_EQ(count("SELECT COUNT(*) FROM note_revisions"), revisionRows);
        EXPECT_EQ(count("SELECT COUNT(*) FROM note_outbox"), queuedRows);
    }
}

// Rows written in another valid form (by an earlier version, or by hand) are read in
// full: what they hold decides, as for rows the store wrote itself.
TEST_F(NoteWritesTest, RowsInAnotherValidFormAreReadInFull)
{
    Note elsewhere = serverNote(QStringLiteral("n"), 4);
    elsewhere.courseSpaceId = QStringLiteral("cs9");
    stored(serverNote(elsewhere.id, 4));
    // Only the payload is replaced, and the columns stay as they were. The course space cs9 can
    // therefore come from nowhere but the payload. Calling toJson() without a format gives
    // indented JSON.
    db().query("UPDATE notes SET payload = ? WHERE id = ?")
        .bindBlob(1, QJsonDocument(elsewhere.toJson(DateCoding::referenceSeconds)).toJson())
        .bind(2, elsewhere.id)
        .run();
    // A plain save keeps the stored container, read from that payload.
    const Note saved =
        engine->saveInTransaction(withText(serverNote(elsewhere.id, 0), QStringLiteral("a")), std::nullopt, false);
    EXPECT_EQ(saved.courseSpaceId, QStringLiteral("cs9"));
    // Stored revision 4 plus one; the 0 in the note passed in does not count.
    EXPECT_EQ(saved.revision, 5);

    // The queued row's own base revision decides while its columns agree with it.
    const PendingNoteMutation row = engine->pendingMutations(elsewhere.id).front();
    // The first save queued this row with base 4. Lowering it to 2 inside the payload makes the
    // source of the folded base visible.
    db().query("UPDATE note_outbox SET payload = ? WHERE operation_id = ?")
        .bindBlob(1, QJsonDocument(row.mutation.withBaseRevision(2).toJson(DateCoding::referenceSeconds)).toJson())
        .bind(2, row.id())
        .run();
    engine->save(withText(saved, QStringLiteral("b")), std::nullopt);
    const std::vector<PendingNoteMutation> rows = engine->pendingMutations(elsewhere.id);
    ASSERT_EQ(rows.size(), 1u);
    // Folding carries over the 2 read from the payload; a base worked out from the stored note
    // would have been 4 or 5.
    EXPECT_EQ(rows[0].mutation.baseRevision, 2);
}

// An expected revision guards a save: it has to equal the stored revision, and a note that does
// not exist counts as revision 0. A mismatch throws before anything is kept.
TEST_F(NoteWritesTest, ExpectedRevisionIsChecked)
{
    const Note five = stored(serverNote(QStringLiteral("n5"), 5));
    // The error carries the stored note, so the caller has the version it lost against.
    EXPECT_EQ(storeError([&] { engine->save(withText(five, QStringLiteral("x")), 3); }), NoteStoreError::conflict(five));
    EXPECT_EQ(storeError([&] { engine->save(serverNote(QStringLiteral("new"), 0), 2); }),
              NoteStoreError::invalidDatabase(QStringLiteral("Cannot create a note from non-zero revision 2")));
    EXPECT_EQ(engine->note(QStringLiteral("n5")), five);
    EXPECT_FALSE(engine->note(QStringLiteral("new")));
    // Neither refused save left a row in the queue.
    EXPECT_EQ(engine->pendingMutationCount(), 0);

    engine->save(withText(five, QStringLiteral("x")), 5);
    EXPECT_EQ(engine->note(QStringLiteral("n5"))->revision, 6);
    // An expected revision never coalesces.
    engine->save(withText(*engine->note(QStringLiteral("n5")), QStringLiteral("y")), 6);
    // Had the second save folded into the first, the list would be just 5.
    EXPECT_EQ(baseRevisions(engine->pendingMutations(QStringLiteral("n5"))), (std::vector<qint64>{5, 6}));
}

// The saved revision is the larger of the given one and the stored one plus 1. With 5 stored, 9 is
// kept as given, while 3 and 6 both give 6, so a revision never goes back or stands still on a
// save. A new note given as 0 starts at 1.
TEST_F(NoteWritesTest, RevisionRules)
{
    const struct
    {
        qint64 stored;
        qint64 given;
        qint64 saved;
    } cases[] = {{5, 9, 9}, {5, 3, 6}, {5, 6, 6}};
    int i = 0;
    for (const auto &c : cases) {
        const Note base = stored(serverNote(QStringLiteral("r%1").arg(i++), c.stored));
        Note edit = base;
        edit.revision = c.given;
        engine->save(edit, std::nullopt);
        EXPECT_EQ(engine->note(base.id)->revision, c.saved);
    }
    Note fresh = serverNote(QStringLiteral("fresh"), 0);
    engine->save(fresh, std::nullopt);
    EXPECT_EQ(engine->note(QStringLiteral("fresh"))->revision, 1);
}

// Plain text is worked out from the document with outer spaces trimmed, so the stale value passed
// in is overwritten. The returned note is the one stored, with its new time.
TEST_F(NoteWritesTest, SaveDerivesPlainTextAndTime)
{
    Note note = create();
    note.document = documentWithText(QStringLiteral("  hello  "));
    note.plainText = QStringLiteral("stale");
    const Note saved = engine->saveInTransaction(note, std::nullopt, false);
    EXPECT_EQ(saved.plainText, QStringLiteral("hello"));
    EXPECT_GT(saved.updatedAt, note.updatedAt);
    EXPECT_EQ(engine->note(note.id), saved);
}

// The last argument decides whether the save may change the container. With false, the stored
// course space and notebook replace those in the note passed in; with true, the new ones are
// stored and also go into the queued patch.
TEST_F(NoteWritesTest, APlainSaveNeverMovesANote)
{
    const Note note = create();
    Note moved = note;
    moved.courseSpaceId = QStringLiteral("cs2");
    moved.notebookId = QStringLiteral("nb2");
    EXPECT_EQ(engine->saveInTransaction(moved, std::nullopt, false).courseSpaceId, QStringLiteral("cs"));
    const Note saved = engine->saveInTransaction(moved, std::nullopt, true);
    EXPECT_EQ(saved.courseSpaceId, QStringLiteral("cs2"));
    EXPECT_EQ(saved.notebookId, QStringLiteral("nb2"));
    EXPECT_EQ(engine->pendingMutations(note.id).back().mutation.patch.notebookId, QStringLiteral("nb2"));
}

TEST_F(NoteWritesTest, TrashingAndRestoring)
{
    const Note note = create();
    engine->trashNote(note.id);
    const Note trashed = *engine->note(note.id);
    ASSERT_TRUE(trashed.trashedAt);
    EXPECT_EQ(trashed.revision, 2);
    // A trashed note keeps its row but leaves the normal listing, and shows up in the trash
    // listing instead.
    EXPECT_TRUE(engine->notes().empty());
    // Passing no owner lists the trash without filtering by account.
    EXPECT_EQ(engine->trashedNotes(std::nullopt), std::vector<Note>{trashed});
    EXPECT_TRUE(engine->trashedNotes(QStringLiteral("other")).empty());
    // Every trash and restore is its own edit for the server: a row with the stored revision as base.
    EXPECT_EQ(baseRevisions(engine->pendingMutations(note.id)), (std::vector<qint64>{0, 1}));

    engine->trashNote(note.id); // already trashed: nothing
    EXPECT_EQ(engine->note(note.id), trashed);

    // The account is checked when one is given; the calls below that pass none skip this check.
    EXPECT_EQ(storeError([&] { (void)engine->restoreNote(note.id, QStringLiteral("other")); }),
              NoteStoreError::invalidDatabase(QStringLiteral("The note belongs to another account")));
    const std::optional<Note> restored = engine->restoreNote(note.id, QStringLiteral("u1"));
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->trashedAt);
    EXPECT_EQ(restored->revision, 3);
    EXPECT_EQ(engine->restoreNote(note.id, std::nullopt), restored); // live: unchanged, nothing written
    // Creation, trash and restore make three rows; the repeated trash, the refused restore and the
    // restore of a live note added none.
    EXPECT_EQ(engine->pendingMutations(note.id).size(), 3u);

    // A note marked as deleted is beyond the trash: trashing leaves it unchanged, and restoring
    // gives an empty result, just as for an unknown id.
    Note deleted = serverNote(QStringLiteral("gone"), 3);
    deleted.deletedAt = at(10);
    stored(deleted);
    engine->trashNote(deleted.id);
    EXPECT_EQ(engine->note(deleted.id), deleted);
    EXPECT_FALSE(engine->restoreNote(deleted.id, std::nullopt));
    EXPECT_FALSE(engine->restoreNote(QStringLiteral("missing"), std::nullopt));
}

// The notes are stored in exactly the reverse of the expected order, so insertion order cannot
// pass by chance. The note "ten" was updated later than "eleven-old" (10 against 9) and still
// comes last, because the trash time is compared first.
TEST_F(NoteWritesTest, TrashedNotesNewestTrashFirstThenNewestUpdate)
{
    const auto trashedAt = [&](const QString &id, const QDateTime &trashed, const QDateTime &updated) {
        Note note = serverNote(id, 1);
        note.trashedAt = trashed;
        note.updatedAt = updated;
        stored(note);
    };
    trashedAt(QStringLiteral("ten"), at(10), at(10));
    trashedAt(QStringLiteral("eleven-old"), at(11), at(9));
    trashedAt(QStringLiteral("eleven-new"), at(11), at(12));
    std::vector<QString> order;
    for (const Note &note : engine->trashedNotes(std::nullopt))
        order.push_back(note.id);
    EXPECT_EQ(order, (std::vector<QString>{"eleven-new", "eleven-old", "ten"}));
}

TEST_F(NoteWritesTest, PurgingRemovesEveryRowOfTheNote)
{
    const Note note = create();
    const QString operation = engine->pendingMutations(note.id).front().id();
    // Claiming the row and then recording a conflict gives the purge more to clear than a plain
    // queued note would.
    engine->claimMutation(operation);
    engine->preserveConflict(operation, note.id, std::nullopt, NoteConflictReason::notFound);
    const Note other = create();

    EXPECT_EQ(storeError([&] { (void)engine->purgeNote(note.id, QStringLiteral("other")); }),
              NoteStoreError::invalidDatabase(QStringLiteral("The note belongs to another account")));
    // A purge refused for the wrong account leaves the note in place.
    EXPECT_TRUE(engine->note(note.id));

    EXPECT_TRUE(engine->purgeNote(note.id, QStringLiteral("u1")));
    EXPECT_FALSE(engine->note(note.id));
    EXPECT_TRUE(engine->revisions(note.id, std::nullopt).empty());
    EXPECT_TRUE(engine->pendingMutations(note.id).empty());
    EXPECT_TRUE(engine->conflicts(std::nullopt).empty());
    // The one row left is the creation of the other note, so the purge was limited to its own
    // note.
    EXPECT_EQ(engine->pendingMutationCount(), 1);
    EXPECT_TRUE(engine->note(other.id));
    EXPECT_FALSE(engine->purgeNote(QStringLiteral("missing"), std::nullopt));
}

// A moved note starts over for the server: its revision goes back to 1 and its queued rows give
// way to a single creation with base 0 in the new container. Edits and conflicts waiting under the
// old container do not survive as separate rows.
TEST_F(NoteWritesTest, RelocatingMovesAnOwnersNotesAsNewNotes)
{
    std::vector<Note> moving;
    for (int i = 0; i < 3; ++i)
        moving.push_back(create());
    // The moved notes differ in state on purpose: one edited to revision 2, one blocked by a
    // conflict, and one left as created.
    engine->save(withText(moving[0], QStringLiteral("edit")), std::nullopt);
    engine->preserveConflict(engine->pendingMutations(moving[1].id).front().id(), moving[1].id, std::nullopt,
                             NoteConflictReason::containerTrashed);
    // These two must stay put: one matches the container but has another owner, the other has the
    // right owner but another notebook.
    const Note otherOwner = create(QStringLiteral("u2"));
    const Note otherNotebook = engine->createNote(QStringLiteral("u1"), QStringLiteral("cs"), QStringLiteral("nb9"),
                                                  std::nullopt, std::nullopt);
    // A row written in another valid form is read in full, and moves as the others do.
    moving.push_back(create());
    db().query("UPDATE notes SET payload = ? WHERE id = ?")
        .bindBlob(1, QJsonDocument(moving.back().toJson(DateCoding::referenceSeconds)).toJson())
        .bind(2, moving.back().id)
        .run();
    // Taken after the setup, so the comparison at the end covers the relocations alone.
    const qint64 revisionRows = count("SELECT COUNT(*) FROM note_revisions");

    // Nothing to do: the same pair, or an empty id.
    engine->relocateNotes(QStringLiteral("cs"), QStringLiteral("nb"), QStringLiteral("cs"), QStringLiteral("nb"),
                          QStringLiteral("u1"));
    engine->relocateNotes(QStringLiteral("cs"), QStringLiteral("nb"), QStringLiteral("cs2"), QString(),
                          QStringLiteral("u1"));
    EXPECT_EQ(engine->note(moving[0].id)->courseSpaceId, QStringLiteral("cs"));

    engine->relocateNotes(QStringLiteral("cs"), QStringLiteral("nb"), QStringLiteral("cs2"), QStringLiteral("nb2"),
                          QStringLiteral("u1"));
    for (const Note &before : moving) {
        const Note after = *engine->note(before.id);
        EXPECT_EQ(after.courseSpaceId, QStringLiteral("cs2"));
        EXPECT_EQ(after.notebookId, QStringLiteral("nb2"));
        // This holds for the edited note too, which had reached revision 2 before the move.
        EXPECT_EQ(after.revision, 1);
        const auto rows = engine->pendingMutations(before.id);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].mutation.baseRevision, 0);
        EXPECT_EQ(rows[0].mutation.patch.courseSpaceId, QStringLiteral("cs2"));
    }
    EXPECT_TRUE(engine->conflicts(std::nullopt).empty());
    EXPECT_EQ(engine->note(otherOwner.id)->courseSpaceId, QStringLiteral("cs"));
    EXPECT_EQ(engine->note(otherNotebook.id), otherNotebook);
    // Relocating leaves the number of history rows unchanged, although it resets revisions and
    // rebuilds the queue.
    EXPECT_EQ(count("SELECT COUNT(*) FROM note_revisions"), revisionRows);
}

// One unreadable row makes the whole listing throw; the good note created first is not returned as
// a partial result. The row is inserted with SQL because the payload is not checked until it is
// read.
TEST_F(NoteWritesTest, AnUndecodableNoteRowFailsTheListing)
{
    (void)create();
    engine->database().execute("INSERT INTO notes(id, revision, updated_at, payload) VALUES('bad', 1, 0, x'7b7d')");
    EXPECT_THROW((void)engine->notes(), DecodingError);
    EXPECT_THROW((void)engine->note(QStringLiteral("bad")), DecodingError);
}

} // namespace
