/*
 * Pins down how the engine writes, lists and restores a note's revision rows, calling it
 * synchronously on a fresh folder per test. Rows come from two directions: local saves add one
 * with each edit, and cached server history adds one without touching the stored note. Restoring
 * reads a row back and saves its content as a new revision, so history grows instead of being
 * rewound. Owner checks apply to caching and restoring, which refuse, and to listing, which
 * filters.
 */
#include "NoteStoreTestSupport.h"

#include "notestore/NoteStoreError.h"

using namespace NoteStoreTest;

namespace {

using NoteRevisionTest = EngineTest;

// Origin "sync" and time at(7) are values the stored row must not keep: the caching test expects
// "remote_history" and another time. Without an operationID the row gets one built from note id
// and revision, such as "remote-history:abc:4".
NoteRevisionSnapshot historyEntry(const Note &note, std::optional<QString> operationID = std::nullopt)
{
    return NoteRevisionSnapshot{-1, note, QStringLiteral("sync"), std::move(operationID), at(7)};
}

TEST_F(NoteRevisionTest, CachingServerHistoryOncePerEqualNote)
{
    const Note four = serverNote(QStringLiteral("abc"), 4);
    engine->cacheRemoteRevision(historyEntry(four), std::nullopt);
    engine->cacheRemoteRevision(historyEntry(four), QStringLiteral("u1"));
    auto revisions = engine->revisions(QStringLiteral("abc"), std::nullopt);
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0].origin, QStringLiteral("remote_history"));
    EXPECT_EQ(revisions[0].operationId, QStringLiteral("remote-history:abc:4"));
    EXPECT_EQ(revisions[0].note, four);
    EXPECT_NE(revisions[0].recordedAt, at(7)); // the time of caching, not the server's
    EXPECT_FALSE(engine->note(QStringLiteral("abc"))); // history never becomes the note

    // Still id abc and revision 4, with only the text changed: a second row shows that the whole
    // note is compared, not its revision number. A given operation id is kept.
    engine->cacheRemoteRevision(historyEntry(withText(four, QStringLiteral("other")), QStringLiteral("op")), std::nullopt);
    revisions = engine->revisions(QStringLiteral("abc"), std::nullopt);
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(revisions[0].operationId, QStringLiteral("op"));
    EXPECT_GT(revisions[0].id, revisions[1].id);

    EXPECT_EQ(storeError([&] { engine->cacheRemoteRevision(historyEntry(four), QStringLiteral("u2")); }),
              NoteStoreError::invalidDatabase(QStringLiteral("The cached revision belongs to another account")));
}

TEST_F(NoteRevisionTest, HistoryIsNewestFirstAndFilteredByOwner)
{
    EXPECT_TRUE(engine->revisions(QStringLiteral("none"), std::nullopt).empty());
    const Note note = create();
    engine->save(withText(note, QStringLiteral("2")), std::nullopt);
    const auto revisions = engine->revisions(note.id, QStringLiteral("u1"));
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(revisions[0].note.revision, 2);
    EXPECT_EQ(revisions[1].note.revision, 1);
    EXPECT_TRUE(engine->revisions(note.id, QStringLiteral("u2")).empty());

    // origin is NOT NULL; a table written elsewhere may lack the constraint.
    engine->database().execute("CREATE TABLE loose AS SELECT * FROM note_revisions");
    // CREATE TABLE AS copies rows but no constraints, so SQLite accepts this NULL; after the
    // rename the engine reads the altered copy as its own table.
    engine->database().execute("UPDATE loose SET origin = NULL WHERE id = 1");
    engine->database().execute("DROP TABLE note_revisions");
    engine->database().execute("ALTER TABLE loose RENAME TO note_revisions");
    EXPECT_EQ(storeError([&] { (void)engine->revisions(note.id, std::nullopt); }),
              NoteStoreError::invalidDatabase(QStringLiteral("A note revision row is corrupt")));
}

TEST_F(NoteRevisionTest, RestoringARevisionIsAnOrdinaryEdit)
{
    const Note note = create();
    Note moved = engine->saveInTransaction(withText(note, QStringLiteral("later")), std::nullopt, false);
    moved.courseSpaceId = QStringLiteral("cs2");
    moved.notebookId = QStringLiteral("nb2");
    moved = engine->saveInTransaction(moved, std::nullopt, true);
    for (int i = 0; i < 2; ++i)
        moved = engine->saveInTransaction(withText(moved, QStringLiteral("v%1").arg(i)), std::nullopt, false);
    // Creating gives 1, the text edit 2, the move 3 and the two loop edits 4 and 5, so the restore
    // below must produce 6.
    ASSERT_EQ(moved.revision, 5);

    const qint64 firstRow = engine->revisions(note.id, std::nullopt).back().id; // revision 1, in cs
    const qint64 rowsBefore = engine->pendingMutations(note.id).size();
    const Note restored = engine->restoreRevision(firstRow, QStringLiteral("u1"));
    EXPECT_EQ(restored.revision, 6);
    EXPECT_EQ(restored.document, note.document);
    EXPECT_EQ(restored.courseSpaceId, QStringLiteral("cs2")); // stays where it is now
    const auto revisions = engine->revisions(note.id, std::nullopt);
    EXPECT_EQ(revisions.front().origin, QStringLiteral("local"));
    EXPECT_EQ(revisions.front().note, restored);
    EXPECT_EQ(engine->pendingMutations(note.id).size(), std::size_t(rowsBefore + 1)); // an expected revision appends
}

TEST_F(NoteRevisionTest, RestoringRefusals)
{
    EXPECT_EQ(storeError([&] { (void)engine->restoreRevision(42, std::nullopt); }),
              NoteStoreError::invalidDatabase(QStringLiteral("Revision 42 was not found")));
    const Note note = create();
    const qint64 row = engine->revisions(note.id, std::nullopt).front().id;
    EXPECT_EQ(storeError([&] { (void)engine->restoreRevision(row, QStringLiteral("u2")); }),
              NoteStoreError::invalidDatabase(QStringLiteral("The revision belongs to another account")));
    // Caching history stores no note, so this row exists without one, which the restore reports as
    // a deleted note.
    engine->cacheRemoteRevision(historyEntry(serverNote(QStringLiteral("gone"), 3)), std::nullopt);
    const qint64 gone = engine->revisions(QStringLiteral("gone"), std::nullopt).front().id;
    EXPECT_EQ(storeError([&] { (void)engine->restoreRevision(gone, std::nullopt); }),
              NoteStoreError::invalidDatabase(QStringLiteral("The note for revision %1 was deleted").arg(gone)));
    // None of the refused restores wrote a new revision.
    EXPECT_EQ(engine->note(note.id)->revision, 1);
}

} // namespace
