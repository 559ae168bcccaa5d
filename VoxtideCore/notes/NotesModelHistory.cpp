// A note's revision history: the store's rows with the server's history merged in, and
// putting the note back to one of them, on the server while signed in and the server holds
// those words under the revision's number, else from the store.

#include "notes/NotesModel.h"

#include "notes/NotesHost.h"
#include "workspace/AccountWorkspace.h"

#include "foundation/Attempt.h"
#include "model/APIClientError.h"
#include "notestore/LocalNoteStore.h"
#include "workspace/FailureDescription.h"
#include "workspace/ListOrderings.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>

namespace {

// A server entry in the list's terms: a negative id that no stored row can have.
NoteRevisionSnapshot snapshotOfServerEntry(const RemoteNoteHistoryEntry &entry)
{
    return NoteRevisionSnapshot{-std::max<qint64>(entry.revision, 1), entry.note, entry.origin, entry.operationId,
                                entry.recordedAt};
}

// What a task threw; null when it did not.
struct Thrown
{
    std::exception_ptr error;
};

QCoro::Task<Thrown> failureOf(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Thrown{std::current_exception()};
    }
    co_return Thrown{};
}

// The restore's refusals that only a move of the note can get past.
std::optional<LibraryRestoreOutcome> destinationRefusal(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const APIClientError &error) {
        const std::optional<LibraryErrorCode> code = error.libraryErrorCode();
        const std::optional<APIErrorBody> body = error.errorBody();
        const std::optional<RemoteContainerRef> current = body ? body->current : std::nullopt;
        if (code == LibraryErrorCode::destinationRequired)
            return LibraryRestoreOutcome::needsDestination(current, false);
        if (code == LibraryErrorCode::containerTombstoned || code == LibraryErrorCode::containerUnknown)
            return LibraryRestoreOutcome::needsDestination(current, true);
    } catch (...) {
    }
    return std::nullopt;
}

// Whether asking the server for the entry's revision number brings back the entry's words:
// for a row of this computer's own, only when the server sent a copy of that number with the
// same words (the push of them went through). Otherwise the store's own copy is restored.
QCoro::Task<bool> serverHoldsTheWordsOf(LocalNoteStore &store, NoteRevisionSnapshot entry, QString ownerID)
{
    if (entry.isServerCopy())
        co_return true;
    QCoro::Task<Attempted<std::vector<NoteRevisionSnapshot>>> reading = attempt(store.revisions(entry.note.id, ownerID));
    const Attempted<std::vector<NoteRevisionSnapshot>> rows = co_await std::move(reading);
    if (!rows.value)
        co_return false;
    co_return std::any_of(rows.value->begin(), rows.value->end(), [&](const NoteRevisionSnapshot &row) {
        return row.isServerCopy() && row.note.revision == entry.note.revision && row.note.title == entry.note.title
               && row.note.document == entry.note.document;
    });
}

} // namespace

QCoro::Task<void> NotesModel::loadNoteHistory(Note note)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const QString noteID = note.id;
    const QString ownerID = note.ownerId;
    const qint64 load = ++m_noteHistoryLoads;
    m_state.isLoadingNoteHistory.set(true);

    QCoro::Task<Attempted<std::vector<NoteRevisionSnapshot>>> reading
        = attempt(m_noteStore.revisions(noteID, ownerID));
    Attempted<std::vector<NoteRevisionSnapshot>> stored = co_await std::move(reading);
    if (!guard.current())
        co_return;
    std::vector<NoteRevisionSnapshot> list = stored.value.value_or(std::vector<NoteRevisionSnapshot>());
    if (stored.failure)
        qCWarning(workbenchLog, "the note's stored revisions could not be read");

    bool merged = false;
    if (!m_workspace.isAnonymousWorkspace() && m_workspace.hasAPICredentials()) {
        const SessionAPIClient client = m_workspace.apiClient();
        QCoro::Task<Attempted<std::vector<RemoteNoteHistoryEntry>>> fetching = attempt(client.listNoteRevisions(noteID));
        const Attempted<std::vector<RemoteNoteHistoryEntry>> server = co_await std::move(fetching);
        if (!guard.current())
            co_return;
        if (server.value) {
            merged = true;
            for (const RemoteNoteHistoryEntry &entry : *server.value) {
                const NoteRevisionSnapshot snapshot = snapshotOfServerEntry(entry);
                if (std::any_of(list.begin(), list.end(),
                                [&](const NoteRevisionSnapshot &listed) { return listed.note == snapshot.note; }))
                    continue;
                list.push_back(snapshot);
                // A failed cache keeps the entry for this load only.
                QCoro::Task<Thrown> caching = failureOf(m_noteStore.cacheRemoteRevision(snapshot, ownerID));
                (void)co_await std::move(caching);
                if (!guard.current())
                    co_return;
            }
        }
    }
    if (merged)
        std::stable_sort(list.begin(), list.end(), [](const NoteRevisionSnapshot &a, const NoteRevisionSnapshot &b) {
            return a.recordedAt > b.recordedAt;
        });
    // A load for a note no longer inspected, or overtaken by a later one, shows nothing.
    if (load != m_noteHistoryLoads)
        co_return;
    m_state.noteHistory.set(std::move(list));
    m_state.isLoadingNoteHistory.set(false);
}

QCoro::Task<LibraryRestoreOutcome> NotesModel::restoreNoteRevision(NoteRevisionSnapshot revision, Note note,
                                                                   std::optional<QString> courseSpaceID,
                                                                   std::optional<QString> notebookID)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const auto failed = LibraryRestoreOutcome::of(LibraryRestoreOutcome::Kind::failed);
    QCoro::Task<void> flushing = flushNoteSaves();
    co_await std::move(flushing);
    if (!guard.current())
        co_return failed;
    const qint64 draftGeneration = m_noteDraftGeneration;
    const auto stillUntouched = [&] {
        return m_state.selectedNoteID.get() == note.id && m_noteDraftGeneration == draftGeneration;
    };
    const auto reportFailure = [&](const std::exception_ptr &failure) {
        m_workspace.bannerSink().reportFailure(failure, QStringLiteral("Unable to restore note history: "));
    };

    bool askServer = !m_workspace.isAnonymousWorkspace() && m_workspace.hasAPICredentials();
    if (askServer) {
        QCoro::Task<bool> checking = serverHoldsTheWordsOf(m_noteStore, revision, note.ownerId);
        askServer = co_await std::move(checking);
        if (!guard.current())
            co_return failed;
    }
    if (askServer) {
        const SessionAPIClient client = m_workspace.apiClient();
        QCoro::Task<Attempted<Note>> asking
            = attempt(client.restoreNoteRevision(note.id, revision.note.revision, courseSpaceID, notebookID));
        const Attempted<Note> answer = co_await std::move(asking);
        if (!guard.current())
            co_return failed;
        if (answer.value) {
            const Note &restored = *answer.value;
            // A note with edits still queued keeps them: the store leaves it as it is.
            QCoro::Task<Thrown> caching = failureOf(m_noteStore.cacheRemoteNote(restored, note.ownerId));
            const std::exception_ptr cacheFailure = (co_await std::move(caching)).error;
            if (!guard.current())
                co_return failed;
            if (cacheFailure) {
                reportFailure(cacheFailure);
                co_return failed;
            }
            QCoro::Task<void> reloading = reloadNotesAndTrash();
            co_await std::move(reloading);
            if (!guard.current())
                co_return failed;
            if (stillUntouched()) {
                m_state.selectedNoteID.set(restored.id);
                m_state.noteDraft.set(restored.document);
            }
            QCoro::Task<void> loading = loadNoteHistory(note);
            co_await std::move(loading);
            co_return LibraryRestoreOutcome::of(LibraryRestoreOutcome::Kind::restored);
        }
        if (std::optional<LibraryRestoreOutcome> refusal = destinationRefusal(answer.failure))
            co_return *refusal;
        qCInfo(workbenchLog, "the server did not restore the note's revision; the stored one is restored instead");
    }

    QCoro::Task<Attempted<Note>> restoring = attempt(m_noteStore.restoreRevision(revision.id, note.ownerId));
    Attempted<Note> local = co_await std::move(restoring);
    if (!guard.current())
        co_return failed;
    if (local.failure) {
        reportFailure(local.failure);
        co_return failed;
    }
    Note restored = std::move(*local.value);
    if (courseSpaceID) {
        std::optional<QString> notebook = notebookID;
        if (!notebook) {
            const std::vector<RemoteNotebook> known = m_host.notebooks(*courseSpaceID).value_or(std::vector<RemoteNotebook>());
            if (const RemoteNotebook *latest = latestUpdatedNotebook(known))
                notebook = latest->id;
        }
        if (notebook && (restored.courseSpaceId != *courseSpaceID || restored.notebookId != *notebook)) {
            restored.courseSpaceId = *courseSpaceID;
            restored.notebookId = *notebook;
            QCoro::Task<Attempted<Note>> moving = attempt(m_noteStore.saveInTransaction(restored, std::nullopt, true));
            Attempted<Note> moved = co_await std::move(moving);
            if (!guard.current())
                co_return failed;
            if (moved.failure) {
                reportFailure(moved.failure);
                co_return failed;
            }
            restored = std::move(*moved.value);
        }
    }
    recordNoteWrite(restored.id);
    // Words typed meanwhile stay in the list and the editor: their own save writes them over
    // the restored text.
    if (m_noteSaveTasks.contains(restored.id) || m_state.noteDraftDirtyIDs.contains(restored.id)) {
        mergeSavedNote(restored);
    } else {
        m_state.notes.modify([&](std::vector<Note> &notes) {
            std::erase_if(notes, [&](const Note &n) { return n.id == restored.id; });
            notes.insert(notes.begin(), restored);
            return true;
        });
    }
    if (stillUntouched()) {
        m_state.selectedNoteID.set(restored.id);
        m_state.noteDraft.set(restored.document);
        m_state.trashedNotes.modify([&](std::vector<Note> &trashed) {
            return std::erase_if(trashed, [&](const Note &n) { return n.id == restored.id; }) > 0;
        });
    }
    // The restored text is queued as a new revision; it goes out whether or not it is still selected.
    startPendingNoteCount();
    scheduleNoteSync();
    QCoro::Task<void> loading = loadNoteHistory(note);
    co_await std::move(loading);
    co_return LibraryRestoreOutcome::of(LibraryRestoreOutcome::Kind::restored);
}
