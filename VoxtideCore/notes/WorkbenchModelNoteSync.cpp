// The model's side of note sync: one run at a time against the sync coordinator, the
// note context checked before local notes may be pushed, and the note and conflict lists
// brought in step with the note store.

#include "workbench/WorkbenchModel.h"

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
    bool changed = false;
};

// The documents are not compared: two copies that agree in these five fields count as equal, and a
// reload then leaves the shown one in place.
bool sameStoredVersion(const Note &a, const Note &b)
{
    return a.id == b.id && a.revision == b.revision && a.updatedAt == b.updatedAt
           && a.courseSpaceId == b.courseSpaceId && a.notebookId == b.notebookId;
}

} // namespace

// With an account signed in, its id alone decides, so a note of "local-user" is hidden there.
// Without one, both the anonymous owner's id and "local-user" are accepted.
bool WorkbenchModel::isNoteOfShownWorkspace(const QString &ownerID) const
{
    if (const std::optional<QString> account = m_workspace->currentUserID())
        return ownerID == *account;
    return ownerID == m_workspace->anonymousOwnerId() || ownerID == u"local-user";
}

// Reconciling decides the run: true leads to a full sync, false with needsCourseChoice set to a
// pull without a push, and false otherwise to neither, with noteSyncError left as it was.
QCoro::Task<void> WorkbenchModel::syncNotes()
{
    // A call during a run returns without noting anything; a follow-up run comes from
    // noteSyncRequestedDuringRun, which is read at the end.
    if (m_notes.isSyncingNotes.get())
        co_return;
    if (m_workspace->isAnonymousWorkspace() || !m_workspace->hasAPICredentials()) {
        startPendingNoteCount();
        co_return;
    }
    // Taken before the first suspension and asked again after each one: once it is no longer
    // alive, the rest of the run must not touch the model's state.
    const ResumeGuard guard = m_workspace->guard(this);
    // Set before anything is awaited, so a second call on the main thread cannot slip past the
    // check above.
    m_notes.isSyncingNotes.set(true);
    QCoro::Task<bool> reconciling = reconcileNoteContainers();
    const bool fullSync = co_await std::move(reconciling);
    if (!guard.alive())
        co_return;

    if (fullSync) {
        std::optional<NoteSyncResult> result;
        // The failure is kept and handled after the try block: a handler cannot contain co_await,
        // and the guard has to be asked before the failure is written to the state.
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
            m_notes.lastNoteSyncResult.set(*result);
            m_notes.noteSyncError.set(std::nullopt);
            QCoro::Task<void> reloading = reloadNotes();
            co_await std::move(reloading);
            if (!guard.alive())
                co_return;
        } else {
            // A restriction is recorded with the workspace in addition to the error text, which is
            // set for every failure of the full sync.
            if (const std::optional<AccountRestriction> restriction = accountRestriction(failure))
                m_workspace->recordRestriction(*restriction);
            m_notes.noteSyncError.set(failureDescription(failure));
        }
        // Read after success and failure alike, so that a conflict stored before the run failed is
        // shown too.
        QCoro::Task<void> conflicts = reloadNoteConflicts();
        co_await std::move(conflicts);
        if (!guard.alive())
            co_return;
    } else if (m_notes.needsCourseChoice.get()) {
        // The text stays even when the pull succeeds. The observer in WorkbenchNotesState takes it
        // away once needsCourseChoice turns false.
        m_notes.noteSyncError.set(WorkbenchNotesState::chooseCourseToSyncText());
        bool pulled = false;
        try {
            // A failed pull is only logged: the lists stay as they are and noteSyncError goes on
            // asking for a course.
            QCoro::Task<NoteSyncResult> pulling = m_noteSync->pullOnly();
            (void)co_await std::move(pulling);
            pulled = true;
        } catch (const std::exception &error) {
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
    // This must fall before the follow-up is scheduled, since a run that starts while it is true
    // returns at once.
    m_notes.isSyncingNotes.set(false);
    // Reading the request also clears it, so several requests during one run lead to one
    // follow-up.
    if (std::exchange(m_notes.noteSyncRequestedDuringRun, false))
        scheduleNoteSync();
}

// Returns whether local notes may be pushed. It answers from the remembered context where it can;
// otherwise it resolves the names on the server, moves the local notes to the resolved ids, and
// only then publishes those ids.
QCoro::Task<bool> WorkbenchModel::reconcileNoteContainers()
{
    if (m_workspace->isAnonymousWorkspace() || !m_workspace->hasAPICredentials() || m_notes.needsCourseChoice.get())
        co_return false;
    // A name of spaces alone trims to an empty one and is treated below as no name.
    const QString courseName = m_notes.courseSpaceName.get().trimmed();
    const QString notebookName = m_notes.notebookName.get().trimmed();
    const auto forgetContext = [this] {
        m_notes.courseSpaceID.set(std::nullopt);
        m_notes.notebookID.set(std::nullopt);
        m_notes.resolvedNoteContextNames.reset();
    };
    if (courseName.isEmpty() || notebookName.isEmpty()) {
        forgetContext();
        co_return false;
    }
    // These refer to the published values, not to copies, so they are read only before the first
    // suspension; later they would show whatever had been set meanwhile.
    const std::optional<QString> &courseID = m_notes.courseSpaceID.get();
    const std::optional<QString> &notebookID = m_notes.notebookID.get();
    const NoteContextNames names{normalizedContextName(courseName), normalizedContextName(notebookName)};
    // The ids alone are not enough: after a rename they still belong to the old names, so the
    // names they were resolved for must match as well.
    if (courseID && !courseID->isEmpty() && notebookID && !notebookID->isEmpty()
        && m_notes.resolvedNoteContextNames == names)
        co_return true;

    // Until the lists are loaded, an empty course list says nothing about which courses exist, so
    // neither check below may use it.
    if (m_library.activeLibraryListsLoaded) {
        const std::vector<RemoteCourseSpace> &courses = m_library.courseSpaces.get();
        // The chosen course is not among the loaded ones. The ids are kept and needsCourseChoice
        // stays false, so syncNotes() neither pushes nor pulls in this run.
        if (courseID
            && std::none_of(courses.begin(), courses.end(),
                            [&](const RemoteCourseSpace &course) { return course.id == *courseID; }))
            co_return false;
        const std::vector<RemoteTrashedContainer> &trashed = m_library.trashedContainers.get();
        // No course is left but at least one is in the trash. Going on would let the resolve
        // create a new course, so the choice is asked for instead.
        if (courses.empty() && std::any_of(trashed.begin(), trashed.end(), [](const RemoteTrashedContainer &entry) {
                return entry.kind == LibraryContainerKind::courseSpace;
            })) {
            // syncNotes() reads this right after the return and takes the pull-only way in the
            // same run.
            m_notes.needsCourseChoice.set(true);
            co_return false;
        }
    }
    // Nothing local waits for the deferred default notebook: it is not created yet.
    if (m_notes.isNotebookCreationDeferred && !notebookID && !hasNotesInLocalNoteContext())
        co_return true;

    const ResumeGuard guard = m_workspace->guard(this);
    // Declared outside the block so that the pass ends with the resolve and the result outlives
    // it; moving the notes happens outside the gate.
    std::optional<ResolvedNoteContext> resolved;
    {
        // A resolve lists, then creates what it did not find: one at a time, so that a second
        // one lists after the first created.
        AsyncSerialGate::Pass pass = co_await m_noteContextResolveGate.enter();
        // The wait for the gate is a suspension too, so the guard is asked before the workspace is
        // used for a client.
        if (!guard.alive())
            co_return false;
        try {
            // A local of the coroutine, so the client lives until the call awaited on it has
            // finished.
            const SessionAPIClient client = m_workspace->apiClient();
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
    bool relocated = false;
    try {
        const QString owner = m_workspace->currentUserID().value_or(m_workspace->anonymousOwnerId());
        // Notes made before the server ids were known stand under ids derived from the two names.
        // They move before the new ids are published.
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
    // If the ids were kept after a failed move, the next run would take the early return above and
    // the notes would stay behind. Forgetting the context makes it resolve and move again.
    if (!relocated) {
        forgetContext();
        co_return false;
    }
    m_notes.courseSpaceID.set(resolved->courseSpaceID);
    m_notes.notebookID.set(resolved->notebookID);
    // The names the server answered with are stored, not those asked for, so the early return
    // holds only while both normalize alike.
    m_notes.resolvedNoteContextNames
        = NoteContextNames{normalizedContextName(resolved->courseSpaceName), normalizedContextName(resolved->notebookName)};
    m_notes.isNotebookCreationDeferred = false;

    // An unknown notebook list counts as one that lacks the notebook.
    const std::optional<std::vector<RemoteNotebook>> known = notebooks(resolved->courseSpaceID);
    const bool listed = known && std::any_of(known->begin(), known->end(), [&](const RemoteNotebook &notebook) {
                            return notebook.id == resolved->notebookID;
                        });
    // With listingSequence at 7, both it and lastContainerMutation become 8, which makes a listing
    // that took 7 older than this container.
    if (!listed) {
        // The next library reload is a full one, and no older listing undoes the container.
        m_library.lastContainerMutation = ++m_library.listingSequence;
        m_library.lastLibraryReloadAt.reset();
    }
    co_return true;
}

// Filters and compares the loaded list in place, publishes it only if something changed, then
// settles the selection and draft. Nothing is awaited after the load, so these steps see one
// unchanging state.
QCoro::Task<void> WorkbenchModel::reloadNotes()
{
    const ResumeGuard guard = m_workspace->guard(this);
    // A write that returns after this point may be newer than what the load reads.
    const qint64 writesBefore = m_notes.noteWriteSerial;
    std::vector<Note> loaded;
    try {
        QCoro::Task<std::vector<Note>> loading = m_noteStore.notes();
        loaded = co_await std::move(loading);
    } catch (const std::exception &error) {
        // After a failed read the shown list, the selection and the draft all stay as they were.
        qCWarning(workbenchLog, "notes could not be read from the store: %s", error.what());
        co_return;
    }
    if (!guard.alive()) {
        // A long list takes time to free, so it is handed to the pool instead of being destroyed
        // on this thread.
        releaseOnPool(std::move(loaded));
        co_return;
    }

    // The in-memory copy stays for a note with an unsaved edit, a pending save (a retry
    // included) or a write that returned after the load began.
    const auto keepsInMemoryCopy = [&](const QString &id) {
        // With the serial at 5 when the load began, a note written at 6 keeps its copy and one
        // written at 5 takes the stored version. A note without an entry counts as 0.
        return m_notes.noteSaveTasks.contains(id) || m_notes.noteDraftDirtyIDs.contains(id)
               || m_notes.noteWrittenAtSerial.value(id, 0) > writesBefore;
    };
    // Refers to the published list itself, so it must not be read after the exchange below, when
    // it would mean the new list.
    const std::vector<Note> &shown = m_notes.notes.get();
    QHash<QString, qsizetype> shownIndex;
    const auto indexOfShown = [&](const QString &id) -> qsizetype {
        // Filled on the first lookup, so a reload in which no note keeps its copy does not pay for
        // the index.
        if (shownIndex.isEmpty())
            for (qsizetype i = 0; i < qsizetype(shown.size()); ++i)
                shownIndex.insert(shown[std::size_t(i)].id, i);
        return shownIndex.value(id, -1);
    };

    // Most reloads change nothing: compared by id, revision, time and container, in place.
    ReloadedNoteList reloaded;
    reloaded.notes = std::move(loaded);
    std::vector<Note> dropped;
    std::size_t kept = 0;
    // `i` reads and `kept` writes. Of A, B and C with B from another owner, B goes to `dropped`, C
    // moves from slot 2 to slot 1, and `kept` ends at 2.
    for (std::size_t i = 0; i < reloaded.notes.size(); ++i) {
        Note &note = reloaded.notes[i];
        if (!isNoteOfShownWorkspace(note.ownerId)) {
            dropped.push_back(std::move(note));
            continue;
        }
        // Moving a note onto itself could leave it empty.
        if (kept != i)
            reloaded.notes[kept] = std::move(note);
        Note &placed = reloaded.notes[kept];
        if (keepsInMemoryCopy(placed.id)) {
            // A note that is not in the shown list has no copy there to keep and goes on with its
            // stored version.
            if (const qsizetype at = indexOfShown(placed.id); at >= 0) {
                // The copy kept is the shown one, so only its place can differ, not its version.
                if (!reloaded.changed && (kept >= shown.size() || shown[kept].id != placed.id))
                    reloaded.changed = true;
                dropped.push_back(std::exchange(placed, shown[std::size_t(at)]));
                ++kept;
                continue;
            }
        }
        // Compared slot by slot, so a new order counts as a change: A, B shown against B, A loaded
        // differs at slot 0.
        if (!reloaded.changed && (kept >= shown.size() || !sameStoredVersion(shown[kept], placed)))
            reloaded.changed = true;
        ++kept;
    }
    reloaded.notes.resize(kept);
    // Notes missing at the end pass the loop unnoticed: with A, B, C shown and A, B loaded, both
    // slots match and only 2 against 3 reveals the change.
    if (kept != shown.size())
        reloaded.changed = true;

    // An unchanged list is not written, which spares the observers of `notes`, among them the one
    // in WorkbenchNotesState that compares whole lists.
    if (reloaded.changed)
        releaseOnPool(m_notes.notes.exchange(std::move(reloaded.notes)));
    else
        releaseOnPool(std::move(reloaded.notes));
    if (!dropped.empty())
        releaseOnPool(std::move(dropped));

    // The selection as it stands now, not as it stood when the read began: a note opened
    // while the store was read stays open.
    const std::optional<QString> previousSelection = m_notes.selectedNoteID.get();
    const std::vector<Note> &notes = m_notes.notes.get();
    const auto selected = previousSelection
                              ? std::find_if(notes.begin(), notes.end(),
                                             [&](const Note &note) { return note.id == *previousSelection; })
                              : notes.end();
    if (selected != notes.end()) {
        m_notes.selectedNoteID.set(selected->id);
        // The editor's copy of a note with unsaved edits is newer than any stored one.
        if (!m_notes.noteDraftDirtyIDs.contains(selected->id) && !m_notes.noteSaveTasks.contains(selected->id))
            m_notes.noteDraft.set(selected->document);
        co_return;
    }
    if (notes.empty()) {
        m_notes.selectedNoteID.set(std::nullopt);
        m_notes.noteDraft.set(RichTextDocument::withBlocks(RichTextDocument::emptyBlocks()));
        co_return;
    }
    const Note &first = notes.front();
    // The selection moves before the draft: a new draft is applied to the selected note, so the
    // other order could put this document into the note selected before.
    m_notes.selectedNoteID.set(first.id);
    m_notes.noteDraft.set(first.document);
    m_notes.noteDraftDirtyIDs.remove(first.id);
}

// Unlike reloadNotes(), this goes on after a failed read and then publishes an empty list.
QCoro::Task<void> WorkbenchModel::reloadNoteConflicts()
{
    const ResumeGuard guard = m_workspace->guard(this);
    std::vector<NoteConflictSnapshot> conflicts;
    try {
        QCoro::Task<std::vector<NoteConflictSnapshot>> loading = m_noteStore.conflicts(std::nullopt);
        conflicts = co_await std::move(loading);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "note conflicts could not be read from the store: %s", error.what());
    }
    if (!guard.alive())
        co_return;
    // The store is asked without an owner and the result filtered here, as the anonymous workspace
    // accepts two owner ids. The local side of a conflict decides whose it is.
    std::erase_if(conflicts,
                  [this](const NoteConflictSnapshot &conflict) { return !isNoteOfShownWorkspace(conflict.local.ownerId); });
    m_notes.noteConflicts.set(std::move(conflicts));
}

// A failed count is published as 0.
QCoro::Task<void> WorkbenchModel::refreshPendingNoteMutationCount()
{
    const ResumeGuard guard = m_workspace->guard(this);
    qint64 count = 0;
    try {
        QCoro::Task<qint64> counting = m_noteSync->pendingMutationCountForScope();
        count = co_await std::move(counting);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "queued note changes could not be counted: %s", error.what());
    }
    if (!guard.alive())
        co_return;
    m_notes.pendingNoteMutationCount.set(count);
}
