// The model's note sync against the stand-in back end over loopback, on a clock the test
// moves: the debounced save and the sync after it, one run at a time, the badge through a
// run, a token change during a run, a failed run, the flush before an account switch, and
// a pull from another device while a save is in flight.

#include "NoteModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/AuthManagerTestSupport.h"
#include "notes/NoteSyncBadge.h"
#include "notestore/NoteSyncCoordinator.h"
#include "notestore/NoteSyncTestSupport.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/StandInBackend.h"

#include <QRegularExpression>

#include <set>

using namespace std::chrono_literals;
using namespace WorkbenchTest;
using namespace NoteModelTest;

namespace {

QString noteSyncJwt(const QString &subject)
{
    return AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), subject}});
}

// Distinct words of a text, split on any whitespace. The tests below use it to ask whether a word
// survived somewhere, whatever its place in the text.
std::set<QString> wordsOfNoteText(const QString &text)
{
    const QStringList list = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return {list.begin(), list.end()};
}

class NoteSyncModelTest : public ModelTest
{
protected:
    // Signs in as the given subject and waits for the start-up work, so that a test's own requests
    // and counts come after it. The reference points into the fixture's model and ends with the
    // next build().
    WorkbenchModel &build(const QString &subject)
    {
        // Must come before the model is built, so that its delays wait for advance() and not for
        // real time.
        platform.manualTime = true;
        // Kept in the fixture so that a test can sign in a second device with the same token.
        token = backend.acceptToken(subject, noteSyncJwt(subject));
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, token, HTTPSession(), *noteStore,
                                                 anonymousOwnerID, playback.get(), *defaults, platform);
        awaitStartUp(*model);
        return *model;
    }

    void advance(std::chrono::milliseconds by)
    {
        platform.manualClock.advance(by);
        settle();
    }

    // One full run, awaited.
    void syncNow(WorkbenchModel &m)
    {
        runCoro(m.notes().syncNotes());
        settle();
    }

    // Counts the requests with exactly this path since the last clearRequests(), so a test clears
    // them before the part it measures.
    int requestsTo(QByteArrayView path) const
    {
        int count = 0;
        for (const RecordedRequest &request : backend.requests())
            if (request.path() == path)
                ++count;
        return count;
    }

    std::optional<Note> serverNote(const QString &owner, const QString &id) const
    {
        // Stays empty when the account or the note is unknown to the server. The lambda fills it
        // by reference, which relies on onServerThread having run it before returning.
        std::optional<Note> found;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            const auto account = state.noteSync.accounts.constFind(owner);
            if (account != state.noteSync.accounts.constEnd() && account->notes.contains(id))
                found = account->notes.value(id);
        });
        return found;
    }

    // A new note of the signed-in account, on the server.
    QString syncedNote(WorkbenchModel &m, const QString &text)
    {
        runCoro(m.notes().createNote(std::nullopt));
        // Creating a note selects it; the dereference depends on that, and the update on the next
        // line goes to the selected note.
        const QString id = *m.notes().state().selectedNoteID.get();
        m.notes().updateSelectedNoteDocument(paragraphDocument(text));
        // Writes the edit without waiting for the 500 ms delay, so the run that follows has it to
        // push.
        runCoro(m.notes().flushNoteSaves());
        syncNow(m);
        // The sync the new note scheduled runs now, not in the middle of the test.
        advance(50ms);
        EXPECT_TRUE(waitUntil([&] { return !m.notes().state().isSyncingNotes.get(); }));
        EXPECT_EQ(m.notes().state().noteSyncError.get(), std::nullopt);
        // Looks under "user-1" whatever account the model has, so this helper fits only tests
        // built with that subject.
        EXPECT_TRUE(serverNote(s("user-1"), id));
        return id;
    }

    StandInBackend backend;
    QString token;
};

// Each edit restarts the 500 ms save delay. With edits at 0, 100, up to 900 ms, the one write
// comes at 1400 ms, and the sync 50 ms after it.
TEST_F(NoteSyncModelTest, TenEditsLeadToOneWriteAndOneSyncThatDrainsTheOutbox)
{
    WorkbenchModel &m = build(s("user-1"));
    const QString id = syncedNote(m, s("word0"));
    const qint64 serverRevision = serverNote(s("user-1"), id)->revision;
    const qint64 storedBefore = storedNote(*noteStore, id)->revision;
    // The requests that put the note on the server must not count towards the single push expected
    // below.
    backend.clearRequests();

    for (int edit = 1; edit <= 10; ++edit) {
        m.notes().updateSelectedNoteDocument(paragraphDocument(QStringLiteral("word%1").arg(edit)));
        // No wait after the tenth edit, so the 499 ms below count from that edit.
        if (edit < 10)
            advance(100ms);
    }
    advance(499ms);
    // Nothing is written 1 ms before the delay ends. One millisecond later the revision goes up by
    // one, not by ten: the edits share a single write.
    EXPECT_EQ(storedNote(*noteStore, id)->revision, storedBefore);
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return storedNote(*noteStore, id)->revision == storedBefore + 1; }));
    ASSERT_TRUE(waitUntil([&] { return m.notes().state().pendingNoteMutationCount.get() == 1; }));

    // The same check for the sync delay: at 49 ms there is no push, at 50 ms there is one.
    advance(49ms);
    EXPECT_EQ(requestsTo("/api/v1/sync/push"), 0) << "synced before 50 ms";
    advance(1ms);
    // Waits for the run to end as well as for the push to arrive, since the outbox is counted
    // again only after the answer.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/sync/push") == 1 && !m.notes().state().isSyncingNotes.get(); }));
    ASSERT_TRUE(waitUntil([&] { return m.notes().state().pendingNoteMutationCount.get() == 0; }));

    const std::optional<Note> onServer = serverNote(s("user-1"), id);
    ASSERT_TRUE(onServer);
    // The server numbers its own revisions, so the test asks only that the number rose.
    EXPECT_GT(onServer->revision, serverRevision);
    EXPECT_EQ(onServer->plainText, s("word10"));
    EXPECT_EQ(requestsTo("/api/v1/sync/push"), 1);
    EXPECT_TRUE(runCoro(noteStore->pendingMutations(id)).empty());
}

TEST_F(NoteSyncModelTest, OneRunAtATimeAndNoneWithoutAnAccount)
{
    WorkbenchModel &m = build(s("user-1"));
    backend.clearRequests();
    // The flag is set by hand to stand for a run under way, so the call must return without a
    // request. The count of 5 is a marker: had the refused run counted again, it would have
    // changed.
    ModelTestAccess::state(m.notes()).isSyncingNotes.set(true);
    ModelTestAccess::state(m.notes()).pendingNoteMutationCount.set(5);
    syncNow(m);
    EXPECT_EQ(backend.requests().size(), 0);
    EXPECT_EQ(m.notes().state().pendingNoteMutationCount.get(), 5) << "a refused run recounted";
    ModelTestAccess::state(m.notes()).isSyncingNotes.set(false);

    // Signed out: no run, only the count (0 for the guest).
    runCoro(m.account().applyAccessToken(std::nullopt));
    // Cleared after signing out, so that requests of the account change itself are not taken for a
    // sync.
    backend.clearRequests();
    // A wrong count set on purpose: it can reach 0 only if the call counts again, even though it
    // does not sync.
    ModelTestAccess::state(m.notes()).pendingNoteMutationCount.set(5);
    syncNow(m);
    ASSERT_TRUE(waitUntil([&] { return m.notes().state().pendingNoteMutationCount.get() == 0; }));
    EXPECT_EQ(requestsTo("/api/v1/sync/push") + requestsTo("/api/v1/sync/pull"), 0);
    EXPECT_FALSE(m.notes().state().isSyncingNotes.get());
}

TEST_F(NoteSyncModelTest, TheBadgeFollowsARunThroughItsStates)
{
    WorkbenchModel &m = build(s("user-1"));
    const QString id = syncedNote(m, s("start"));
    std::vector<QString> seen;
    // Notes the badge's label at this moment. The order of the calls matters, since the whole list
    // is compared at the end.
    const auto look = [&] { seen.push_back(NoteSyncBadge::of(m.notes().state()).shortLabel); };

    // A run under way.
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("start more")));
    runCoro(m.notes().flushNoteSaves());
    ASSERT_TRUE(waitUntil([&] { return m.notes().state().pendingNoteMutationCount.get() == 1; }));
    // Created but not awaited: the task has run to its first suspension, so the model already
    // reports a run when the badge is read.
    QCoro::Task<void> running = m.notes().syncNotes();
    look();
    runCoro(std::move(running));

    // A change queued and not yet synced.
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("start more again")));
    // Flushed while the clock stands still, so the delayed sync does not start and the change
    // stays in the queue: the badge must read "Saved offline".
    runCoro(m.notes().flushNoteSaves());
    ASSERT_TRUE(waitUntil([&] { return m.notes().state().pendingNoteMutationCount.get() == 1; }));
    look();

    // A run whose pull fails once the push went through: the error, the conflicts read
    // again, the notes not.
    // A note only in memory: a reload would drop it.
    const Note memoryOnly = Note::make(s("N-ONLY-IN-MEMORY"), s("user-1"), s("cs"), s("nb"), std::nullopt, std::nullopt,
                                       s("Memory"), paragraphDocument(s("memory")), 0, QDateTime::currentDateTimeUtc(),
                                       QDateTime::currentDateTimeUtc());
    // Put straight into the shown list and never into the store, so a reload of the notes would
    // make it disappear.
    ModelTestAccess::state(m.notes()).notes.modify([&](std::vector<Note> &notes) {
        notes.push_back(memoryOnly);
        return true;
    });
    NoteConflictSnapshot stale;
    stale.noteId = s("stale-conflict");
    // A conflict the store does not know: it goes away only if the run reads the conflicts from
    // the store again.
    ModelTestAccess::state(m.notes()).noteConflicts.set({stale});
    // Only the pull is made to fail. The push before it goes through, so the pending count drops
    // to 0 while the error is set.
    backend.queueAnswer("GET", "/api/v1/sync/pull", StandInAnswer::json(500, R"({"error":"boom"})"));
    syncNow(m);
    ASSERT_TRUE(waitUntil([&] { return m.notes().state().pendingNoteMutationCount.get() == 0; }));
    EXPECT_EQ(m.notes().state().noteSyncError.get(), s("Sync server rejected the request (HTTP 500)."));
    EXPECT_TRUE(m.notes().state().noteConflicts.get().empty()) << "conflicts not read again";
    EXPECT_TRUE(shownNote(m, memoryOnly.id)) << "notes reloaded after a failed run";
    look();

    // The next run succeeds.
    syncNow(m);
    // The queued answer was used up by the failed run, so this pull succeeds, and the old error
    // must be cleared.
    ASSERT_TRUE(waitUntil([&] { return m.notes().state().pendingNoteMutationCount.get() == 0; }));
    EXPECT_EQ(m.notes().state().noteSyncError.get(), std::nullopt);
    look();

    EXPECT_EQ(seen, (std::vector<QString>{s("Saving"), s("Saved offline"), s("Sync paused"), s("Saved")}));
    EXPECT_TRUE(shownNote(m, id));
}

TEST_F(NoteSyncModelTest, ATokenChangeDuringARunEndsItWithTheAccountMessage)
{
    WorkbenchModel &m = build(s("user-1"));
    (void)syncedNote(m, s("first"));
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("first second")));
    runCoro(m.notes().flushNoteSaves());
    backend.clearRequests();

    // Holding the answer to the push for 1.5 seconds leaves time to change the token while the run
    // waits for it.
    StandInAnswer held = StandInAnswer::json(200, R"({"applied":[],"conflicts":[]})");
    held.delay = 1500ms;
    backend.queueAnswer("POST", "/api/v1/sync/push", held);
    QCoro::Task<void> running = m.notes().syncNotes();
    // The token may change only once the push has reached the server; earlier, the run might not
    // yet have begun its request.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/sync/push") == 1; }));
    // Same subject, different token text. The run must end with the account message even though
    // the user stays the same.
    const QString refreshed = backend.acceptToken(s("user-1"), noteSyncJwt(s("user-1")) + s("x"));
    runCoro(m.notes().noteSync().setAuth(refreshed));
    runCoro(std::move(running));
    EXPECT_EQ(m.notes().state().noteSyncError.get(), s("The signed-in account changed while notes were syncing."));
    EXPECT_FALSE(m.notes().state().isSyncingNotes.get());

    // The ended run must leave nothing behind that blocks or fails the next one.
    syncNow(m);
    EXPECT_EQ(m.notes().state().noteSyncError.get(), std::nullopt) << "the next run did not start normally";
}

TEST_F(NoteSyncModelTest, AnAccountSwitchWritesUnsavedEditsUnderTheOldAccountFirst)
{
    WorkbenchModel &m = build(s("alice"));
    runCoro(m.notes().createNote(std::nullopt));
    const QString id = *m.notes().state().selectedNoteID.get();
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("written by alice")));
    // The edit is still waiting for its save, and the clock is not moved from here on. So the
    // write found below can come only from the account switch.
    ASSERT_TRUE(ModelTestAccess::noteSaveTasks(m.notes()).contains(id));

    const QString bob = backend.acceptToken(s("bob"), noteSyncJwt(s("bob")));
    runCoro(m.account().applyAccessToken(bob));

    const std::optional<Note> stored = storedNote(*noteStore, id);
    ASSERT_TRUE(stored);
    // The flush must come before the owner changes; otherwise Alice's text would be stored as
    // Bob's or not at all.
    EXPECT_EQ(stored->ownerId, s("alice"));
    EXPECT_EQ(stored->plainText, s("written by alice"));
    EXPECT_TRUE(m.notes().state().notes.get().empty());
    EXPECT_TRUE(ModelTestAccess::noteSaveTasks(m.notes()).isEmpty());
    // The list was already empty after the switch. Reading the store again shows that it stays so,
    // although Alice's note is still there.
    runCoro(m.notes().reloadNotes());
    EXPECT_TRUE(m.notes().state().notes.get().empty()) << "bob sees alice's note";
}

// The editor writes from the note's latest text: a sync that pulls the same note from
// another device while this device's save is in flight drops none of the words typed
// here, leaves the draft alone, and the next save writes what was typed meanwhile.
TEST_F(NoteSyncModelTest, APullDuringAnInFlightSaveLosesNoEditTypedMeanwhile)
{
    WorkbenchModel &m = build(s("user-1"));
    const QString id = syncedNote(m, s("alpha"));

    // The second device changes the note on the server before this one syncs again, so the next
    // pull brings "alpha bravo" for a note being edited here.
    NoteStoreTest::Device other(backend, token, s("user-1"));
    (void)runCoro(other.sync->sync());
    (void)other.edit(id, s("alpha bravo"));
    (void)runCoro(other.sync->sync());

    m.notes().updateSelectedNoteDocument(paragraphDocument(s("alpha charlie")));
    // While closed, the gate holds back the store's work. It is closed before the clock moves, so
    // the save starts and then hangs with "alpha charlie" in hand.
    StoreGate gate(*noteStore);
    gate.close();
    advance(500ms); // the save has read the note and waits for the store
    QCoro::Task<void> running = m.notes().syncNotes();
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("alpha charlie delta")));
    // The draft is set by hand, as no editor runs here. It gives the pull something it could
    // wrongly replace.
    ModelTestAccess::state(m.notes()).noteDraft.set(paragraphDocument(s("alpha charlie delta")));
    gate.open();
    runCoro(std::move(running));
    settle();

    EXPECT_EQ(shownNote(m, id)->plainText, s("alpha charlie delta"));
    EXPECT_EQ(m.notes().state().noteDraft.get().plainText(), s("alpha charlie delta"));
    // The save in flight carried the older text, so its end must not mark the note as saved:
    // "delta" still has to be written.
    EXPECT_TRUE(m.notes().state().noteDraftDirtyIDs.contains(id));

    // The second save, for the text typed during the first, followed by the sync it schedules.
    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return !m.notes().state().noteDraftDirtyIDs.contains(id); }));
    advance(50ms);
    ASSERT_TRUE(waitUntil([&] { return !m.notes().state().isSyncingNotes.get(); }));
    syncNow(m);

    // Where a word ends up is left open: "bravo" may be in the stored note or only in the remote
    // side of a conflict, and both count as kept.
    std::set<QString> kept = wordsOfNoteText(storedNote(*noteStore, id)->plainText);
    for (const NoteConflictSnapshot &conflict : runCoro(noteStore->conflicts(std::nullopt))) {
        for (const QString &text :
             {conflict.local.plainText, conflict.remote ? conflict.remote->plainText : QString()}) {
            const std::set<QString> found = wordsOfNoteText(text);
            kept.insert(found.begin(), found.end());
        }
    }
    for (const QString &word : {s("alpha"), s("bravo"), s("charlie"), s("delta")})
        EXPECT_TRUE(kept.count(word)) << word.toStdString() << " was lost";
}

// An edit typed on a text that a pull has since replaced in the store: the save writes
// the edit and keeps the pulled version beside it as a conflict to review, instead of
// writing over the other device's words.
TEST_F(NoteSyncModelTest, AnEditMadeBeforeAPullOfTheSameNoteKeepsTheWordsOfBothDevices)
{
    WorkbenchModel &m = build(s("user-1"));
    const QString id = syncedNote(m, s("alpha"));
    NoteStoreTest::Device other(backend, token, s("user-1"));
    (void)runCoro(other.sync->sync());
    (void)other.edit(id, s("alpha bravo"));
    (void)runCoro(other.sync->sync());

    m.notes().updateSelectedNoteDocument(paragraphDocument(s("alpha charlie")));
    ModelTestAccess::state(m.notes()).noteDraft.set(paragraphDocument(s("alpha charlie")));
    // The clock has not moved since the edit, so the store still has "alpha" when the pull
    // replaces it with "alpha bravo".
    syncNow(m); // the pull lands while the edit waits for its save
    EXPECT_EQ(shownNote(m, id)->plainText, s("alpha charlie"));
    EXPECT_EQ(m.notes().state().noteDraft.get().plainText(), s("alpha charlie"));

    // Now the save runs, against a stored text that is no longer the one the edit was based on.
    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return !m.notes().state().noteDraftDirtyIDs.contains(id); }));
    advance(50ms);
    ASSERT_TRUE(waitUntil([&] { return !m.notes().state().isSyncingNotes.get(); }));
    syncNow(m);
    (void)runCoro(other.sync->sync());

    std::set<QString> kept = wordsOfNoteText(storedNote(*noteStore, id)->plainText);
    for (const NoteConflictSnapshot &conflict : runCoro(noteStore->conflicts(std::nullopt))) {
        for (const QString &text :
             {conflict.local.plainText, conflict.remote ? conflict.remote->plainText : QString()}) {
            const std::set<QString> found = wordsOfNoteText(text);
            kept.insert(found.begin(), found.end());
        }
    }
    for (const QString &word : {s("alpha"), s("bravo"), s("charlie")})
        EXPECT_TRUE(kept.count(word)) << word.toStdString() << " was lost";
    // Having all the words is not enough: the two versions must also be offered as a conflict in
    // the model's state.
    EXPECT_FALSE(m.notes().state().noteConflicts.get().empty()) << "nothing to review";
}

} // namespace
