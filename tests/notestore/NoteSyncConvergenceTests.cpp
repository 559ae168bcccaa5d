#include "NoteSyncTestSupport.h"

#include <QRandomGenerator>

#include <map>
#include <set>

using namespace NoteStoreTest;

namespace {

std::set<QString> words(const QString &text)
{
    const QStringList list = text.split(u' ', Qt::SkipEmptyParts);
    return {list.begin(), list.end()};
}

struct Snapshot
{
    std::map<QString, std::pair<QString, qint64>> notes; // id -> text, revision
    std::set<QString> noteWords;
    std::set<QString> conflictWords;
    std::size_t conflicts = 0;
    qint64 pending = 0;
};

Snapshot snapshotOf(Device &device)
{
    Snapshot snapshot;
    for (const Note &note : runCoro(device.store->notes())) {
        snapshot.notes[note.id] = {note.plainText, note.revision};
        const std::set<QString> found = words(note.plainText);
        snapshot.noteWords.insert(found.begin(), found.end());
    }
    for (const NoteConflictSnapshot &conflict : runCoro(device.store->conflicts(std::nullopt))) {
        ++snapshot.conflicts;
        for (const QString &text : {conflict.local.plainText, conflict.remote ? conflict.remote->plainText : QString()}) {
            const std::set<QString> found = words(text);
            snapshot.conflictWords.insert(found.begin(), found.end());
        }
    }
    snapshot.pending = runCoro(device.store->pendingMutationCount());
    return snapshot;
}

// Both devices, in turn, until a round moves nothing.
void syncUntilStill(Device &a, Device &b)
{
    for (int round = 0; round < 6; ++round) {
        int moved = 0;
        for (Device *device : {&a, &b}) {
            const NoteSyncResult result = runCoro(device->sync->sync());
            moved += result.pushed + result.pulled + result.conflicts;
        }
        if (moved == 0)
            return;
    }
}

// Two devices of one account edit notes at random, syncing at random moments, some
// edits landing while a sync of the same device is under way. Every edit appends a word
// of its own to its note, so a later version of a note carries the earlier ones. Every
// word must end up on the other device or in a recorded conflict; once the conflicts are
// resolved by keeping both versions, both devices hold the same notes and every word.
void convergeOnce(quint32 seed)
{
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    StandInBackend backend;
    const QString token = accessToken(QStringLiteral("user-1"));
    backend.acceptToken(QStringLiteral("user-1"), token);
    Device first(backend, token, QStringLiteral("user-1"));
    Device second(backend, token, QStringLiteral("user-1"));
    Device *devices[] = {&first, &second};
    std::vector<std::pair<int, QString>> written; // device, word
    int counter = 0;

    const auto edit = [&](int index) {
        Device &device = *devices[index];
        const QString word = QStringLiteral("w%1").arg(++counter);
        const bool create = random.bounded(5) == 0;
        const quint32 pick = random.generate();
        // The note is chosen and extended in one store step, as it is stored at that
        // moment, the way an editor showing the latest text saves: a sync step landing
        // between a read and the save could otherwise hand the edit an older text (and
        // the edit would then drop words it never saw) or put the note into a conflict
        // the edit does not know of.
        const bool edited = runCoro(device.store->perform([&](NoteStoreEngine &engine) {
            if (create)
                return false;
            std::set<QString> conflicted;
            for (const NoteConflictSnapshot &conflict : engine.conflicts(std::nullopt))
                conflicted.insert(conflict.noteId);
            std::vector<Note> editable;
            for (const Note &note : engine.notes()) {
                if (!conflicted.count(note.id))
                    editable.push_back(note);
            }
            if (editable.empty())
                return false;
            const Note &note = editable[pick % editable.size()];
            (void)engine.saveInTransaction(withText(note, note.plainText + u' ' + word), std::nullopt, false);
            return true;
        }));
        if (!edited)
            (void)device.create(word);
        written.emplace_back(index, word);
    };

    for (int step = 0; step < 120; ++step) {
        const int index = int(random.bounded(2));
        if (random.bounded(3) != 0) {
            edit(index);
            continue;
        }
        QCoro::Task<NoteSyncResult> running = devices[index]->sync->sync();
        for (quint32 extra = random.bounded(3); extra > 0; --extra)
            edit(index); // lands somewhere in the middle of the run
        (void)runCoro(std::move(running));
    }

    syncUntilStill(first, second);
    const Snapshot views[] = {snapshotOf(first), snapshotOf(second)};
    for (const auto &[device, word] : written) {
        const Snapshot &other = views[1 - device];
        const bool arrived = other.noteWords.count(word) > 0;
        const bool inConflict = views[0].conflictWords.count(word) > 0 || views[1].conflictWords.count(word) > 0;
        EXPECT_TRUE(arrived || inConflict) << word.toStdString() << " of device " << device << " disappeared";
    }

    // Keep both sides of every conflict, as the review's "keep both" does, until none is left.
    for (int pass = 0; pass < 5; ++pass) {
        bool any = false;
        for (Device *device : devices) {
            for (const NoteConflictSnapshot &conflict : runCoro(device->store->conflicts(std::nullopt))) {
                any = true;
                try {
                    (void)runCoro(device->store->resolveConflict(conflict.id, NoteConflictResolution::saveCopy));
                } catch (const NoteStoreError &error) {
                    // Resolving a note's conflict clears every conflict of that note.
                    if (error.kind() == NoteStoreError::Kind::conflictNotFound)
                        continue;
                    // Edited after the conflict was recorded: review the latest draft.
                    ASSERT_EQ(error.kind(), NoteStoreError::Kind::conflictChanged) << error.what();
                    runCoro(device->store->preserveConflict(conflict.operationId, conflict.noteId, conflict.remote,
                                                            conflict.reason));
                    (void)runCoro(device->store->resolveConflict(conflict.id, NoteConflictResolution::saveCopy));
                }
            }
        }
        syncUntilStill(first, second);
        if (!any)
            break;
    }

    const Snapshot a = snapshotOf(first);
    const Snapshot b = snapshotOf(second);
    EXPECT_EQ(a.conflicts + b.conflicts, 0u);
    EXPECT_EQ(a.pending + b.pending, 0);
    EXPECT_EQ(a.notes, b.notes);
    for (const auto &[device, word] : written) {
        EXPECT_TRUE(a.noteWords.count(word)) << word.toStdString();
        EXPECT_TRUE(b.noteWords.count(word)) << word.toStdString();
    }
}

TEST(NoteSyncConvergence, TwoDevicesConvergeAndNoEditDisappears)
{
    // A few short rounds rather than one long one: each starts from empty stores, and
    // the interleavings differ from round to round.
    for (int round = 0; round < 3; ++round)
        convergeOnce(QRandomGenerator::global()->generate());
}

} // namespace
