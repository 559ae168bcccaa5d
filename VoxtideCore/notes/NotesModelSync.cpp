// The model's side of note sync: one run at a time against the sync coordinator, the
// note context checked before local notes may be pushed, and the note and conflict lists
// brought in step with the note store.

#include "notes/NotesModel.h"

#include "notes/NotesHost.h"
#include "workspace/AccountWorkspace.h"

#include "foundation/AsyncSerialGate.h"
#include "foundation/RunOnPool.h"
#include "notes/NoteContext.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteSyncCoordinator.h"
#include "notestore/SyncError.h"
#include "workspace/FailureDescription.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>

namespace {

// The loaded notes of the workspace shown, in the store's order, each with its in-memory
// copy where that copy must stay; `changed` tells whether the list differs from `shown`
// in any note's id, revision, time or container.
struct ReloadedNoteList
{
    std::vector<Note> notes;
    // Starts false and is only ever raised, so one difference anywhere is enough. While it stays
    // false the shown list is not replaced.
    bool changed = false;
};

// Compares the fields that tell stored versions apart, not the title or the document. Two copies
// at the same revision and time in the same container count as equal even if their text differs,
// so a write that changes only text must also move the revision or updatedAt to be noticed by a
// reload.
bool sameStoredVersion(const Note &a, const Note &b)
{
    return a.id == b.id && a.revision == b.revision && a.updatedAt == b.updatedAt
           && a.courseSpaceId == b.courseSpaceId && a.notebookId == b.notebookId;
}

} // namespace

// Builds a fresh test for a single question. Code that filters a whole list takes
// shownWorkspaceOwnerTest once and reuses it.
bool NotesModel::isNoteOfShownWorkspace(const QString &ownerID) const
{
    return shownWorkspaceOwnerTest()(ownerID);
}

// The returned test holds its own copy of the owner id, so it may outlive this call, but it keeps
// answering for the workspace shown when it was made. Signed in, only the account's exact id
// passes; otherwise the anonymous id and the fixed "local-user" both do.
std::function<bool(const QString &ownerID)> NotesModel::shownWorkspaceOwnerTest() const
{
    if (std::optional<QString> account = m_workspace.currentUserID())
        return [account = std::move(*account)](const QString &ownerID) { return ownerID == account; };
    return [anonymous = m_workspace.anonymousOwnerId()](const QString &ownerID) {
        return ownerID == anonymous || ownerID == u"local-user";
    };
}

// The outcome of reconcileNoteContainers picks the path: true runs a full sync, false with a
// course choice pending runs a pull only, and any other false syncs nothing and leaves the
// previous error text standing. Every completed run ends by refreshing the pending count.
QCoro::Task<void> NotesModel::syncNotes()
{
    // A call made during a run returns without asking for another; the flag read at the end of the
    // run is not set here.
    if (m_state.isSyncingNotes.get())
        co_return;
    if (m_workspace.isAnonymousWorkspace() || !m_workspace.hasAPICredentials()) {
        startPendingNoteCount();
        co_return;
    }
    const ResumeGuard guard = m_workspace.guard(this);
    // Set before the first suspension, so a second call arriving while this one waits is turned
    // away by the check at the top.
    m_state.isSyncingNotes.set(true);
    QCoro::Task<bool> reconciling = reconcileNoteContainers();
    const bool fullSync = co_await std::move(reconciling);
    if (!guard.alive())
        co_return;

    if (fullSync) {
        std::optional<NoteSyncResult> result;
        // Carried out of the handler so that the guard is checked before any state is touched.
        // From there on exactly one of result and failure is set.
        std::exception_ptr failure;
        try {
            QCoro::Task<NoteSyncResult> running = m_noteSync->sync();
            result = co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard.alive())
            co_return;
        if (result) {
            m_state.lastNoteSyncResult.set(*result);
            m_state.noteSyncError.set(std::nullopt);
            QCoro::Task<void> reloading = reloadNotes();
            co_await std::move(reloading);
            if (!guard.alive())
                co_return;
        } else {
            // A restriction is recorded on the workspace in addition to the error text, not in
            // place of it.
            if (const std::optional<AccountRestriction> restriction = accountRestriction(failure))
                m_workspace.recordRestriction(*restriction);
            m_state.noteSyncError.set(failureDescription(failure));
        }
        // Runs after a failed sync as well, whereas the note list is reloaded only after a
        // successful one.
        QCoro::Task<void> conflicts = reloadNoteConflicts();
        co_await std::move(conflicts);
        if (!guard.alive())
            co_return;
    } else if (m_state.needsCourseChoice.get()) {
        // The choice may have been raised by the reconcile a moment ago, which is why it is read
        // again here. The prompt stays as the sync error even when the pull succeeds, since local
        // notes remain unpushed.
        m_state.noteSyncError.set(WorkbenchNotesState::chooseCourseToSyncText());
        bool pulled = false;
        try {
            QCoro::Task<NoteSyncResult> pulling = m_noteSync->pullOnly();
            (void)co_await std::move(pulling);
            pulled = true;
        } catch (const std::exception &error) {
            // A failed pull is only logged: the prompt stays in place and neither list is
            // reloaded.
            qCDebug(workbenchLog, "the pull-only note sync did not complete: %s", error.what());
        }
        if (!guard.alive())
            co_return;
        if (pulled) {
            QCoro::Task<void> reloading = reloadNotes();
            co_await std::move(reloading);
            if (!guard.alive())
                co_return;
            QCoro::Task<void> conflicts = reloadNoteConflicts();
            co_await std::move(conflicts);
            if (!guard.alive())
                co_return;
        }
    }
    startPendingNoteCount();
    // Cleared before the follow-up is scheduled, so that run is not turned away as a duplicate.
    // The exchange resets the request as it reads it, so requests gathered during this run lead to
    // one more run, not a chain of them.
    m_state.isSyncingNotes.set(false);
    if (std::exchange(m_noteSyncRequestedDuringRun, false))
        scheduleNoteSync();
}

// Answers whether local notes may be pushed. It is true when the ids already match the names, when
// a deferred notebook has no local notes waiting, or once the server has resolved the names and
// the local notes have been moved to the resolved ids.
QCoro::Task<bool> NotesModel::reconcileNoteContainers()
{
    if (m_workspace.isAnonymousWorkspace() || !m_workspace.hasAPICredentials() || m_state.needsCourseChoice.get())
        co_return false;
    const QString courseName = m_state.courseSpaceName.get().trimmed();
    const QString notebookName = m_state.notebookName.get().trimmed();
    // Ids and names are dropped together, so the early exit for an already resolved context cannot
    // match and the next call that gets that far resolves anew.
    const auto forgetContext = [this] {
        m_state.courseSpaceID.set(std::nullopt);
        m_state.notebookID.set(std::nullopt);
        m_state.resolvedNoteContextNames.reset();
    };
    if (courseName.isEmpty() || notebookName.isEmpty()) {
        forgetContext();
        co_return false;
    }
    const std::optional<QString> &courseID = m_state.courseSpaceID.get();
    const std::optional<QString> &notebookID = m_state.notebookID.get();
    const NoteContextNames names{normalizedContextName(courseName), normalizedContextName(notebookName)};
    // Ids alone are not enough: after the user edits a name they still point at the old container,
    // and the name comparison is what forces a new resolve.
    if (courseID && !courseID->isEmpty() && notebookID && !notebookID->isEmpty()
        && m_state.resolvedNoteContextNames == names)
        co_return true;

    if (m_host.libraryListsLoaded()) {
        const std::vector<RemoteCourseSpace> &courses = m_host.courseSpaces();
        // A remembered course missing from the loaded list stops the push, but the remembered ids
        // are kept. Before the lists are loaded, absence proves nothing, so the check is skipped.
        if (courseID
            && std::none_of(courses.begin(), courses.end(),
                            [&](const RemoteCourseSpace &course) { return course.id == *courseID; }))
            co_return false;
        // With no course left and one in the trash, resolving would create a new course from the
        // name. Raising the choice instead sends the same syncNotes run down its pull-only branch.
        if (courses.empty() && m_host.hasTrashedCourseSpace()) {
            m_state.needsCourseChoice.set(true);
            co_return false;
        }
    }
    // Nothing local waits for the deferred default notebook: it is not created yet.
    if (m_state.isNotebookCreationDeferred && !notebookID && !hasNotesInLocalNoteContext())
        co_return true;

    const ResumeGuard guard = m_workspace.guard(this);
    std::optional<ResolvedNoteContext> resolved;
    {
        // A resolve lists, then creates what it did not find: one at a time, so that a second
        // one lists after the first created.
        AsyncSerialGate::Pass pass = co_await m_noteContextResolveGate.enter();
        if (!guard.alive())
            co_return false;
        try {
            const SessionAPIClient client = m_workspace.apiClient();
            // The context is not checked again after the wait at the gate, so a caller that queued
            // behind another resolves too and finds what the first one created.
            QCoro::Task<ResolvedNoteContext> resolving = client.resolveNoteContext(courseName, notebookName);
            resolved = co_await std::move(resolving);
        } catch (const std::exception &error) {
            qCDebug(workbenchLog, "the note context could not be ensured: %s", error.what());
        }
    }
    if (!guard.alive())
        co_return false;
    if (!resolved) {
        forgetContext();
        co_return false;
    }
    // The notes move before the ids are published. Published first, the ids and names would
    // satisfy the early exit on the next call, and a failed move would never be tried again.
    bool relocated = false;
    try {
        const QString owner = m_workspace.currentUserID().value_or(m_workspace.anonymousOwnerId());
        // Notes written before the context was known sit under container ids derived from the
        // trimmed names; these are swapped for the server's ids, for this owner's notes.
        QCoro::Task<void> relocating
            = m_noteStore.relocateNotes(::localContainerID(courseName), ::localContainerID(notebookName),
                                        resolved->courseSpaceID, resolved->notebookID, owner);
        co_await std::move(relocating);
        relocated = true;
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "notes could not be moved into the note context: %s", error.what());
    }
    if (!guard.alive())
        co_return false;
    if (!relocated) {
        forgetContext();
        co_return false;
    }
    m_state.courseSpaceID.set(resolved->courseSpaceID);
    m_state.notebookID.set(resolved->notebookID);
    // Stores the names the server answered with, not those typed. If their normalized forms differ
    // from the typed ones, the next call resolves again.
    m_state.resolvedNoteContextNames
        = NoteContextNames{normalizedContextName(resolved->courseSpaceName), normalizedContextName(resolved->notebookName)};
    m_state.isNotebookCreationDeferred = false;

    const std::optional<std::vector<RemoteNotebook>> known = m_host.notebooks(resolved->courseSpaceID);
    // A course whose notebooks are not known counts as not listing this one.
    const bool listed = known && std::any_of(known->begin(), known->end(), [&](const RemoteNotebook &notebook) {
                            return notebook.id == resolved->notebookID;
                        });
    if (!listed) {
        // The next library reload is a full one, and no older listing undoes the container.
        m_host.containerCreatedOnServer();
    }
    co_return true;
}

// For callers that do not need the failure text; the failure is already logged and the shown notes
// stay as they were.
QCoro::Task<void> NotesModel::reloadNotes()
{
    QCoro::Task<std::optional<QString>> reloading = reloadNotesOrFailure();
    (void)co_await std::move(reloading);
}

// Merges the stored notes with newer in-memory copies, then settles the selection and the draft.
// Text comes back only when the read failed, with list, selection and draft untouched; an empty
// answer means success or a guard no longer alive. Nothing suspends after the load, so the
// references and positions taken below hold until the list is exchanged.
QCoro::Task<std::optional<QString>> NotesModel::reloadNotesOrFailure()
{
    const ResumeGuard guard = m_workspace.guard(this);
    // A write that returns after this point may be newer than what the load reads.
    const qint64 writesBefore = m_noteWriteSerial;
    std::vector<Note> loaded;
    std::optional<QString> failure;
    try {
        QCoro::Task<std::vector<Note>> loading = m_noteStore.notes();
        loaded = co_await std::move(loading);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "notes could not be read from the store: %s", error.what());
        failure = failureDescription(std::current_exception());
    }
    if (failure)
        co_return failure;
    if (!guard.alive()) {
        releaseOnPool(std::move(loaded));
        co_return std::nullopt;
    }

    // The in-memory copy stays for a note with an unsaved edit, a pending save (a retry
    // included) or a write that returned after the load began.
    const auto keepsInMemoryCopy = [&](const QString &id) {
        return m_noteSaveTasks.contains(id) || m_state.noteDraftDirtyIDs.contains(id)
               || m_noteWrittenAtSerial.value(id, 0) > writesBefore;
    };
    const std::vector<Note> &shown = m_state.notes.get();
    // Filled on the first lookup, so a reload in which no note must keep its in-memory copy never
    // builds it.
    QHash<QString, qsizetype> shownIndex;
    const auto indexOfShown = [&](const QString &id) -> qsizetype {
        if (shownIndex.isEmpty())
            for (qsizetype i = 0; i < qsizetype(shown.size()); ++i)
                shownIndex.insert(shown[std::size_t(i)].id, i);
        return shownIndex.value(id, -1);
    };

    // Most reloads change nothing: compared by id, revision, time and container, in place.
    const std::function<bool(const QString &)> isShownOwner = shownWorkspaceOwnerTest();
    ReloadedNoteList reloaded;
    reloaded.notes = std::move(loaded);
    std::vector<Note> dropped;
    // The next free slot, never ahead of i, so foreign notes are squeezed out in place. For own,
    // foreign, own, the third note moves to slot 1 and kept ends at 2.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < reloaded.notes.size(); ++i) {
        Note &note = reloaded.notes[i];
        if (!isShownOwner(note.ownerId)) {
            dropped.push_back(std::move(note));
            continue;
        }
        // Skipped while nothing has been dropped yet, as the note would be moved onto itself.
        if (kept != i)
            reloaded.notes[kept] = std::move(note);
        Note &placed = reloaded.notes[kept];
        if (keepsInMemoryCopy(placed.id)) {
            // A note with no shown copy falls through and is taken from the store, even when it
            // has a pending save.
            if (const qsizetype at = indexOfShown(placed.id); at >= 0) {
                // The copy comes from the shown list itself, so only its position can differ, not
                // its content.
                if (!reloaded.changed && (kept >= shown.size() || shown[kept].id != placed.id))
                    reloaded.changed = true;
                // The shown note is copied, not moved, because the shown list stays in use if
                // nothing turns out to have changed.
                dropped.push_back(std::exchange(placed, shown[std::size_t(at)]));
                ++kept;
                continue;
            }
        }
        if (!reloaded.changed && (kept >= shown.size() || !sameStoredVersion(shown[kept], placed)))
            reloaded.changed = true;
        ++kept;
    }
    reloaded.notes.resize(kept);
    // Catches notes gone from the end: with A, B, C shown and A, B loaded, each compared pair
    // matches and only the sizes, 2 against 3, differ.
    if (kept != shown.size())
        reloaded.changed = true;

    // An unchanged list is not set again, and the copy just loaded is the one given up.
    if (reloaded.changed)
        releaseOnPool(m_state.notes.exchange(std::move(reloaded.notes)));
    else
        releaseOnPool(std::move(reloaded.notes));
    if (!dropped.empty())
        releaseOnPool(std::move(dropped));

    // The selection as it stands now, not as it stood when the read began: a note opened
    // while the store was read stays open.
    const std::optional<QString> previousSelection = m_state.selectedNoteID.get();
    const std::vector<Note> &notes = m_state.notes.get();
    const auto selected = previousSelection
                              ? std::find_if(notes.begin(), notes.end(),
                                             [&](const Note &note) { return note.id == *previousSelection; })
                              : notes.end();
    if (selected != notes.end()) {
        m_state.selectedNoteID.set(selected->id);
        // The editor's copy of a note with unsaved edits is newer than any stored one.
        if (!m_state.noteDraftDirtyIDs.contains(selected->id) && !m_noteSaveTasks.contains(selected->id))
            m_state.noteDraft.set(selected->document);
        co_return std::nullopt;
    }
    // An empty list leaves no selection, and the editor gets a blank document instead of the last
    // note's text.
    if (notes.empty()) {
        m_state.selectedNoteID.set(std::nullopt);
        m_state.noteDraft.set(RichTextDocument::withBlocks(RichTextDocument::emptyBlocks()));
        co_return std::nullopt;
    }
    // Reached when nothing was selected or the selected note is no longer listed; the first note
    // in the store's order takes its place.
    const Note &first = notes.front();
    m_state.selectedNoteID.set(first.id);
    m_state.noteDraft.set(first.document);
    m_state.noteDraftDirtyIDs.remove(first.id);
    co_return std::nullopt;
}

// A failed read is logged and publishes an empty conflict list, unlike the note reload, which
// keeps what is shown.
QCoro::Task<void> NotesModel::reloadNoteConflicts()
{
    const ResumeGuard guard = m_workspace.guard(this);
    std::vector<NoteConflictSnapshot> conflicts;
    try {
        QCoro::Task<std::vector<NoteConflictSnapshot>> loading = m_noteStore.conflicts(std::nullopt);
        conflicts = co_await std::move(loading);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "note conflicts could not be read from the store: %s", error.what());
    }
    if (!guard.alive())
        co_return;
    // A conflict belongs to the workspace that owns its local copy. The test is built once and
    // used for the whole list.
    std::erase_if(conflicts, [isShownOwner = shownWorkspaceOwnerTest()](const NoteConflictSnapshot &conflict) {
        return !isShownOwner(conflict.local.ownerId);
    });
    m_state.noteConflicts.set(std::move(conflicts));
}

// The count is published only after the guard is checked; a failed count is logged and shows as 0.
QCoro::Task<void> NotesModel::refreshPendingNoteMutationCount()
{
    const ResumeGuard guard = m_workspace.guard(this);
    qint64 count = 0;
    try {
        QCoro::Task<qint64> counting = m_noteSync->pendingMutationCountForScope();
        count = co_await std::move(counting);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "queued note changes could not be counted: %s", error.what());
    }
    if (!guard.alive())
        co_return;
    m_state.pendingNoteMutationCount.set(count);
}
