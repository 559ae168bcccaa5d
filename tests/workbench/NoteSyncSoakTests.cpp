// A long run of the model's note edits against the stand-in: this computer types into a
// few notes through the editor's path while its saves and syncs run, and a second device
// of the same account edits other notes and sometimes the same ones. No word typed here
// may be lost, and once the conflicts are settled both devices hold the same notes.

#include "NoteModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/AuthManagerTestSupport.h"
#include "notestore/NoteConflictResolution.h"
#include "notestore/NoteSyncCoordinator.h"
#include "notestore/NoteSyncTestSupport.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/StandInBackend.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <map>
#include <set>

using namespace std::chrono_literals;
using namespace WorkbenchTest;
using namespace NoteModelTest;

namespace {

// Splits on runs of whitespace and drops empty pieces, so an empty note gives an empty set. Words
// are compared whole later, so here1 is not taken as found because here12 is there.
std::set<QString> soakWordsOf(const QString &text)
{
    const QStringList list = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return {list.begin(), list.end()};
}

class NoteSyncSoakTest : public ModelTest
{
protected:
    // Moves the hand-driven clock, then lets the work that came due run before the test goes on.
    // It needs platform.manualTime, which the test sets first.
    void advance(std::chrono::milliseconds by)
    {
        platform.manualClock.advance(by);
        settle();
    }

    StandInBackend backend;
};

TEST_F(NoteSyncSoakTest, EditsWhileSyncingWithASecondDeviceLoseNoWord)
{
    // A fixed seed repeats the same choices. Text that is not a number becomes seed 0, since
    // toUInt gives 0 on failure; the line printed next shows the seed really used.
    const quint32 seed = qEnvironmentVariableIsSet("VOXTIDE_SOAK_SEED")
                             ? qEnvironmentVariable("VOXTIDE_SOAK_SEED").toUInt()
                             : QRandomGenerator::global()->generate();
    std::printf("note sync soak seed: %u (set VOXTIDE_SOAK_SEED to repeat)\n", seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    // Set before the model is built on this platform, so that its save and sync delays follow the
    // clock that advance() moves.
    platform.manualTime = true;
    const QString token = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
    model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, token, HTTPSession(), *noteStore,
                                             anonymousOwnerID, playback.get(), *defaults, platform);
    WorkbenchModel &m = *model;
    // Same token and user as the model but a store of its own, so the two meet only through the
    // server.
    NoteStoreTest::Device other(backend, token, s("user-1"));

    // Three notes are made and pushed here, then pulled there, so both devices start from the same
    // notes.
    for (int n = 0; n < 3; ++n)
        runCoro(m.notes().createNote(std::nullopt));
    runCoro(m.notes().syncNotes());
    (void)runCoro(other.sync->sync());

    std::vector<QString> typedHere;
    int counter = 0;
    // Appends one new word to a random note. The counter is shared with typeThere, so no number is
    // used twice, and a missing word points to one single edit.
    const auto typeHere = [&] {
        const std::vector<Note> &notes = m.notes().state().notes.get();
        if (notes.empty())
            return;
        const Note &note = notes[random.bounded(quint32(notes.size()))];
        const QString word = QStringLiteral("here%1").arg(++counter);
        ModelTestAccess::state(m.notes()).selectedNoteID.set(note.id);
        // The whole text is sent each time, not just the word: a note holding "here1" becomes
        // "here1 here4". The text is built before the update, because note refers into the list
        // the update may change.
        const QString text = note.plainText.isEmpty() ? word : note.plainText + u' ' + word;
        m.notes().updateSelectedNoteDocument(paragraphDocument(text));
        typedHere.push_back(word);
    };
    // Edits the second device's store and syncs at once. These words are not recorded; they are
    // covered only by the comparison of both devices at the end.
    const auto typeThere = [&] {
        const std::vector<Note> notes = runCoro(other.store->notes());
        if (notes.empty())
            return;
        std::set<QString> conflicted;
        for (const NoteConflictSnapshot &conflict : runCoro(other.store->conflicts(std::nullopt)))
            conflicted.insert(conflict.noteId);
        const Note &note = notes[random.bounded(quint32(notes.size()))];
        // A note with an open conflict on that device is left alone until the conflicts are
        // settled further down.
        if (conflicted.count(note.id))
            return;
        (void)other.edit(note.id, note.plainText + QStringLiteral(" there%1").arg(++counter));
        (void)runCoro(other.sync->sync());
    };

    // Of 100 rolls, 45 type here, 25 move the clock, 15 edit on the other device and 15 sync with
    // edits landing during the run.
    for (int step = 0; step < 2500; ++step) {
        const quint32 roll = random.bounded(100);
        if (roll < 45) {
            typeHere();
        } else if (roll < 70) {
            // Moves 0 to 699 ms, so a step can stop short of the 500 ms save delay or go past it.
            advance(std::chrono::milliseconds(random.bounded(700)));
        } else if (roll < 85) {
            typeThere();
        } else {
            // A run with edits landing while it is under way.
            QCoro::Task<void> running = m.notes().syncNotes();
            // The task runs up to its first suspension when it is created, so these zero to two
            // edits fall inside the run. It is awaited before the next step.
            for (quint32 extra = random.bounded(3); extra > 0; --extra)
                typeHere();
            runCoro(std::move(running));
        }
    }

    // Everything written, then synced until nothing moves.
    runCoro(m.notes().flushNoteSaves());
    // Several rounds are needed because what the second device pushes in one round reaches this
    // computer only in the next. The lambda returns nothing, as ASSERT requires, and a failed one
    // leaves only the lambda.
    const auto syncBoth = [&] {
        for (int round = 0; round < 4; ++round) {
            // A run of this computer already under way (a delayed sync) would make this
            // round's call return at once: each round starts from a quiet model.
            ASSERT_TRUE(waitUntil([&] { return !m.notes().state().isSyncingNotes.get(); }));
            runCoro(m.notes().syncNotes());
            (void)runCoro(other.sync->sync());
        }
        // Long enough for a waiting save (500 ms) and the sync after it (50 ms) to start, so that
        // neither begins in the middle of the checks.
        advance(1000ms);
        ASSERT_TRUE(waitUntil([&] { return !m.notes().state().isSyncingNotes.get(); }));
    };
    syncBoth();

    const auto wordsOnThisComputer = [&](bool withConflicts) {
        std::set<QString> words;
        for (const Note &note : runCoro(noteStore->notes())) {
            const std::set<QString> found = soakWordsOf(note.plainText);
            words.insert(found.begin(), found.end());
        }
        if (withConflicts) {
            for (const NoteConflictSnapshot &conflict : runCoro(noteStore->conflicts(std::nullopt))) {
                // A conflict may have no remote side; the empty string then adds no words.
                for (const QString &text :
                     {conflict.local.plainText, conflict.remote ? conflict.remote->plainText : QString()}) {
                    const std::set<QString> found = soakWordsOf(text);
                    words.insert(found.begin(), found.end());
                }
            }
        }
        return words;
    };
    {
        // Checked before anything is settled: at this point a word may live only in one side of a
        // conflict.
        const std::set<QString> words = wordsOnThisComputer(true);
        for (const QString &word : typedHere)
            EXPECT_TRUE(words.count(word)) << word.toStdString() << " is neither in a note nor in a conflict";
    }

    // Both sides of every conflict kept, as the review's "keep both" does.
    for (int pass = 0; pass < 5; ++pass) {
        // Settling and syncing can raise new conflicts, so this repeats until a pass finds none,
        // five times at most. Conflicts still open after that fail the checks below.
        bool any = false;
        for (LocalNoteStore *store : {noteStore.get(), other.store.get()}) {
            for (const NoteConflictSnapshot &conflict : runCoro(store->conflicts(std::nullopt))) {
                any = true;
                try {
                    (void)runCoro(store->resolveConflict(conflict.id, NoteConflictResolution::saveCopy));
                } catch (const NoteStoreError &error) {
                    // The list was read before the first one was settled, so an entry may be gone
                    // by its turn. There is nothing left to do for it.
                    if (error.kind() == NoteStoreError::Kind::conflictNotFound)
                        continue;
                    // The stored conflict no longer matches the listed one: it is recorded again
                    // from the listed values and settled once more. Any other kind of error fails
                    // the test.
                    ASSERT_EQ(error.kind(), NoteStoreError::Kind::conflictChanged) << error.what();
                    runCoro(store->preserveConflict(conflict.operationId, conflict.noteId, conflict.remote,
                                                    conflict.reason));
                    (void)runCoro(store->resolveConflict(conflict.id, NoteConflictResolution::saveCopy));
                }
            }
        }
        syncBoth();
        if (!any)
            break;
    }

    // Keyed by note id, so the order of the lists does not matter, while a note present on one
    // device only makes the maps differ.
    std::map<QString, QString> here;
    for (const Note &note : runCoro(noteStore->notes()))
        here[note.id] = note.plainText;
    std::map<QString, QString> there;
    for (const Note &note : runCoro(other.store->notes()))
        there[note.id] = note.plainText;
    EXPECT_EQ(here, there);
    // Output for a failed run only when asked for: the revisions of each note that differs, then
    // all notes of both devices and of the server.
    if (qEnvironmentVariableIsSet("VOXTIDE_SOAK_DEBUG")) {
        for (const auto &[id, text] : here) {
            if (there.count(id) && there[id] == text)
                continue;
            for (const NoteRevisionSnapshot &revision : runCoro(noteStore->revisions(id, std::nullopt)))
                std::printf("revision %s #%lld r%lld %s %s\n", qPrintable(id.left(8)), revision.id, revision.note.revision,
                            qPrintable(revision.origin), qPrintable(revision.note.plainText.right(30)));
        }
        for (const Note &note : runCoro(noteStore->notes()))
            std::printf("here  %s r%lld %s\n", qPrintable(note.id.left(8)), note.revision, qPrintable(note.plainText.right(30)));
        for (const Note &note : runCoro(other.store->notes()))
            std::printf("there %s r%lld %s\n", qPrintable(note.id.left(8)), note.revision, qPrintable(note.plainText.right(30)));
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            for (const Note &note : state.noteSync.accounts.value(s("user-1")).notes)
                std::printf("server %s r%lld %s\n", qPrintable(note.id.left(8)), note.revision, qPrintable(note.plainText.right(30)));
        });
    }
    // Equal notes are not enough: an open conflict or a queued change on either device would mean
    // that the syncing had not finished.
    EXPECT_TRUE(runCoro(noteStore->conflicts(std::nullopt)).empty());
    EXPECT_TRUE(runCoro(other.store->conflicts(std::nullopt)).empty());
    EXPECT_EQ(runCoro(other.store->pendingMutationCount()), 0);
    EXPECT_EQ(runCoro(noteStore->pendingMutationCount()), 0);
    // Now without the conflicts: after "keep both", every word must stand in a note itself.
    const std::set<QString> words = wordsOnThisComputer(false);
    for (const QString &word : typedHere)
        EXPECT_TRUE(words.count(word)) << word.toStdString() << " was lost";
    std::printf("note sync soak: %zu words typed here, %zu notes at the end\n", typedHere.size(), here.size());
}

} // namespace
