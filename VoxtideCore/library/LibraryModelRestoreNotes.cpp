// Bringing notes back from Recently Deleted, to their own place or into one the user
// chose, and giving a conflicted note whose course is gone a new home.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"

#include "foundation/Attempt.h"
#include "model/Defaults.h"
#include "notestore/LocalNoteStore.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/FailureDescription.h"
#include "workspace/ListOrderings.h"

#include <algorithm>

namespace {

using RestoreKind = LibraryRestoreOutcome::Kind;

// Puts trashed notes back in their own place or in a chosen one, and rebinds conflicted notes to a
// new course. A restore to the original place first asks restoreDestinationProblem whether that
// place still exists; the other two paths go through ensureNotebookForRestore, which settles on a
// notebook or creates one. The note store then makes the change, and m_notes brings the visible
// lists up to date. Each step that waits is followed by a guard check before shared state is
// touched again.
template <class Container>
bool listsID(const std::vector<Container> &list, const QString &id)
{
    return std::ranges::any_of(list, [&](const Container &c) { return c.id == id; });
}

} // namespace

// Restores to the note's own course and notebook. When that place is trashed or deleted, nothing
// is written and the outcome asks for a destination instead, which restoreNote can then be given.
QCoro::Task<LibraryRestoreOutcome> LibraryModel::restoreTrashedNote(Note note,
                                                                     std::optional<WorkbenchErrorSink> errors)
{
    if (std::optional<LibraryRestoreOutcome> problem = restoreDestinationProblem(note.courseSpaceId, note.notebookId))
        co_return *problem;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const ResumeGuard guard = m_workspace.guard(this);
    QCoro::Task<Attempted<std::optional<Note>>> restoring = attempt(m_noteStore.restoreNote(note.id, note.ownerId));
    const Attempted<std::optional<Note>> answer = co_await std::move(restoring);
    if (!guard.current())
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);
    if (answer.failure) {
        sink.reportFailure(answer.failure, QStringLiteral("Unable to restore note: "));
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);
    }
    // The store can succeed and still return no note; that ends as failed without a message, as
    // there is no error to describe.
    if (!*answer.value)
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);
    m_notes.applyRestoredNote(**answer.value);
    co_return LibraryRestoreOutcome::of(RestoreKind::restored);
}

// Three waits in a fixed order: settle the notebook, read the stored note, save it in its new
// place. The notebook comes first because the save needs its id, and the note is read after that
// wait so that its state is fresh when it is judged and changed.
QCoro::Task<LibraryRestoreOutcome> LibraryModel::restoreNote(Note note, QString courseSpaceID,
                                                              std::optional<QString> notebookID,
                                                              std::optional<WorkbenchErrorSink> errors)
{
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const ResumeGuard guard = m_workspace.guard(this);
    QCoro::Task<RestoreNotebook> choosing = ensureNotebookForRestore(courseSpaceID, notebookID);
    const RestoreNotebook notebook = co_await std::move(choosing);
    if (!guard.current())
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);
    // An empty id means that no notebook could be found or created; failure then holds text ready
    // to show, hence report rather than reportFailure.
    if (!notebook.notebookID) {
        sink.report(notebook.failure);
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);
    }

    QCoro::Task<Attempted<std::optional<Note>>> loading = attempt(m_noteStore.note(note.id));
    const Attempted<std::optional<Note>> stored = co_await std::move(loading);
    if (!guard.current())
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);
    if (stored.failure) {
        sink.reportFailure(stored.failure, QStringLiteral("Unable to restore note: "));
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);
    }
    // Gone meanwhile, deleted for good, or another account's copy: nothing to restore here.
    const std::optional<Note> &found = *stored.value;
    if (!found || found->deletedAt || found->ownerId != note.ownerId)
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);

    // Built from the stored note and not from the parameter, so changes saved since the caller
    // took its copy are kept. Just the place and the trash mark differ.
    Note restored = *found;
    restored.courseSpaceId = courseSpaceID;
    restored.notebookId = *notebook.notebookID;
    restored.trashedAt.reset();
    // One transaction: the note in its new place, a revision and the queued change.
    QCoro::Task<Attempted<Note>> saving = attempt(m_noteStore.saveInTransaction(restored, std::nullopt, true));
    const Attempted<Note> saved = co_await std::move(saving);
    if (!guard.current())
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);
    if (saved.failure) {
        sink.reportFailure(saved.failure, QStringLiteral("Unable to restore note: "));
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);
    }
    m_notes.applyRestoredNote(*saved.value);
    co_return LibraryRestoreOutcome::of(RestoreKind::restored);
}

// Returns the error text when the notebook or the rebinding fails, after showing the same text as
// a sync error. An empty result means success, but also that the guard ended along the way, so it
// does not prove that the note was rebound.
QCoro::Task<std::optional<QString>> LibraryModel::restoreNoteIntoDestination(NoteConflictSnapshot conflict,
                                                                              LibraryDestination destination)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // Pending edits are flushed before the rebinding, so that it works on the note as last typed
    // and not on an older stored version.
    QCoro::Task<void> flushing = m_notes.flushNoteSaves();
    co_await std::move(flushing);
    if (!guard.alive())
        co_return std::nullopt;
    QCoro::Task<RestoreNotebook> choosing = ensureNotebookForRestore(destination.courseSpaceID, destination.notebookID);
    const RestoreNotebook notebook = co_await std::move(choosing);
    if (!guard.alive())
        co_return std::nullopt;
    if (!notebook.notebookID) {
        m_notes.showSyncError(notebook.failure);
        co_return notebook.failure;
    }
    // The store refuses an empty course or notebook, and rolls the rebinding back on failure.
    QCoro::Task<Attempted<Note>> rebinding
        = attempt(m_noteStore.rebindConflictDestination(conflict.id, destination.courseSpaceID, *notebook.notebookID));
    const Attempted<Note> rebound = co_await std::move(rebinding);
    if (!guard.alive())
        co_return std::nullopt;
    if (rebound.failure) {
        const QString text = failureDescription(rebound.failure);
        m_notes.showSyncError(text);
        co_return text;
    }
    // The store has changed by now, so notes and conflicts are read again before the sync starts.
    // The lists then show the rebound note without waiting for the network.
    QCoro::Task<void> reloadingNotes = m_notes.reloadNotes();
    co_await std::move(reloadingNotes);
    if (!guard.alive())
        co_return std::nullopt;
    QCoro::Task<void> reloadingConflicts = m_notes.reloadNoteConflicts();
    co_await std::move(reloadingConflicts);
    if (!guard.alive())
        co_return std::nullopt;
    QCoro::Task<void> syncing = m_notes.syncNotes();
    co_await std::move(syncing);
    co_return std::nullopt;
}

// Handles one combination itself: keeping the local version of a note whose conflict reason calls
// for a new destination. The course and notebook currently selected in the notes state serve as
// that destination.
QCoro::Task<void> LibraryModel::resolveNoteConflict(NoteConflictSnapshot conflict, NoteConflictResolution resolution)
{
    // Everything else goes to m_notes unchanged. For example, a resolution other than keepLocal is
    // passed on even if the reason needs a destination, since the local version then needs no new
    // home.
    if (resolution != NoteConflictResolution::keepLocal || !needsDestination(conflict.reason)) {
        QCoro::Task<void> resolving = m_notes.resolveNoteConflict(std::move(conflict), resolution);
        co_await std::move(resolving);
        co_return;
    }
    const WorkbenchNotesState &notes = m_notes.state();
    // A reference into live state, so its value can change across a wait. It is checked and copied
    // into the LibraryDestination before this method first suspends.
    const std::optional<QString> &courseID = notes.courseSpaceID.get();
    if (!courseID || !listsID(m_state.courseSpaces.get(), *courseID)) {
        m_notes.showSyncError(QStringLiteral("Choose a course for this note to keep your version."));
        co_return;
    }
    // Stays empty when no notebook is selected or the selected one is not listed under this
    // course, for instance a leftover from another course. ensureNotebookForRestore then picks
    // one.
    std::optional<QString> notebookID;
    if (const std::optional<QString> &chosen = notes.notebookID.get();
        chosen && listsID(notebooks(*courseID).value_or(std::vector<RemoteNotebook>()), *chosen))
        notebookID = chosen;
    QCoro::Task<std::optional<QString>> keeping
        = restoreNoteIntoDestination(std::move(conflict), LibraryDestination{*courseID, notebookID});
    (void)co_await std::move(keeping);
}

// --- destinations -------------------------------------------------------------------------

std::optional<LibraryRestoreOutcome> LibraryModel::restoreDestinationProblem(const QString &courseSpaceID,
                                                                               const QString &notebookID) const
{
    // Without credentials there is no server view of the library to judge the place by, so the
    // restore goes ahead.
    if (!m_workspace.hasAPICredentials())
        return std::nullopt;
    const RemoteContainerRef place{courseSpaceID, notebookID};
    const std::vector<RemoteTrashedContainer> &trashed = m_state.trashedContainers.get();
    // Checked before the loaded flag, because a place found in the trash is proof enough on its
    // own. The false flag says that the place is trashed, not deleted for good.
    if (listsID(trashed, courseSpaceID) || listsID(trashed, notebookID))
        return LibraryRestoreOutcome::needsDestination(place, false);
    // Before the lists are loaded in full, only the trash can tell.
    if (!m_books.activeLibraryListsLoaded)
        return std::nullopt;
    // A place the server once reported and no longer lists was deleted for good; one it
    // never reported (made offline, say) is no reason to ask.
    const QSet<QString> &known = m_books.knownServerContainerIDs;
    if (!listsID(m_state.courseSpaces.get(), courseSpaceID))
        return known.contains(courseSpaceID) ? std::optional(LibraryRestoreOutcome::needsDestination(place, true))
                                             : std::nullopt;
    // A course with no entry yields an empty list, so its notebook counts as missing; it is still
    // reported only if the server once listed it.
    const std::vector<RemoteNotebook> notebooks = m_state.notebooksByCourse.get().value(courseSpaceID);
    if (!listsID(notebooks, notebookID) && known.contains(notebookID))
        return LibraryRestoreOutcome::needsDestination(place, true);
    return std::nullopt;
}

// A notebook passed in wins and is not checked against the list. Otherwise the most recently
// updated notebook of the course is taken, and the result is empty when the course has none
// listed.
std::optional<QString> LibraryModel::notebookForRestore(const QString &courseSpaceID,
                                                          const std::optional<QString> &notebookID) const
{
    if (notebookID)
        return notebookID;
    const std::vector<RemoteNotebook> known = notebooks(courseSpaceID).value_or(std::vector<RemoteNotebook>());
    // Points into the local vector, so the id is copied out before that vector goes away.
    const RemoteNotebook *latest = latestUpdatedNotebook(known);
    return latest ? std::optional<QString>(latest->id) : std::nullopt;
}

// Yields either a notebook id or a failure text. Callers test the id first and read the text only
// when the id is empty.
QCoro::Task<LibraryModel::RestoreNotebook> LibraryModel::ensureNotebookForRestore(QString courseSpaceID,
                                                                                      std::optional<QString> notebookID)
{
    // The usual way out: a given or already listed notebook needs neither credentials nor a
    // request.
    if (std::optional<QString> chosen = notebookForRestore(courseSpaceID, notebookID))
        co_return RestoreNotebook{std::move(chosen), {}};
    if (m_workspace.isAnonymousWorkspace() || !m_workspace.apiClient().hasCredentials())
        co_return RestoreNotebook{std::nullopt, QStringLiteral("Sign in to create a notebook in that course.")};
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    QCoro::Task<Attempted<RemoteNotebook>> creating
        = attempt(client.createNotebook(Defaults::WorkbenchModel::notebookName(), courseSpaceID));
    const Attempted<RemoteNotebook> answer = co_await std::move(creating);
    // Tested before the guard, as it touches no member state; callers check their own guard before
    // showing the text.
    if (answer.failure)
        co_return RestoreNotebook{std::nullopt, QStringLiteral("Unable to create a notebook in that course: ")
                                                    + failureDescription(answer.failure)};
    const RemoteNotebook &created = *answer.value;
    // The notebook exists on the server even if the guard has ended, so its id is still returned,
    // but the lists are left alone.
    if (!guard.alive())
        co_return RestoreNotebook{created.id, {}};
    // Stamped before the lists change, so a container listing in flight is dropped.
    stampContainerChange();
    std::vector<RemoteNotebook> inCourse = m_state.notebooksByCourse.get().value(courseSpaceID);
    // A refresh during the wait may already have listed the new notebook. Removing that entry
    // before adding the created one keeps the id from appearing twice.
    std::erase_if(inCourse, [&](const RemoteNotebook &n) { return n.id == created.id; });
    inCourse.push_back(created);
    sortNotebooksByName(inCourse);
    m_state.notebooksByCourse.modify([&](QHash<QString, std::vector<RemoteNotebook>> &byCourse) {
        byCourse.insert(courseSpaceID, inCourse);
        return true;
    });
    // m_state.notebooks holds the notebooks of the course selected in the notes state, so it is
    // replaced only if that is still the course the notebook was created in.
    if (m_notes.state().courseSpaceID.get() == courseSpaceID)
        m_state.notebooks.set(inCourse);
    co_return RestoreNotebook{created.id, {}};
}

