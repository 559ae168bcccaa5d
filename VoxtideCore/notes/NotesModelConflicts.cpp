// Settling a note's sync conflict the way the user chose: this computer's version, the
// server's, or both as two notes; then the lists shown again and, where it applies, a sync.

#include "notes/NotesModel.h"

#include "workspace/AccountWorkspace.h"

#include "notestore/LocalNoteStore.h"
#include "notestore/NoteStoreError.h"
#include "workspace/FailureDescription.h"

QCoro::Task<void> NotesModel::resolveNoteConflict(NoteConflictSnapshot conflict, NoteConflictResolution resolution)
{
    const ResumeGuard guard = m_workspace.guard(this);
    QCoro::Task<void> flushing = flushNoteSaves();
    co_await std::move(flushing);
    if (!guard.current())
        co_return;
    const QString noteID = conflict.noteId;
    const qint64 draftGeneration = m_noteDraftGeneration;

    std::exception_ptr failure;
    bool settledElsewhere = false;
    try {
        // The store runs its own transaction: open, begin, resolve, commit, or roll back.
        QCoro::Task<Note> resolving = m_noteStore.resolveConflict(conflict.id, resolution);
        (void)co_await std::move(resolving);
    } catch (const NoteStoreError &error) {
        // Gone from the store: a sync found it settled (another device took this computer's
        // words, say). Nothing is left to decide, so nothing is asked again.
        if (error.kind() == NoteStoreError::Kind::conflictNotFound)
            settledElsewhere = true;
        else
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.current())
        co_return;
    if (failure) {
        m_state.noteSyncError.set(failureDescription(failure));
        co_return;
    }

    QCoro::Task<void> reloadingNotes = reloadNotes();
    co_await std::move(reloadingNotes);
    if (!guard.current())
        co_return;
    QCoro::Task<void> reloadingConflicts = reloadNoteConflicts();
    co_await std::move(reloadingConflicts);
    if (!guard.current() || settledElsewhere)
        co_return;
    // An edit made meanwhile reaches the server through its own save and sync.
    if (m_state.selectedNoteID.get() == noteID && m_noteDraftGeneration == draftGeneration) {
        QCoro::Task<void> syncing = syncNotes();
        co_await std::move(syncing);
    } else {
        // The resolution's queued change still goes out, with the next sync.
        scheduleNoteSync();
    }
}
