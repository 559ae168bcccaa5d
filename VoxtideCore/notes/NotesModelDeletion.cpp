// Moving a note to "Recently Deleted": its latest edits are written first, then the store
// marks it trashed and queues the change for the service, and a sync follows.

#include "notes/NotesModel.h"

#include "notes/NotesHost.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"

#include "model/Defaults.h"
#include "notestore/LocalNoteStore.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>
#include <exception>

namespace {

// Returns a copy, which stays valid while the caller waits and the list changes.
std::optional<Note> listedNote(const WorkbenchNotesState &state, const QString &id)
{
    const std::optional<std::size_t> at = state.positionOfNote(id);
    return at ? std::optional(state.notes.get()[*at]) : std::nullopt;
}

} // namespace

// Call this after the note has left the list; a note still at the front would be selected again.
// When another note is selected, nothing changes, so the user's place is kept.
void NotesModel::selectFirstNoteInPlaceOf(const QString &noteID)
{
    if (m_state.selectedNoteID.get() != noteID)
        return;
    const std::vector<Note> &notes = m_state.notes.get();
    if (notes.empty()) {
        m_state.selectedNoteID.set(std::nullopt);
        m_state.noteDraft.set(Defaults::WorkbenchModel::noteDraft());
        return;
    }
    // A copy, so that id and document come from the same note even if setting the selection
    // changes the list.
    const Note first = notes.front();
    m_state.selectedNoteID.set(first.id);
    m_state.noteDraft.set(first.document);
}

// A note that is not listed, belongs to another workspace or cannot be claimed ends the call
// without a message. From the claim on, the order matters: each store step must succeed before the
// next one, and the lists change only after the store has trashed the note.
QCoro::Task<void> NotesModel::deleteNote(Note note, std::optional<WorkbenchErrorSink> errors)
{
    const QString id = note.id;
    std::optional<Note> latest = listedNote(m_state, id);
    if (!latest || !isNoteOfShownWorkspace(note.ownerId))
        co_return;
    // Held in the coroutine's frame, so the claim lasts over every wait until the deletion ends.
    // permanentlyDeleteNote asks for the same key.
    const std::shared_ptr<AccountWorkspace::ItemClaim> claim = m_workspace.claimItem(noteItemKey(id));
    if (!claim)
        co_return;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const ResumeGuard guard = m_workspace.guard(this);

    // A debounced save still waiting is written now, before the deletion's own writes.
    if (m_noteSaveTasks.contains(id)) {
        // This writes every waiting note, not just this one. A write that fails there is queued
        // for another try, and the save below makes its own attempt for this note.
        QCoro::Task<void> flushing = flushNoteSaves();
        co_await std::move(flushing);
        if (!guard.alive())
            co_return;
        // Read again, since the note may have been edited or have left the list during the flush.
        // If it left, the save is skipped but the trashing still goes ahead.
        latest = listedNote(m_state, id);
    }

    if (latest) {
        std::exception_ptr failure;
        try {
            QCoro::Task<Note> saving = m_noteStore.saveInTransaction(std::move(*latest), std::nullopt, false);
            (void)co_await std::move(saving);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard.alive())
            co_return;
        // Stops before anything is trashed. The note stays listed, and its pending save, if there
        // is one, has not been removed yet.
        if (failure) {
            sink.reportFailure(failure, QStringLiteral("Unable to save the latest note edits: "));
            co_return;
        }
    }

    // A debounced save that still wakes up for this note finds its generation stale.
    m_noteSaveTasks.remove(id);
    // Has to follow the removal above, because the flag is worked out from the tasks still in the
    // map.
    publishUnsavedNoteEdits();
    // The counter only goes up. A save started with generation 4 now finds 5 when it wakes and
    // returns without writing; a note with no entry goes from 0 to 1.
    m_noteSaveGenerations.insert(id, m_noteSaveGenerations.value(id, 0) + 1);
    m_state.noteDraftDirtyIDs.remove(id);

    std::exception_ptr failure;
    try {
        QCoro::Task<void> trashing = m_noteStore.trashNote(id);
        co_await std::move(trashing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.alive())
        co_return;
    // The note stays in the list, and the edits saved above remain in the store.
    if (failure) {
        sink.reportFailure(failure, QStringLiteral("Unable to delete note: "));
        co_return;
    }

    m_state.removeNote(id);
    std::optional<Note> trashed;
    // The stored copy is read back for the trashed list, since the copy held here predates the
    // trashing. The note is already trashed by now, so a failed read is only logged and the
    // deletion carries on; the note is then just not added to that list here.
    try {
        QCoro::Task<std::optional<Note>> reading = m_noteStore.note(id);
        trashed = co_await std::move(reading);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "a trashed note could not be read back: %s", error.what());
    }
    if (!guard.alive())
        co_return;
    if (trashed) {
        m_state.trashedNotes.modify([&](std::vector<Note> &list) {
            // Any earlier entry goes first, so the id appears once, at the top.
            std::erase_if(list, [&](const Note &n) { return n.id == id; });
            list.insert(list.begin(), *trashed);
            return true;
        });
    }
    // Runs after removeNote, so the first note left is a different one.
    selectFirstNoteInPlaceOf(id);
    QCoro::Task<void> reloading = reloadNoteConflicts();
    co_await std::move(reloading);
    if (!guard.alive())
        co_return;
    startPendingNoteCount();
    scheduleNoteSync();
}

// The note passed in serves only for its id and owner. What gets moved is the listed copy taken
// after the flush, so an outdated argument cannot overwrite newer text.
QCoro::Task<void> NotesModel::moveNote(Note note, RemoteNotebook notebook, std::optional<WorkbenchErrorSink> errors)
{
    if (!isNoteOfShownWorkspace(note.ownerId))
        co_return;
    const auto listedIndex = [this](const QString &id) {
        const std::vector<Note> &notes = m_state.notes.get();
        const auto found = std::ranges::find_if(notes, [&](const Note &n) { return n.id == id; });
        return found == notes.end() ? -1 : qsizetype(found - notes.begin());
    };
    if (listedIndex(note.id) < 0)
        co_return;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const ResumeGuard guard = m_workspace.guard(this);
    QCoro::Task<void> flushing = flushNoteSaves();
    co_await std::move(flushing);
    if (!guard.alive())
        co_return;

    // Looked up again because the list may have changed during the flush: a note at index 2 may
    // now be at 3, or gone, which gives -1.
    const qsizetype index = listedIndex(note.id);
    if (index < 0)
        co_return;
    // The changes go into a copy. Until the store has accepted it the list shows the old notebook,
    // and a failed move leaves it that way.
    Note moved = m_state.notes.get()[std::size_t(index)];
    moved.courseSpaceId = notebook.courseSpaceId;
    moved.notebookId = notebook.id;
    moved.updatedAt = m_clock.now();

    std::optional<Note> saved;
    std::exception_ptr failure;
    try {
        QCoro::Task<Note> saving = m_noteStore.saveInTransaction(std::move(moved), std::nullopt, true);
        saved = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.alive())
        co_return;
    if (failure) {
        sink.reportFailure(failure, QStringLiteral("Unable to move note: "));
        co_return;
    }

    m_state.notes.modifyInPlace([&](std::vector<Note> &notes) {
        // Found by id once more, as the earlier index may be out of date after the save. Returning
        // false reports the list as unchanged.
        const auto found = std::ranges::find_if(notes, [&](const Note &n) { return n.id == saved->id; });
        if (found == notes.end())
            return false;
        *found = *saved;
        return true;
    });
    // The draft belongs to the selected note, so it is replaced only if that is still the moved
    // one.
    if (m_state.selectedNoteID.get() == saved->id)
        m_state.noteDraft.set(saved->document);
    startPendingNoteCount();
    scheduleNoteSync();
}

// Purges on the service first, where it has to be asked, and then in the store. True comes back
// only when both went through. If the service refuses, the local copy is untouched and the call
// can be made again.
QCoro::Task<bool> NotesModel::permanentlyDeleteNote(Note note, std::optional<WorkbenchErrorSink> errors)
{
    const QString id = note.id;
    const std::shared_ptr<AccountWorkspace::ItemClaim> claim = m_workspace.claimItem(noteItemKey(id));
    if (!claim)
        co_return false;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const ResumeGuard guard = m_workspace.guard(this);

    // Notes of this computer's own course and notebook never reached the service.
    const bool inLocalContext = note.courseSpaceId == localContainerID(m_state.courseSpaceName.get())
                                && note.notebookId == localContainerID(m_state.notebookName.get());
    // Both container ids must be local for the service to be left out; a local course with a
    // server notebook is still purged there. Without a current user the comparison with the owner
    // is false, so the service is not asked.
    const bool askService = m_workspace.hasAPICredentials() && m_workspace.currentUserID() == note.ownerId && !inLocalContext;
    if (askService) {
        const SessionAPIClient client = m_workspace.apiClient();
        std::exception_ptr failure;
        try {
            QCoro::Task<void> purging = client.purgeNote(id);
            co_await std::move(purging);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard.alive())
            co_return false;
        if (failure) {
            sink.reportFailure(failure, QStringLiteral("Unable to permanently delete note: "));
            co_return false;
        }
    }

    std::exception_ptr failure;
    try {
        // The returned flag is ignored: only an exception counts as a failure.
        QCoro::Task<bool> purging = m_noteStore.purgeNote(id, note.ownerId);
        (void)co_await std::move(purging);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.alive())
        co_return false;
    if (failure) {
        sink.reportFailure(failure, QStringLiteral("Unable to permanently delete note: "));
        co_return false;
    }

    m_state.removeNote(id);
    m_state.trashedNotes.modify([&](std::vector<Note> &trashed) {
        return std::erase_if(trashed, [&](const Note &n) { return n.id == id; }) > 0;
    });
    selectFirstNoteInPlaceOf(id);
    // No sync is scheduled here, unlike in deleteNote: where the service had to know, it was told
    // directly above.
    startPendingNoteCount();
    co_return true;
}

// Changes only the lists, the selection and the draft; nothing here writes the note to the store.
void NotesModel::applyRestoredNote(const Note &note)
{
    // The note comes back to the top: no listed note leaves.
    m_state.notes.modifyInPlace([&](std::vector<Note> &notes) {
        // Dropping a copy already listed keeps the id unique when the note is put in front.
        std::erase_if(notes, [&](const Note &n) { return n.id == note.id; });
        notes.insert(notes.begin(), note);
        return true;
    });
    m_state.selectedNoteID.set(note.id);
    m_state.noteDraft.set(note.document);
    m_state.trashedNotes.modify([&](std::vector<Note> &trashed) {
        // Returns whether an entry was really removed, so a note that was not in the trashed list
        // counts as no change.
        return std::erase_if(trashed, [&](const Note &n) { return n.id == note.id; }) > 0;
    });
    startPendingNoteCount();
    scheduleNoteSync();
}
