// Moving a note to "Recently Deleted": its latest edits are written first, then the store
// marks it trashed and queues the change for the service, and a sync follows.

#include "workbench/WorkbenchModel.h"

#include "model/Defaults.h"
#include "notestore/LocalNoteStore.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>
#include <exception>

namespace {

// Returns a copy, which stays valid when the list changes during a later co_await.
std::optional<Note> listedNote(const std::vector<Note> &notes, const QString &id)
{
    const auto found = std::ranges::find_if(notes, [&](const Note &n) { return n.id == id; });
    return found == notes.end() ? std::nullopt : std::optional(*found);
}

} // namespace

// Call this after the note has left the list: with A removed from A, B, C the front is B, but
// called earlier it would choose A again. Nothing happens when another note is selected.
void WorkbenchModel::selectFirstNoteInPlaceOf(const QString &noteID)
{
    if (m_notes.selectedNoteID.get() != noteID)
        return;
    const std::vector<Note> &notes = m_notes.notes.get();
    if (notes.empty()) {
        m_notes.selectedNoteID.set(std::nullopt);
        m_notes.noteDraft.set(Defaults::WorkbenchModel::noteDraft());
        return;
    }
    // A copy, so that the id and the document set below come from the same note even if an
    // observer of the first change alters the list.
    const Note first = notes.front();
    m_notes.selectedNoteID.set(first.id);
    m_notes.noteDraft.set(first.document);
}

QCoro::Task<void> WorkbenchModel::deleteNote(Note note, std::optional<WorkbenchErrorSink> errors)
{
    const QString id = note.id;
    if (!listedNote(m_notes.notes.get(), id) || !isNoteOfShownWorkspace(note.ownerId))
        co_return;
    // The claim is a local of the coroutine and so is held across each suspension until it
    // returns. When none is given, the deletion ends without a message.
    const std::shared_ptr<LibraryItemClaim> claim = claimLibraryItem(noteItemKey(id));
    if (!claim)
        co_return;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace->bannerSink());
    const ResumeGuard guard = m_workspace->guard(this);

    // A debounced save still waiting is written now, before the deletion's own writes.
    if (m_notes.noteSaveTasks.contains(id)) {
        QCoro::Task<void> flushing = flushNoteSaves();
        co_await std::move(flushing);
        if (!guard.alive())
            co_return;
    }

    // The listed version is saved, since the passed note may lack the latest edits. A failed save
    // stops here, before the note is trashed, so it stays in the list with its edits. A note no
    // longer listed skips the save but is still trashed.
    if (std::optional<Note> latest = listedNote(m_notes.notes.get(), id)) {
        std::exception_ptr failure;
        try {
            QCoro::Task<Note> saving = m_noteStore.saveInTransaction(std::move(*latest), std::nullopt, false);
            (void)co_await std::move(saving);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard.alive())
            co_return;
        if (failure) {
            sink.reportFailure(failure, QStringLiteral("Unable to save the latest note edits: "));
            co_return;
        }
    }

    // A debounced save that still wakes up for this note finds its generation stale.
    m_notes.noteSaveTasks.remove(id);
    // A note at generation 3 goes to 4; one without an entry counts as 0 and goes to 1.
    m_notes.noteSaveGenerations.insert(id, m_notes.noteSaveGenerations.value(id, 0) + 1);
    m_notes.noteDraftDirtyIDs.remove(id);

    std::exception_ptr failure;
    try {
        QCoro::Task<void> trashing = m_noteStore.trashNote(id);
        co_await std::move(trashing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.alive())
        co_return;
    if (failure) {
        sink.reportFailure(failure, QStringLiteral("Unable to delete note: "));
        co_return;
    }

    // The row goes once the store has trashed the note, so a failure above leaves it visible.
    m_notes.notes.modify(
        [&](std::vector<Note> &notes) { return std::erase_if(notes, [&](const Note &n) { return n.id == id; }) > 0; });
    std::optional<Note> trashed;
    // Read back for the fields the store set while trashing. If reading fails, the deletion still
    // stands; just the new row in the trash list is left out.
    try {
        QCoro::Task<std::optional<Note>> reading = m_noteStore.note(id);
        trashed = co_await std::move(reading);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "a trashed note could not be read back: %s", error.what());
    }
    if (!guard.alive())
        co_return;
    if (trashed) {
        m_notes.trashedNotes.modify([&](std::vector<Note> &list) {
            // An older row with this id is removed first, so the note appears once, at the front.
            std::erase_if(list, [&](const Note &n) { return n.id == id; });
            list.insert(list.begin(), *trashed);
            return true;
        });
    }
    selectFirstNoteInPlaceOf(id);
    QCoro::Task<void> reloading = reloadNoteConflicts();
    co_await std::move(reloading);
    if (!guard.alive())
        co_return;
    startPendingNoteCount();
    scheduleNoteSync();
}
