// The model's note edits on the real note store, signed out, on a clock the test moves:
// the debounced save and what it merges back, failed saves kept and tried again, the
// flush, the reload's selection and draft, new notes and where they go, and the badge.

#include "NoteModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "notes/NoteContext.h"
#include "notes/NoteSyncBadge.h"

#include <QUuid>

using namespace std::chrono_literals;
using namespace WorkbenchTest;
using namespace NoteModelTest;

namespace {

// Plays edits, reloads and new notes through a WorkbenchModel and compares what the model shows
// with what the store holds. In a typical test build() puts the platform on a manual clock before
// it makes the model, an edit marks its note dirty and starts a save task, and advance() lets that
// task's wait run out. The store itself works in real time, so its results are awaited with
// waitUntil. ModelTestAccess sets model state directly where a test arranges a situation instead
// of playing it out, and the badge's rule is checked at the end without a model.
RemoteNotebook listedNotebook(const QString &id, const QString &course, const QString &name, const QDateTime &updated)
{
    RemoteNotebook notebook;
    notebook.id = id;
    notebook.courseSpaceId = course;
    notebook.name = name;
    notebook.updatedAt = updated;
    return notebook;
}

// The helpers look at a note from both sides: storedNote and storedRevision ask the store,
// shownNote the model's list. The store outlives the model, so in tests that build one model per
// case the notes of earlier cases are still stored when the next model starts.
class NoteEditingTest : public ModelTest
{
protected:
    WorkbenchModel &build()
    {
        // Has to come before makeModel(), so that the model is on the manual clock from its start
        // and its saves fall due when a test advances the time.
        platform.manualTime = true;
        return makeModel();
    }

    // A new note, selected, as the model wrote it.
    QString createSelectedNote(WorkbenchModel &m)
    {
        runCoro(m.notes().createNote(std::nullopt));
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value; value_or
        // then keeps a failed creation from reading an empty optional.
        EXPECT_TRUE(m.notes().state().selectedNoteID.get());
        return m.notes().state().selectedNoteID.get().value_or(QString());
    }

    void advance(std::chrono::milliseconds by)
    {
        // Moving the clock ends the waits that fall due, and settle() lets the work they held back
        // run on. A store write begun this way may still be under way on return, which is why
        // callers go on with waitUntil.
        platform.manualClock.advance(by);
        settle();
    }

    qint64 storedRevision(const QString &id)
    {
        // A note that is not in the store reads as -1, so the caller's comparison fails with two
        // numbers instead of reading an empty optional.
        const std::optional<Note> note = storedNote(*noteStore, id);
        return note ? note->revision : -1;
    }

    // Writes a note of `owner` straight into the store.
    Note storeNote(const QString &owner, const QString &text)
    {
        // Goes round the model: the note is created and then saved again with its text, and a
        // model that is already running learns of it at its next reload.
        Note note = runCoro(noteStore->createNote(owner, s("cs"), s("nb"), std::nullopt, std::nullopt));
        note.document = paragraphDocument(text);
        const Note stored = runCoro(noteStore->saveInTransaction(note, std::nullopt, false));
        // The store lists the latest written first: the next note is written later.
        EXPECT_TRUE(waitUntil([&] { return QDateTime::currentDateTimeUtc() > stored.updatedAt; }));
        // The note as the store wrote it, so that tests can compare its id and document with what
        // a reload brings.
        return stored;
    }
};

// Counted from the first edit, the edits fall at 0, 100 and so on to 900 ms. Each restarts the
// wait of 500 ms, so the one write is due at 1400 ms: nothing may be stored at 1399.
TEST_F(NoteEditingTest, TenEditsATenthOfASecondApartAreWrittenOnceHalfASecondAfterTheLast)
{
    WorkbenchModel &m = build();
    const QString id = createSelectedNote(m);
    const qint64 created = storedRevision(id);

    for (int edit = 1; edit <= 10; ++edit) {
        m.notes().updateSelectedNoteDocument(paragraphDocument(QStringLiteral("word%1").arg(edit)));
        // No step after the tenth edit, since the quiet half second is measured from it.
        if (edit < 10)
            advance(100ms);
    }
    advance(499ms);
    EXPECT_EQ(storedRevision(id), created) << "written before 0.5 s of quiet";
    advance(1ms);
    // The dirty mark goes once the model has taken in the result of the write, so the checks below
    // see both the stored and the shown note in their final state.
    ASSERT_TRUE(waitUntil([&] { return !m.notes().state().noteDraftDirtyIDs.contains(id); }));
    EXPECT_EQ(storedRevision(id), created + 1) << "one write for ten edits";
    EXPECT_EQ(storedNote(*noteStore, id)->plainText, s("word10"));
    EXPECT_EQ(shownNote(m, id)->revision, created + 1);
    EXPECT_FALSE(ModelTestAccess::noteSaveTasks(m.notes()).contains(id));
}

// Handing back the document already shown must not count as an edit, or text merely echoed to the
// model would cost a write and a new revision.
TEST_F(NoteEditingTest, AnUnchangedDocumentMarksAndSchedulesNothing)
{
    WorkbenchModel &m = build();
    const QString id = createSelectedNote(m);
    const Note note = *shownNote(m, id);
    const qint64 generation = ModelTestAccess::noteDraftGeneration(m.notes());

    m.notes().updateSelectedNoteDocument(note.document);

    EXPECT_EQ(ModelTestAccess::noteDraftGeneration(m.notes()), generation);
    EXPECT_FALSE(m.notes().state().noteDraftDirtyIDs.contains(id));
    EXPECT_FALSE(ModelTestAccess::noteSaveTasks(m.notes()).contains(id));
}

// The write under way carries "first" while the model already shows "first second". Its result may
// therefore bring the new revision but not the text, and the note must stay dirty until a second
// write has stored the later words.
TEST_F(NoteEditingTest, AnEditDuringTheWriteStaysDirtyAndIsWrittenByTheNextSave)
{
    WorkbenchModel &m = build();
    const QString id = createSelectedNote(m);
    const qint64 created = storedRevision(id);
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("first")));

    StoreGate gate(*noteStore);
    gate.close();
    advance(500ms); // the write waits behind the gate
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("first second")));
    gate.open();
    // Waits for the revision and not for the dirty mark, which stays set here because of the edit
    // made meanwhile.
    ASSERT_TRUE(waitUntil([&] { return shownNote(m, id)->revision == created + 1; }));

    EXPECT_EQ(shownNote(m, id)->plainText, s("first second")) << "the edit made during the write was lost";
    EXPECT_TRUE(m.notes().state().noteDraftDirtyIDs.contains(id));
    EXPECT_EQ(storedNote(*noteStore, id)->plainText, s("first"));

    // The clock has not moved since the second edit, so its own half second ends exactly here.
    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return !m.notes().state().noteDraftDirtyIDs.contains(id); }));
    EXPECT_EQ(storedNote(*noteStore, id)->plainText, s("first second"));
    EXPECT_EQ(shownNote(m, id)->revision, storedRevision(id));
}

// The shown note takes its revision from the store but keeps whichever time is later. Taking the
// store's time as well would set the note back to before the edit the user has just made.
TEST_F(NoteEditingTest, TheWriteMergesOnlyTheRevisionAndTheLaterTime)
{
    WorkbenchModel &m = build();
    const QString id = createSelectedNote(m);
    // The model's clock runs a year ahead of the store's: the store answers an older time.
    advance(std::chrono::hours(24 * 365));
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("ahead")));
    const QDateTime edited = shownNote(m, id)->updatedAt;
    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return !m.notes().state().noteDraftDirtyIDs.contains(id); }));

    const Note stored = *storedNote(*noteStore, id);
    // Proves that the arrangement worked: if the store's time were not the earlier one, the next
    // check could not tell keeping the later time from copying the stored one.
    ASSERT_LT(stored.updatedAt, edited);
    EXPECT_EQ(shownNote(m, id)->updatedAt, edited);
    EXPECT_EQ(shownNote(m, id)->revision, stored.revision);
}

// The save looks the note up when its wait ends and not when it is scheduled. Finding it gone from
// the list, it writes nothing and leaves no task behind.
TEST_F(NoteEditingTest, ANoteRemovedBeforeItsSaveFiresIsNotWritten)
{
    WorkbenchModel &m = build();
    const QString id = createSelectedNote(m);
    const qint64 created = storedRevision(id);
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("gone")));
    // Empties the model's list alone; the store still has the note, so a stray write would show as
    // a higher revision.
    ModelTestAccess::state(m.notes()).notes.set({});

    advance(500ms);
    EXPECT_EQ(storedRevision(id), created);
    EXPECT_FALSE(ModelTestAccess::noteSaveTasks(m.notes()).contains(id));
}

// Unlike an unchanged document, a rename is saved without comparing it with the old value. Every
// case is expected to cost exactly one revision, written after the same half second as an edit of
// the text.
TEST_F(NoteEditingTest, RenameAndLinkChangesAreSaved)
{
    struct Case
    {
        const char *name;
        std::function<void(WorkbenchModel &)> change;
        std::function<void(const Note &)> check;
    };
    // "Untitled note" is the title a new note starts with, so the first case renames it to what it
    // already has. The second keeps its outer spaces, which shows that titles are not trimmed.
    const std::vector<Case> cases{
        {"renaming to the same title still saves", [](WorkbenchModel &m) { m.notes().renameSelectedNote(s("Untitled note")); },
         [](const Note &note) { EXPECT_EQ(note.title, s("Untitled note")); }},
        {"a new title is stored as given", [](WorkbenchModel &m) { m.notes().renameSelectedNote(s("  Week 3 ")); },
         [](const Note &note) { EXPECT_EQ(note.title, s("  Week 3 ")); }},
        {"linking during a recording without id stores the placeholder",
         [](WorkbenchModel &m) {
             // A recording that runs but has no id: the link stores "active-recording" in the note
             // and in its anchor, and the offset comes from finishingDurationMs, 42'000 ms or 42
             // s.
             ModelTestAccess::session(m.live()).isRecording.set(true);
             ModelTestAccess::bookkeeping(m.live()).activeRecordingID.reset();
             ModelTestAccess::bookkeeping(m.live()).finishingDurationMs = 42'000;
             m.notes().setSelectedNoteRecordingLink(true);
         },
         [](const Note &note) {
             // A failed ASSERT leaves just this lambda, which is enough to keep the lines below
             // from reading an empty anchor.
             ASSERT_TRUE(note.anchor);
             EXPECT_EQ(note.anchor->recordingId, s("active-recording"));
             EXPECT_EQ(note.recordingId, s("active-recording"));
             EXPECT_EQ(note.anchor->recordingOffsetMs, 42'000);
             EXPECT_FALSE(note.anchor->sourceSegmentId);
             EXPECT_FALSE(note.anchor->targetTextSnapshot);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchModel &m = build();
        const QString id = createSelectedNote(m);
        const qint64 created = storedRevision(id);
        c.change(m);
        advance(500ms);
        ASSERT_TRUE(waitUntil([&] { return storedRevision(id) == created + 1; }));
        c.check(*storedNote(*noteStore, id));
        // The linking case leaves the model recording, so the flag is put back before the model is
        // destroyed. The settle() after the reset lets leftover work finish before the next case
        // builds its model.
        ModelTestAccess::session(m.live()).isRecording.set(false);
        model.reset();
        settle();
    }
}

TEST_F(NoteEditingTest, LinkingWithoutARecordingSaysSoAndChangesNothing)
{
    WorkbenchModel &m = build();
    const QString id = createSelectedNote(m);
    // No recording runs in a fresh model, so the request is refused as a whole: the banner gives
    // the reason, and neither an anchor nor a save comes of it.
    m.notes().setSelectedNoteRecordingLink(true);
    EXPECT_EQ(m.account().banner().bannerError.get(), s("Start a translation before linking this note to a recording"));
    EXPECT_FALSE(shownNote(m, id)->anchor);
    EXPECT_FALSE(ModelTestAccess::noteSaveTasks(m.notes()).contains(id));
}

// A failed write keeps the edit in memory and dirty, tells the user why, and is tried again after
// waits that double. Time must move in steps here, since the next wait begins only when a retry
// has failed.
TEST_F(NoteEditingTest, AFailedSaveStaysDirtySurvivesAReloadAndIsTriedAgainWithBackOff)
{
    WorkbenchModel &m = build();
    const QString id = createSelectedNote(m);
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("kept")));
    // The draft is state of its own beside the listed note, so it is set as well; the reload below
    // has to leave both alone.
    ModelTestAccess::state(m.notes()).noteDraft.set(paragraphDocument(s("kept")));
    failNoteWrites(*noteStore);

    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return m.account().banner().bannerError.get().has_value(); }));
    EXPECT_TRUE(m.account().banner().bannerError.get()->contains(s("database or disk is full")))
        << m.account().banner().bannerError.get()->toStdString();
    EXPECT_TRUE(m.notes().state().noteDraftDirtyIDs.contains(id));

    // A reload meanwhile must not put the stored copy over the unsaved edit.
    runCoro(m.notes().reloadNotes());
    EXPECT_EQ(shownNote(m, id)->plainText, s("kept"));
    EXPECT_EQ(m.notes().state().noteDraft.get().plainText(), s("kept"));

    // Tried again after 2 s, then 4 s, while it keeps failing.
    const std::size_t before = platform.manualClock.sleepsBegun().size();
    advance(2000ms);
    // The next wait must have begun before the clock moves again. Otherwise the advance would be
    // spent before the sleep exists, and the retry would not fall due where the test expects it.
    ASSERT_TRUE(waitUntil([&] { return platform.manualClock.sleepsBegun().size() >= before + 1; }));
    advance(4000ms);
    ASSERT_TRUE(waitUntil([&] { return platform.manualClock.sleepsBegun().size() >= before + 2; }));
    const std::vector<std::chrono::milliseconds> &sleeps = platform.manualClock.sleepsBegun();
    // Sleeps are listed in the order they began, and the first retry was already waiting when
    // "before" was taken. Index before - 1 is thus its 2000 ms, "before" the 4000 ms begun after
    // the first failed retry, and before + 1 the 8000 ms after the second.
    EXPECT_EQ(sleeps[before - 1], 2000ms);
    EXPECT_EQ(sleeps[before], 4000ms);
    EXPECT_EQ(sleeps[before + 1], 8000ms);

    healNoteWrites(*noteStore);
    // Exactly the third wait, so this retry is the first one to meet a store that can write.
    advance(8000ms);
    ASSERT_TRUE(waitUntil([&] { return !m.notes().state().noteDraftDirtyIDs.contains(id); }));
    EXPECT_EQ(storedNote(*noteStore, id)->plainText, s("kept"));
    EXPECT_FALSE(ModelTestAccess::noteSaveTasks(m.notes()).contains(id));
}

// Words that are only in memory are not saved: while an edit waits for its write, is being
// written (by its save or by a flush) or failed to be written and waits to be tried again,
// the badge says "Saving", and "Saved" only once the store holds them.
TEST_F(NoteEditingTest, TheBadgeSaysSavedOnlyOnceTheStoreHoldsTheEdit)
{
    WorkbenchModel &m = build();
    const QString id = createSelectedNote(m);
    // Worked out anew at every call, so it can be asked again as the state changes and also serve
    // as a condition for waitUntil.
    const auto badge = [&] { return NoteSyncBadge::of(m.notes().state()).shortLabel; };
    // Creating the note is itself work for the store, so the test starts from a badge that has
    // come to rest.
    ASSERT_TRUE(waitUntil([&] { return badge() == s("Saved"); }));

    // The pause before the write, then the write itself.
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("typed")));
    EXPECT_EQ(badge(), s("Saving")) << "before its write";
    advance(499ms);
    EXPECT_EQ(badge(), s("Saving")) << "before its write";
    {
        // The gate holds the write open long enough to look at the badge. Its end of scope lets
        // the store go on, which the wait after the block relies on.
        StoreGate gate(*noteStore);
        gate.close();
        advance(1ms);
        EXPECT_EQ(badge(), s("Saving")) << "while it is written";
    }
    ASSERT_TRUE(waitUntil([&] { return storedNote(*noteStore, id)->plainText == s("typed"); }));
    EXPECT_TRUE(waitUntil([&] { return badge() == s("Saved"); }));

    // A write that fails (a full disk), and its retries.
    failNoteWrites(*noteStore);
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("typed more")));
    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return m.account().banner().bannerError.get().has_value(); }));
    EXPECT_EQ(badge(), s("Saving")) << "after a failed write";
    // A retry that fails begins another wait, so one more sleep in this list is the sign that the
    // retry has run and failed.
    const std::size_t sleeps = platform.manualClock.sleepsBegun().size();
    advance(2000ms);
    ASSERT_TRUE(waitUntil([&] { return platform.manualClock.sleepsBegun().size() > sleeps; }));
    EXPECT_EQ(badge(), s("Saving")) << "after a failed retry";
    healNoteWrites(*noteStore);
    // The second wait is 4 s, twice the first; a shorter step would leave the healed store unused.
    advance(4000ms);
    ASSERT_TRUE(waitUntil([&] { return storedNote(*noteStore, id)->plainText == s("typed more"); }));
    EXPECT_TRUE(waitUntil([&] { return badge() == s("Saved"); }));

    // A flush writes the waiting edit at once.
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("flushed")));
    {
        StoreGate gate(*noteStore);
        gate.close();
        // Started but not awaited, so that the badge can be read while the write is held. The gate
        // has to open before runCoro waits for the flush, or the flush could not end.
        QCoro::Task<void> flushing = m.notes().flushNoteSaves();
        settle();
        EXPECT_EQ(badge(), s("Saving")) << "while the flush writes";
        gate.open();
        runCoro(std::move(flushing));
    }
    EXPECT_EQ(storedNote(*noteStore, id)->plainText, s("flushed"));
    // Checked without waiting: when the flush is over, the model must already have taken in the
    // write.
    EXPECT_EQ(badge(), s("Saved"));
}

// The failure sets a retry 2 s ahead. The new edit replaces it with the usual half second, so 500
// ms are enough for "one two" to be stored; had the old wait stayed, nothing would be written yet.
TEST_F(NoteEditingTest, AnEditAfterAFailedSaveRestartsTheSaveAtHalfASecond)
{
    WorkbenchModel &m = build();
    const QString id = createSelectedNote(m);
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("one")));
    failNoteWrites(*noteStore);
    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return m.account().banner().bannerError.get().has_value(); }));
    healNoteWrites(*noteStore);

    m.notes().updateSelectedNoteDocument(paragraphDocument(s("one two")));
    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return !m.notes().state().noteDraftDirtyIDs.contains(id); }));
    EXPECT_EQ(storedNote(*noteStore, id)->plainText, s("one two"));
}

TEST_F(NoteEditingTest, FlushWritesPendingSavesAtOnceAndCountsEvenWithNone)
{
    WorkbenchModel &m = build();
    // A wrong count is planted while no note exists. The flush has nothing to write but must still
    // count the store's queue, which turns 7 into 0.
    ModelTestAccess::state(m.notes()).pendingNoteMutationCount.set(7);
    runCoro(m.notes().flushNoteSaves());
    ASSERT_TRUE(waitUntil([&] { return m.notes().state().pendingNoteMutationCount.get() == 0; }));

    const QString id = createSelectedNote(m);
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("flushed")));
    // The clock is not advanced after the edit, so the text can reach the store only through the
    // flush. The waiting save task must be gone as well, or it would write the same text again.
    runCoro(m.notes().flushNoteSaves());
    EXPECT_EQ(storedNote(*noteStore, id)->plainText, s("flushed"));
    EXPECT_FALSE(m.notes().state().noteDraftDirtyIDs.contains(id));
    EXPECT_TRUE(ModelTestAccess::noteSaveTasks(m.notes()).isEmpty());
}

TEST_F(NoteEditingTest, OpeningANoteNotListedSelectsItAsGiven)
{
    WorkbenchModel &m = build();
    // This note is neither in the store nor in the list, so looking it up by id would find
    // nothing: openNote has to work from the note it was handed.
    Note elsewhere = Note::make(s("N-ELSEWHERE"), anonymousOwnerID, s("cs"), s("nb"), std::nullopt, std::nullopt,
                                s("Elsewhere"), paragraphDocument(s("far")), 3, QDateTime::currentDateTimeUtc(),
                                QDateTime::currentDateTimeUtc());
    const Note opened = runCoro(m.notes().openNote(elsewhere));
    EXPECT_EQ(opened, elsewhere);
    EXPECT_EQ(m.notes().state().selectedNoteID.get(), s("N-ELSEWHERE"));
    EXPECT_EQ(m.notes().state().noteDraft.get(), elsewhere.document);
}

// One model goes through the situations in turn, and each starts from the state the one before
// left. A reload may replace notes without unsaved edits, must keep the others, and may move the
// selection only when the selected note is gone.
TEST_F(NoteEditingTest, ReloadKeepsPendingEditsAndMovesALostSelectionToTheNewest)
{
    WorkbenchModel &m = build();
    const Note older = storeNote(anonymousOwnerID, s("older"));
    const Note newer = storeNote(anonymousOwnerID, s("newer"));
    (void)storeNote(s("someone-else"), s("foreign"));
    runCoro(m.notes().reloadNotes());
    // The foreign note was written last. If it were not left out, it would show as a third note
    // and also be taken as the newest for the selection checked next.
    ASSERT_EQ(m.notes().state().notes.get().size(), 2u) << "another owner's note is shown";
    EXPECT_EQ(m.notes().state().selectedNoteID.get(), newer.id);

    // A pending edit of the selected note: its copy and the draft stay.
    ModelTestAccess::state(m.notes()).selectedNoteID.set(older.id);
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("older edited")));
    // The draft's text differs from the listed note's on purpose: this shows that the draft itself
    // survives the reload and is not built again from the edited document.
    ModelTestAccess::state(m.notes()).noteDraft.set(paragraphDocument(s("older edited, draft")));
    runCoro(m.notes().reloadNotes());
    EXPECT_EQ(shownNote(m, older.id)->plainText, s("older edited"));
    EXPECT_EQ(m.notes().state().noteDraft.get().plainText(), s("older edited, draft"));

    // The selected note deleted elsewhere: the newest is selected with its document.
    advance(500ms);
    // The edit's save has to be over first, so that what follows starts with nothing unsaved and
    // no late write disturbs it.
    ASSERT_TRUE(waitUntil([&] { return ModelTestAccess::noteSaveTasks(m.notes()).isEmpty(); }));
    // A note opened while the store is read stays selected.
    QCoro::Task<void> reloading = m.notes().reloadNotes();
    (void)runCoro(m.notes().openNote(*shownNote(m, newer.id)));
    // The reload began while the older note was selected. It must go by the selection as it stands
    // when it ends, or it would undo the opening made in between.
    runCoro(std::move(reloading));
    EXPECT_EQ(m.notes().state().selectedNoteID.get(), newer.id);
    ModelTestAccess::state(m.notes()).selectedNoteID.set(older.id);
    // Trashed in the store behind the model, which still lists and selects the note until the
    // reload finds it missing.
    runCoro(noteStore->trashNote(older.id));
    runCoro(m.notes().reloadNotes());
    EXPECT_EQ(m.notes().state().selectedNoteID.get(), newer.id);
    EXPECT_EQ(m.notes().state().noteDraft.get(), newer.document);

    // Nothing left: no selection and one empty paragraph.
    runCoro(noteStore->trashNote(newer.id));
    runCoro(m.notes().reloadNotes());
    EXPECT_FALSE(m.notes().state().selectedNoteID.get());
    ASSERT_EQ(m.notes().state().noteDraft.get().blocks.size(), 1u);
    EXPECT_EQ(m.notes().state().noteDraft.get().schema, s("voxtide.note"));
    EXPECT_TRUE(m.notes().state().noteDraft.get().plainText().isEmpty());
}

TEST_F(NoteEditingTest, ConflictsOfOtherOwnersAreNotShown)
{
    WorkbenchModel &m = build();
    const Note mine = storeNote(anonymousOwnerID, s("mine"));
    const Note local = storeNote(s("local-user"), s("local"));
    const Note foreign = storeNote(s("someone-else"), s("foreign"));
    for (const Note &note : {mine, local, foreign}) {
        // Writing a note queues changes for syncing, and a conflict is kept against one of them,
        // so the first entry's operation id is used. An empty queue would make front() invalid,
        // hence the ASSERT.
        const std::vector<PendingNoteMutation> queued = runCoro(noteStore->pendingMutations(note.id));
        ASSERT_FALSE(queued.empty());
        runCoro(noteStore->preserveConflict(queued.front().mutation.operationId, note.id, std::nullopt,
                                            NoteConflictReason::revisionMismatch));
    }
    runCoro(m.notes().reloadNoteConflicts());
    std::vector<QString> shown;
    for (const NoteConflictSnapshot &conflict : m.notes().state().noteConflicts.get())
        shown.push_back(conflict.noteId);
    // Notes of "local-user" are shown beside those of anonymousOwnerID, and the third owner's is
    // left out. The comparison covers the order too.
    EXPECT_EQ(shown, (std::vector<QString>{mine.id, local.id}));
}

// A confirmed context lends its ids for as long as the names on show still match those it was
// confirmed with and the workspace is not anonymous. Otherwise the ids are made from the names, as
// in "Week 1" giving "week-1".
TEST_F(NoteEditingTest, NewNotesGoToTheContextTheRuleChooses)
{
    struct Case
    {
        const char *name;
        std::function<void(WorkbenchModel &)> arrange;
        QString course;
        QString notebook;
    };
    // Signs in as user-1, then sets the course name, then applies the notebook. The name has to be
    // there first, because the context is confirmed together with the names on show at that
    // moment.
    const auto confirm = [](WorkbenchModel &m, const QString &courseName, const QString &notebookName) {
        m.account().setAPIClient(SessionAPIClient{m.account().apiClient().baseURL, s("user-1"), std::nullopt, HTTPSession()});
        ModelTestAccess::state(m.notes()).courseSpaceName.set(courseName);
        m.notes().applyNoteContext(listedNotebook(s("nb-9"), s("cs-9"), notebookName, QDateTime::currentDateTimeUtc()));
    };
    // In the third case "Chemistry" no longer matches the confirmed "Biology", so both ids are
    // made from names, the notebook's too. In the fourth "  economie " still matches "Économie",
    // since case, accents and outer spaces do not count, and the ids stay cs-9 and nb-9.
    const std::vector<Case> cases{
        {"signed out, initial names", [](WorkbenchModel &) {}, s("my-courses"), s("lecture-notes")},
        {"confirmed context", [&](WorkbenchModel &m) { confirm(m, s("Biology"), s("Week 1")); }, s("cs-9"), s("nb-9")},
        {"course renamed after confirming",
         [&](WorkbenchModel &m) {
             confirm(m, s("Biology"), s("Week 1"));
             ModelTestAccess::state(m.notes()).courseSpaceName.set(s("Chemistry"));
         },
         s("chemistry"), s("week-1")},
        {"names differing only in case and accents",
         [&](WorkbenchModel &m) {
             confirm(m, s("Économie"), s("Week 1"));
             ModelTestAccess::state(m.notes()).courseSpaceName.set(s("  economie "));
         },
         s("cs-9"), s("nb-9")},
        {"confirmed but the workspace is anonymous",
         [&](WorkbenchModel &m) {
             confirm(m, s("Biology"), s("Week 1"));
             ModelTestAccess::setAnonymousWorkspace(m.account(), true);
         },
         s("biology"), s("week-1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchModel &m = build();
        c.arrange(m);
        runCoro(m.notes().createNote(std::nullopt));
        ASSERT_FALSE(m.notes().state().notes.get().empty());
        // The newest note is first, so this is the one just made even though the store still holds
        // those of earlier cases.
        const Note &created = m.notes().state().notes.get().front();
        EXPECT_EQ(created.courseSpaceId, c.course);
        EXPECT_EQ(created.notebookId, c.notebook);
        EXPECT_EQ(created.title, s("Untitled note"));
        EXPECT_EQ(m.notes().state().selectedNoteID.get(), created.id);
        EXPECT_TRUE(storedNote(*noteStore, created.id));
        // "created" refers into this model's list and must not be used past this line.
        model.reset();
        settle();
    }
}

TEST_F(NoteEditingTest, ARestrictionRefusesNewNotesWithItsLine)
{
    WorkbenchModel &m = build();
    // A restriction on the account stops createNote before anything is made: neither the list nor
    // the store gets a note, and the banner shows the restriction's own title and reason.
    const AccountRestriction restriction(AccountRestriction::Kind::suspended, s("Too many requests"));
    ModelTestAccess::state(m.account()).accountRestrictions.modify([&](AccountRestrictionState &state) { return state.record(restriction); });
    runCoro(m.notes().createNote(std::nullopt));
    EXPECT_TRUE(m.notes().state().notes.get().empty());
    EXPECT_EQ(m.account().banner().bannerError.get(), restriction.titleAndReason());
    EXPECT_TRUE(runCoro(noteStore->notes()).empty());
}

// The note takes a copy of the caption texts spoken at its position. Where no caption fits, the
// texts stay empty but the note is still anchored to the recording and its time.
TEST_F(NoteEditingTest, ANoteForARecordingTakesTheCaptionsShownAtItsPosition)
{
    Recording recording;
    recording.id = s("rec-1");
    recording.sourceLanguage = LanguageCode::english;
    // The translation is a segment of its own with the same times as its source; its id is the
    // source's, "s1", followed by ":translation:de".
    recording.transcriptSegments = {
        TranscriptSegment{s("s1"), LanguageCode::english, s("Hello"), 1000, 2000, true, {}},
        TranscriptSegment{s("s1:translation:de"), LanguageCode::german, s("Hallo"), 1000, 2000, true,
                          LanguageCode::german},
    };
    struct Case
    {
        const char *name;
        std::vector<LanguageCode> targets;
        qint64 atMs;
        std::optional<QString> source;
        std::optional<QString> target;
        LanguageCode targetLanguage;
    };
    // 1500 ms lies within 1000 to 2000, so both texts are taken, while 500 ms lies before them and
    // gives neither. Without target languages the selected output, Mandarin, becomes the target;
    // no segment has that language, so just the source text is found.
    const std::vector<Case> cases{
        {"inside the caption", {LanguageCode::german}, 1500, s("Hello"), s("Hallo"), LanguageCode::german},
        {"before the first caption", {LanguageCode::german}, 500, std::nullopt, std::nullopt, LanguageCode::german},
        {"no target languages uses the selected output", {}, 1500, s("Hello"), std::nullopt, LanguageCode::mandarin},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchModel &m = build();
        // Set in every case, so that the first two also show that a recording's own target
        // language goes before the selected output.
        ModelTestAccess::capture(m.live()).selectedOutput.set(LanguageCode::mandarin);
        recording.targetLanguages = c.targets;
        runCoro(m.notes().createNoteForRecording(recording, c.atMs));
        ASSERT_FALSE(m.notes().state().notes.get().empty());
        const Note &created = m.notes().state().notes.get().front();
        ASSERT_TRUE(created.anchor);
        EXPECT_EQ(created.recordingId, s("rec-1"));
        EXPECT_EQ(created.anchor->recordingOffsetMs, c.atMs);
        EXPECT_EQ(created.anchor->sourceTextSnapshot, c.source);
        EXPECT_EQ(created.anchor->targetTextSnapshot, c.target);
        EXPECT_EQ(created.anchor->sourceSegmentId.has_value(), c.source.has_value());
        EXPECT_EQ(created.anchor->targetLanguage, c.targetLanguage);
        model.reset();
        settle();
    }
}

TEST_F(NoteEditingTest, TheNewNoteCommandLinksOnlyWhenRecordingAndAsked)
{
    WorkbenchModel &m = build();
    ModelTestAccess::session(m.live()).isRecording.set(true);
    ModelTestAccess::bookkeeping(m.live()).activeRecordingID = s("live-1");
    // Recording is on and has an id, so this setting alone keeps the first note from being linked.
    ModelTestAccess::state(m.notes()).linkNewNotesToRecording.set(false);
    runCoro(m.notes().createNoteForActiveRecording());
    EXPECT_FALSE(m.notes().state().notes.get().front().anchor);
    EXPECT_FALSE(m.notes().state().notes.get().front().recordingId);

    ModelTestAccess::state(m.notes()).linkNewNotesToRecording.set(true);
    runCoro(m.notes().createNoteForActiveRecording());
    EXPECT_EQ(m.notes().state().notes.get().front().recordingId, s("live-1"));
    // Put back before TearDown, so that the model is not destroyed while it counts as recording.
    ModelTestAccess::session(m.live()).isRecording.set(false);
}

// Two things must hold before a note is made: an insight with a result is loaded, and it belongs
// to the recording asked for. The first two attempts each lack one of them and must leave no note.
TEST_F(NoteEditingTest, ASummaryBecomesANoteOnlyForTheLoadedFinishedInsight)
{
    WorkbenchModel &m = build();
    runCoro(m.notes().saveSummaryAsNote(s("rec-1")));
    EXPECT_TRUE(m.notes().state().notes.get().empty()) << "no insight loaded";

    RecordingInsightResult result;
    result.title = s("Cells");
    result.overview = s("About cells.");
    RecordingInsightSection section;
    section.heading = s("Membranes");
    section.body = s("Lipids.");
    section.references = {RecordingInsightReference{s("seg-4"), 64'000}};
    result.sections = {section};
    RemoteRecordingInsightJob job;
    job.result = result;
    ModelTestAccess::state(m.insights()).recordingInsight.set(job);
    // The result is complete by now, so the refusal below can come only from the recording id.
    ModelTestAccess::state(m.insights()).insightRecordingID.set(s("rec-2"));
    runCoro(m.notes().saveSummaryAsNote(s("rec-1")));
    EXPECT_TRUE(m.notes().state().notes.get().empty()) << "another recording's insight";

    ModelTestAccess::state(m.insights()).insightRecordingID.set(s("rec-1"));
    runCoro(m.notes().saveSummaryAsNote(s("rec-1")));
    ASSERT_EQ(m.notes().state().notes.get().size(), 1u);
    const Note &note = m.notes().state().notes.get().front();
    EXPECT_EQ(note.title, s("Cells"));
    ASSERT_TRUE(note.anchor);
    // The anchor's position and segment come from the section's reference, here seg-4 at 64'000
    // ms, as the summary has no position of its own.
    EXPECT_EQ(note.anchor->recordingOffsetMs, 64'000);
    EXPECT_EQ(note.anchor->sourceSegmentId, s("seg-4"));
    // Four blocks in reading order: the title as a heading of level 1, the overview, the section's
    // heading at level 2, and its body.
    EXPECT_EQ(note.plainText, s("Cells\nAbout cells.\nMembranes\nLipids."));
    ASSERT_EQ(note.document.blocks.size(), 4u);
    EXPECT_EQ(note.document.blocks[0].level, 1);
    EXPECT_EQ(note.document.blocks[2].level, 2);
}

TEST_F(NoteEditingTest, TheNoteContextPrefersTheLatestNotebookAndTheGreaterIdOnATie)
{
    WorkbenchModel &m = build();
    const QDateTime noon(QDate(2026, 3, 2), QTime(12, 0), QTimeZone::utc());
    // nb-a and nb-c tie at noon and nb-b is a minute older, so the greater id, nb-c, wins. It
    // stands in the middle of the list so that taking the first or the last entry would fail.
    ModelTestAccess::state(m.library()).notebooksByCourse.set({{s("cs-1"),
                                        {listedNotebook(s("nb-a"), s("cs-1"), s("A"), noon),
                                         listedNotebook(s("nb-c"), s("cs-1"), s("C"), noon),
                                         listedNotebook(s("nb-b"), s("cs-1"), s("B"), noon.addSecs(-60))}}});
    m.notes().resolveNoteContext(s("cs-1"), std::nullopt);
    EXPECT_EQ(m.notes().state().notebookID.get(), s("nb-c"));
    EXPECT_EQ(m.notes().state().noteListScope.get(), NoteListScope::notebook);

    // A notebook asked for by id is taken even though it is the oldest of the three.
    m.notes().resolveNoteContext(s("cs-1"), s("nb-b"));
    EXPECT_EQ(m.notes().state().notebookID.get(), s("nb-b"));
    EXPECT_FALSE(m.notes().state().isNotebookCreationDeferred);

    // No notebooks are listed for this course, so none can be chosen: the id stays empty, the name
    // returns to the default, and the making of a notebook is put off.
    m.notes().resolveNoteContext(s("cs-unknown"), std::nullopt);
    EXPECT_FALSE(m.notes().state().notebookID.get());
    EXPECT_EQ(m.notes().state().notebookName.get(), s("Lecture notes"));
    EXPECT_TRUE(m.notes().state().isNotebookCreationDeferred);
    EXPECT_FALSE(m.notes().state().resolvedNoteContextNames);
}

TEST_F(NoteEditingTest, RecordingsRemovedFromThisComputerCallForTheButton)
{
    using R = RecordingDismissal::Reason;
    struct Case
    {
        std::vector<RecordingDismissal> dismissals;
        bool expected;
    };
    // One dismissal that counts is enough. In these cases cloudDeleted does not count with either
    // flag, cloudTrashed counts with the flag false but not with it true, deviceOnly counts with
    // it false, and legacy counts even with it true.
    const std::vector<Case> cases{
        {{}, false},
        {{{R::cloudDeleted, false}, {R::cloudDeleted, true}}, false},
        {{{R::cloudTrashed, true}}, false},
        {{{R::cloudTrashed, false}}, true},
        {{{R::cloudDeleted, false}, {R::deviceOnly, false}}, true},
        {{{R::legacy, true}}, true},
    };
    // One model serves all cases, because every case replaces the whole map.
    WorkbenchModel &m = build();
    for (const Case &c : cases) {
        QHash<QString, RecordingDismissal> map;
        // The keys have to differ, or a later dismissal would overwrite an earlier one; what they
        // are does not matter to the result.
        for (const RecordingDismissal &d : c.dismissals)
            map.insert(QUuid::createUuid().toString(), d);
        ModelTestAccess::state(m.recordings()).recordingDismissals.set(map);
        EXPECT_EQ(m.recordings().hasRecordingsRemovedFromThisMac(), c.expected) << map.size();
    }
}

// Several conditions can hold at once, so their order decides. Syncing or unsaved words come
// before everything else, then an error with changes still pending, then an error alone, and
// "Saved" is what remains.
TEST(NoteSyncBadgeTest, TheFirstRuleThatHoldsChoosesTheBadge)
{
    struct Case
    {
        bool syncing;
        qint64 pending;
        bool error;
        bool unsaved;
        NoteSyncBadge expected;
    };
    const NoteSyncBadge saving{s("arrow.triangle.2.circlepath"), s("Saving"), s("Saving notes")};
    const NoteSyncBadge offline{s("icloud.slash"), s("Saved offline"), s("Notes saved offline")};
    const NoteSyncBadge paused{s("exclamationmark.triangle"), s("Sync paused"), s("Notes sync paused")};
    const NoteSyncBadge saved{s("checkmark.circle"), s("Saved"), s("Notes saved")};
    // The second case has one pending change, an error and unsaved words, and still says "Saving".
    // Without the unsaved words the same state is "Saved offline", and with nothing pending either
    // it is "Sync paused".
    const std::vector<Case> cases{
        {true, 3, true, false, saving},   {false, 1, true, true, saving},   {false, 0, false, true, saving},
        {false, 1, true, false, offline}, {false, 0, true, false, paused}, {false, 0, false, false, saved},
    };
    // The inputs are printed with a failure, since the cases have no names to tell them apart.
    for (const Case &c : cases)
        EXPECT_EQ(NoteSyncBadge::forState(c.syncing, c.pending, c.error, c.unsaved), c.expected)
            << c.syncing << ' ' << c.pending << ' ' << c.error << ' ' << c.unsaved;
}

} // namespace
