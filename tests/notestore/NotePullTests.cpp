/*
 * Tests how server versions of notes enter the local store: in a pulled page, with the
 * acknowledgement of a pushed mutation, or as a separately fetched note to cache. What happens
 * depends on the outbox. A note without queued rows takes a server version that is not older than
 * its own, while one with queued rows keeps its local text, and the page either removes the echoed
 * oldest row, records a conflict or does nothing. A page is applied whole or not at all, together
 * with its cursor. Tests that need two queued rows claim the first before saving again, since a
 * save appends a row when the earlier one is in flight.
 */
#include "NoteStoreTestSupport.h"

#include "notestore/NoteStoreError.h"

using namespace NoteStoreTest;

namespace {

using NotePullTest = EngineTest;

// The default operation id matches no queued row, so the change counts as made elsewhere. Pass the
// id of a queued row to make the change an echo of it.
PulledNoteChange change(const Note &note, const QString &operationID = QStringLiteral("server-op"))
{
    return PulledNoteChange{QStringLiteral("c"), operationID, note};
}

// A cursor is refused only when both texts parse as signed 64-bit integers and the next is
// smaller. So "10" to "9" is refused, although "9" sorts after "10" as text, and "+10" equals
// "10". In all other cases the cursor advances: " 4" after "5" passes because the leading space
// keeps it from being a number.
TEST(PullCursor, OnlyASmallerIntegerMovesBackwards)
{
    const struct
    {
        const char *stored;
        const char *next;
        bool advances;
    } cases[] = {
        {"10", "9", false}, {"10", "10", true},  {"10", "+10", true},  {"10", "11", true},
        {"10", "", true},   {"10", "9a", true},  {"abc", "9", true},   {"-5", "-6", false},
        {"+7", "6", false}, {"9223372036854775807", "9223372036854775808", true}, // overflow is not a number
        {"5", " 4", true},  {"", "3", true},     {"+", "1", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteStoreEngine::pullCursorAdvances(QString::fromUtf8(c.stored), QString::fromUtf8(c.next)), c.advances)
            << c.stored << " -> " << c.next;
}

TEST_F(NotePullTest, ABackwardsCursorRefusesThePage)
{
    const QString scope = QStringLiteral("user:u1");
    // An empty page still stores its cursor, which gives the test its starting point.
    engine->applyPulledChanges({}, QStringLiteral("10"), scope);
    EXPECT_EQ(storeError([&] { engine->applyPulledChanges({change(serverNote(QStringLiteral("n"), 1))}, QStringLiteral("9"), scope); }),
              NoteStoreError::invalidDatabase(QStringLiteral("The pull cursor moved backwards from 10 to 9")));
    EXPECT_FALSE(engine->note(QStringLiteral("n")));
    EXPECT_EQ(engine->pullCursor(scope), QStringLiteral("10"));

    // setPullCursor quietly keeps the stored one.
    engine->setPullCursor(QStringLiteral("8"), scope);
    EXPECT_EQ(engine->pullCursor(scope), QStringLiteral("10"));
    engine->setPullCursor(QStringLiteral("12"), scope);
    EXPECT_EQ(engine->pullCursor(scope), QStringLiteral("12"));

    // Each scope keeps its own cursor.
    EXPECT_FALSE(engine->pullCursor(QStringLiteral("guest")));
    engine->applyPulledChanges({}, QStringLiteral("1"), QStringLiteral("guest"));
    EXPECT_EQ(engine->pullCursor(QStringLiteral("guest")), QStringLiteral("1"));
    EXPECT_EQ(engine->pullCursor(scope), QStringLiteral("12"));
}

TEST_F(NotePullTest, OwnerOfAUserScopeIsEnforcedForTheWholePage)
{
    const Note mine = serverNote(QStringLiteral("a"), 1, QStringLiteral("x"), QStringLiteral("u1"));
    const Note theirs = serverNote(QStringLiteral("b"), 1, QStringLiteral("x"), QStringLiteral("u2"));
    const NoteStoreError another =
        NoteStoreError::invalidDatabase(QStringLiteral("The sync response contains a note for another account"));
    // The acceptable note comes first in the page, so finding no notes afterwards shows that
    // nothing is kept from a page that fails on a later change.
    EXPECT_EQ(storeError([&] { engine->applyPulledChanges({change(mine), change(theirs)}, QStringLiteral("5"), QStringLiteral("user:u1")); }),
              another);
    EXPECT_TRUE(engine->notes().empty());
    EXPECT_FALSE(engine->pullCursor(QStringLiteral("user:u1")));

    // With nothing after the prefix, the scope names no owner that u1 could match, so a note is
    // refused, while the empty page below still moves the cursor.
    EXPECT_EQ(storeError([&] { engine->applyPulledChanges({change(mine)}, QStringLiteral("5"), QStringLiteral("user:")); }),
              another);
    engine->applyPulledChanges({}, QStringLiteral("5"), QStringLiteral("user:"));
    EXPECT_EQ(engine->pullCursor(QStringLiteral("user:")), QStringLiteral("5"));

    // This scope lacks the user prefix, so owners are not compared and the notes of both u1 and u2
    // are stored.
    engine->applyPulledChanges({change(mine), change(theirs)}, QStringLiteral("5"), QStringLiteral("guest"));
    EXPECT_EQ(engine->notes().size(), 2u);
}

TEST_F(NotePullTest, ServerVersionsReplaceOnlyOlderOrEqualStoredNotes)
{
    stored(serverNote(QStringLiteral("n"), 5, QStringLiteral("five")));
    // Revision 4 is older than the stored 5 and is passed over without an error. The equal
    // revision 5 further down does replace the note.
    engine->applyPulledChanges({change(serverNote(QStringLiteral("n"), 4, QStringLiteral("four")))}, QStringLiteral("p1"), std::nullopt);
    EXPECT_EQ(engine->note(QStringLiteral("n"))->plainText, QStringLiteral("five"));

    engine->applyPulledChanges({change(serverNote(QStringLiteral("n"), 5, QStringLiteral("five again")), QStringLiteral("op5"))},
                               QStringLiteral("p2"), std::nullopt);
    EXPECT_EQ(engine->note(QStringLiteral("n"))->plainText, QStringLiteral("five again"));
    const auto revisions = engine->revisions(QStringLiteral("n"), std::nullopt);
    EXPECT_EQ(revisions.front().origin, QStringLiteral("remote"));
    EXPECT_EQ(revisions.front().operationId, QStringLiteral("op5"));
    EXPECT_EQ(revisions.size(), 2u);
}

TEST_F(NotePullTest, EchoOfTheOldestQueuedRow)
{
    const Note base = stored(serverNote(QStringLiteral("n"), 4));
    engine->save(withText(base, QStringLiteral("first")), std::nullopt);
    const QString first = engine->pendingMutations(base.id).front().id();
    engine->claimMutation(first); // on the wire, so the next save appends
    engine->save(withText(base, QStringLiteral("second")), std::nullopt);
    const Note local = *engine->note(base.id);

    // The change carries the id of the oldest row, so it is this device's own edit coming back.
    // That row goes, the remaining one is rebased from 4 to 5, and the note keeps the text
    // "second". Without the rebase, revision 5 would still look newer than what the queued edit
    // started from, and pulling it again would be a conflict.
    engine->applyPulledChanges({change(serverNote(base.id, 5, QStringLiteral("first")), first)}, QStringLiteral("p"), std::nullopt);
    const auto rows = engine->pendingMutations(base.id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mutation.baseRevision, 5);
    EXPECT_EQ(engine->note(base.id), local);
    EXPECT_EQ(engine->revisions(base.id, std::nullopt).front().origin, QStringLiteral("remote_ack"));

    // The echo of the last row takes the server's note when it is not older.
    const QString second = rows[0].id();
    // No row is left after this echo, so no local edit needs protecting and the server's revision
    // 6 is stored.
    engine->applyPulledChanges({change(serverNote(base.id, 6, QStringLiteral("second")), second)}, QStringLiteral("q"), std::nullopt);
    EXPECT_TRUE(engine->pendingMutations(base.id).empty());
    EXPECT_EQ(engine->note(base.id)->revision, 6);

    // A later acknowledgement of a row the echo removed only releases its claim.
    engine->acknowledgeMutation(first, serverNote(base.id, 5, QStringLiteral("first")));
    EXPECT_FALSE(engine->isInFlight(first));
    EXPECT_EQ(engine->note(base.id)->revision, 6);
}

// Wherever the pull compares a server version with the stored note, it reads that note:
// one that no longer decodes fails the page, cursor included, instead of being replaced
// unseen.
TEST_F(NotePullTest, AStoredNoteThatDoesNotDecodeFailsThePage)
{
    // One value for each path that reads the stored note: comparing revisions when nothing is
    // queued, a queued edit that started from the pulled revision, and an echo that empties the
    // queue. The second is easy to miss, as the page would otherwise change nothing.
    enum class Queue { nothing, anEditTheServerSaw, onlyTheEchoedRow };
    for (const Queue queue : {Queue::nothing, Queue::anEditTheServerSaw, Queue::onlyTheEchoedRow}) {
        const Note base = stored(serverNote(QStringLiteral("n%1").arg(int(queue)), 4));
        QString operation = QStringLiteral("server-op");
        qint64 serverRevision = 5;
        if (queue != Queue::nothing) {
            engine->save(withText(base, QStringLiteral("mine")), std::nullopt);
            if (queue == Queue::onlyTheEchoedRow)
                operation = engine->pendingMutations(base.id).front().id();
            else
                serverRevision = 4; // the queued edit started from it: nothing to do
        }
        // Writes past the engine straight into the table, since an empty object is a payload the
        // decoder refuses.
        db().query("UPDATE notes SET payload = ? WHERE id = ?").bindBlob(1, QByteArray("{}")).bind(2, base.id).run();
        const qint64 queued = count("SELECT COUNT(*) FROM note_outbox");
        const qint64 revisionRows = count("SELECT COUNT(*) FROM note_revisions");

        EXPECT_THROW(engine->applyPulledChanges({change(serverNote(base.id, serverRevision), operation)},
                                                QStringLiteral("7"), std::nullopt),
                     DecodingError)
            << int(queue);
        EXPECT_FALSE(engine->pullCursor(std::nullopt));
        EXPECT_EQ(count("SELECT COUNT(*) FROM note_outbox"), queued);
        EXPECT_EQ(count("SELECT COUNT(*) FROM note_revisions"), revisionRows);
        // The hex literal is the two bytes of "{}". Each round leaves its broken note behind, so
        // the count is 1, 2 and then 3.
        EXPECT_EQ(count("SELECT COUNT(*) FROM notes WHERE payload = x'7b7d'"), int(queue) + 1);
    }
}

TEST_F(NotePullTest, ACollisionWithAQueuedEditIsAConflict)
{
    const Note base = stored(serverNote(QStringLiteral("n"), 3));
    engine->save(withText(base, QStringLiteral("mine")), std::nullopt);
    const QString oldest = engine->pendingMutations(base.id).front().id();
    // The claim makes the next save append a second row instead of changing this one. Releasing it
    // afterwards leaves two queued rows with neither in flight.
    engine->claimMutation(oldest);
    engine->save(withText(*engine->note(base.id), QStringLiteral("mine 2")), std::nullopt);
    engine->releaseMutation(oldest);
    const QString later = engine->pendingMutations(base.id).back().id();

    // The pulled operation is queued but is not the note's oldest row: no echo, and the
    // oldest row's base revision decides.
    const Note theirs = serverNote(base.id, 5, QStringLiteral("theirs"));
    // The oldest row started from revision 3 and the server is at 5, so both sides changed the
    // note. The conflict names the oldest row, although the pulled operation is the later one.
    engine->applyPulledChanges({change(theirs, later)}, QStringLiteral("p"), std::nullopt);
    const auto conflicts = engine->conflicts(std::nullopt);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].reason, NoteConflictReason::revisionMismatch);
    EXPECT_EQ(conflicts[0].operationId, oldest);
    EXPECT_EQ(conflicts[0].remote, theirs);
    EXPECT_EQ(conflicts[0].local, *engine->note(base.id));
    EXPECT_EQ(conflicts[0].id.size(), 36);
    EXPECT_EQ(engine->note(base.id)->plainText, QStringLiteral("mine 2"));
    EXPECT_EQ(engine->revisions(base.id, std::nullopt).front().origin, QStringLiteral("pull_conflict"));
    EXPECT_EQ(engine->pendingMutations(base.id).size(), 2u);

    // The same collision again updates the conflict in place.
    engine->applyPulledChanges({change(serverNote(base.id, 6, QStringLiteral("theirs 2")))}, QStringLiteral("q"), std::nullopt);
    const auto again = engine->conflicts(std::nullopt);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].id, conflicts[0].id);
    EXPECT_EQ(again[0].remote->revision, 6);

    // A server version the queued edit already saw does nothing.
    const qint64 revisionRows = count("SELECT COUNT(*) FROM note_revisions");
    // Revision 3 equals the base of the oldest row, so it holds nothing new to that edit and adds
    // no history row.
    engine->applyPulledChanges({change(serverNote(base.id, 3, QStringLiteral("old")))}, QStringLiteral("r"), std::nullopt);
    EXPECT_EQ(count("SELECT COUNT(*) FROM note_revisions"), revisionRows);
}

TEST_F(NotePullTest, ACollisionWithoutALocalNoteFailsThePage)
{
    engine->openIfNeeded();
    // Puts a row in the outbox for a note that does not exist. Its base revision 1 is behind the
    // pulled 4, so the change collides, and a conflict cannot be recorded without a local note.
    engine->insertOutboxMutation(NoteMutation::snapshot(QStringLiteral("op"), QStringLiteral("ghost"), 1,
                                                        serverNote(QStringLiteral("ghost"), 1)),
                                 at(9));
    EXPECT_EQ(storeError([&] {
                  engine->applyPulledChanges({change(serverNote(QStringLiteral("fine"), 1)),
                                              change(serverNote(QStringLiteral("ghost"), 4))},
                                             QStringLiteral("p"), std::nullopt);
              }),
              NoteStoreError::invalidDatabase(QStringLiteral("Pending mutation has no local note ghost")));
    EXPECT_FALSE(engine->note(QStringLiteral("fine"))); // the whole page rolled back
    EXPECT_FALSE(engine->pullCursor(std::nullopt));
}

TEST_F(NotePullTest, AcknowledgingWithoutLaterRowsStoresTheServersNote)
{
    const Note note = create();
    const QString operation = engine->pendingMutations(note.id).front().id();
    engine->claimMutation(operation);
    Note server = serverNote(note.id, 1, QStringLiteral("server"));
    // The acknowledged row was the last one queued, so the server's note replaces the local one as
    // it is, even though the texts differ.
    engine->acknowledgeMutation(operation, server);
    EXPECT_FALSE(engine->isInFlight(operation));
    EXPECT_EQ(engine->note(note.id), server);
    EXPECT_EQ(engine->pendingMutationCount(), 0);
    EXPECT_EQ(engine->revisions(note.id, std::nullopt).front().origin, QStringLiteral("remote"));
}

TEST_F(NotePullTest, AcknowledgingWithoutANoteOnlyDeletesTheRow)
{
    const Note note = create();
    // Without a server note there is nothing to store: the row goes, and the note and its single
    // history row from creation stay. The row was not claimed first, so acknowledging does not
    // need a claim.
    engine->acknowledgeMutation(engine->pendingMutations(note.id).front().id(), std::nullopt);
    EXPECT_EQ(engine->pendingMutationCount(), 0);
    EXPECT_EQ(engine->note(note.id), note);
    EXPECT_EQ(engine->revisions(note.id, std::nullopt).size(), 1u);
}

TEST_F(NotePullTest, AcknowledgingWithLaterRowsRelocatesAndRebasesThem)
{
    const Note note = create(); // in cs / nb
    const QString pushed = engine->pendingMutations(note.id).front().id();
    engine->claimMutation(pushed);
    engine->save(withText(note, QStringLiteral("later")), std::nullopt);
    const Note local = *engine->note(note.id);

    Note server = note;
    server.courseSpaceId = QStringLiteral("cs2");
    server.notebookId = QStringLiteral("nb2");
    server.revision = 1;
    // The pushed row goes and the later one is rebased to revision 1. Its patch also takes the
    // server's course space and notebook, because sending the old cs and nb would move the note
    // back. The local note takes the new place too, but keeps its unsent text and its own
    // revision.
    engine->acknowledgeMutation(pushed, server);

    const auto rows = engine->pendingMutations(note.id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mutation.baseRevision, 1);
    EXPECT_EQ(rows[0].mutation.patch.courseSpaceId, QStringLiteral("cs2"));
    EXPECT_EQ(rows[0].mutation.patch.notebookId, QStringLiteral("nb2"));
    const Note after = *engine->note(note.id);
    EXPECT_EQ(after.courseSpaceId, QStringLiteral("cs2"));
    EXPECT_EQ(after.plainText, QStringLiteral("later"));
    EXPECT_EQ(after.revision, local.revision);
    EXPECT_EQ(engine->revisions(note.id, std::nullopt).front().origin, QStringLiteral("remote_ack"));
}

TEST_F(NotePullTest, AcknowledgingADetachedRecording)
{
    const Note note = engine->createNote(QStringLiteral("u1"), QStringLiteral("cs"), QStringLiteral("nb"),
                                         QStringLiteral("rec"), anchorAt(QStringLiteral("rec"), 10));
    const QString pushed = engine->pendingMutations(note.id).front().id();
    engine->claimMutation(pushed);
    engine->save(withText(note, QStringLiteral("later")), std::nullopt);
    Note server = note;
    server.recordingId.reset();
    server.anchor->recordingUnavailable = true;
    // The server has dropped the recording, and the later row was saved while the note still had
    // it. Unless that patch is cleared as well, the next push would attach the recording again.
    engine->acknowledgeMutation(pushed, server);
    const Note after = *engine->note(note.id);
    EXPECT_FALSE(after.recordingId);
    EXPECT_TRUE(after.anchor->recordingUnavailable);
    EXPECT_FALSE(engine->pendingMutations(note.id).front().mutation.patch.recordingId);
}

TEST_F(NotePullTest, CachingAFetchedNote)
{
    const Note five = stored(serverNote(QStringLiteral("n"), 5, QStringLiteral("five")));
    const qint64 revisionRows = count("SELECT COUNT(*) FROM note_revisions");
    engine->cacheRemoteNote(five, QStringLiteral("u1")); // identical: nothing
    EXPECT_EQ(count("SELECT COUNT(*) FROM note_revisions"), revisionRows);

    // The second argument is the expected owner, and nullopt skips the check. This note is
    // identical to the stored one, so the refusal shows that the shortcut for identical notes does
    // not bypass the owner check.
    EXPECT_EQ(storeError([&] { engine->cacheRemoteNote(five, QStringLiteral("u2")); }),
              NoteStoreError::invalidDatabase(QStringLiteral("The cached note belongs to another account")));

    // A listing fetched earlier must not put an older revision over a newer stored one.
    engine->cacheRemoteNote(serverNote(QStringLiteral("n"), 3, QStringLiteral("three")), std::nullopt);
    EXPECT_EQ(engine->note(QStringLiteral("n")), five);

    engine->cacheRemoteNote(serverNote(QStringLiteral("n"), 6, QStringLiteral("six")), std::nullopt);
    EXPECT_EQ(engine->note(QStringLiteral("n"))->plainText, QStringLiteral("six"));
    const auto revisions = engine->revisions(QStringLiteral("n"), std::nullopt);
    EXPECT_EQ(revisions.front().origin, QStringLiteral("remote_cache"));
    EXPECT_FALSE(revisions.front().operationId);

    // A queued local edit wins, even over a newer server version.
    engine->save(withText(*engine->note(QStringLiteral("n")), QStringLiteral("mine")), std::nullopt);
    // Revision 9 is newer than the stored 6, so it is the queued row, not the revision, that keeps
    // this version out.
    engine->cacheRemoteNote(serverNote(QStringLiteral("n"), 9, QStringLiteral("nine")), std::nullopt);
    EXPECT_EQ(engine->note(QStringLiteral("n"))->plainText, QStringLiteral("mine"));
}

} // namespace
