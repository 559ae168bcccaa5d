// Small pieces of the trash's bookkeeping: container purges the server has finished, the
// state of a listed trashed container, the rows of the cloud's trashed recordings, and the
// local side of recordings purged on the server.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"

#include "foundation/RawEnum.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>

// Keeps local data in step with what has left the cloud trash. A container that drops out of the
// trash listing has its recorded members purged one after another, which removes files, pending
// uploads and list rows. settleTrashedDismissals compares the dismissals with a library listing to
// tell recordings restored elsewhere from those deleted for good. The purge coroutines check a
// guard after each wait, because m_books and m_state are shared with other operations.
QCoro::Task<void> LibraryModel::finishContainerPurges(QSet<QString> listedTrashIDs)
{
    // Taken once: purges started while these run wait for a later listing.
    QStringList finished;
    // The keys are collected before the first wait, since the map may change during one and
    // invalidate its iterators. With A and B purging and only B still listed, finished holds just
    // A.
    for (auto it = m_books.purgingContainerMembers.cbegin(); it != m_books.purgingContainerMembers.cend(); ++it)
        if (!listedTrashIDs.contains(it.key()))
            finished.append(it.key());
    const ResumeGuard guard = m_workspace.guard(this);
    for (const QString &containerID : std::as_const(finished)) {
        // Another operation may have finished this one meanwhile.
        const auto entry = m_books.purgingContainerMembers.constFind(containerID);
        if (entry == m_books.purgingContainerMembers.cend())
            continue;
        // The members are copied out and the entry erased before the wait, so another run in the
        // meantime does not find this container and purge it twice.
        QSet<QString> members = *entry;
        m_books.purgingContainerMembers.erase(entry);
        QCoro::Task<void> purging = purgeLocalRecordings(std::move(members));
        co_await std::move(purging);
        if (!guard.alive())
            co_return;
    }
}

// An unknown id or an unchanged state returns false from the lambda, marking the list as not
// modified.
void LibraryModel::setTrashedContainerState(const QString &id, TrashGroupState state)
{
    m_state.trashedContainers.modify([&](std::vector<RemoteTrashedContainer> &trashed) {
        const auto found
            = std::ranges::find_if(trashed, [&](const RemoteTrashedContainer &entry) { return entry.id == id; });
        if (found == trashed.end() || found->state == state)
            return false;
        found->state = state;
        return true;
    });
}

// Returns nothing for a recording already dismissed as cloudDeleted, so a trash listing that still
// contains it cannot bring its row back.
std::optional<Recording> LibraryModel::trashedRecordingRow(const RemoteRecording &remote,
                                                             const QHash<QString, Recording> &localByID) const
{
    const QHash<QString, RecordingDismissal> &dismissals = m_host.recordingDismissals();
    if (const auto dismissal = dismissals.constFind(remote.id);
        dismissal != dismissals.cend() && dismissal->reason == RecordingDismissal::Reason::cloudDeleted)
        return std::nullopt;
    const auto local = localByID.constFind(remote.id);
    // The local copy is preferred as the base because it may hold details the server does not
    // send. Trash fields and place are then overwritten, as the server decides those.
    Recording row = local != localByID.cend() ? *local : m_host.recordingFromRemote(remote);
    row.trashedAt = remote.trashedAt;
    row.purgeAfter = remote.purgeDeadline();
    row.trashGroupId = remote.trashGroupId;
    row.trashGroupState = remote.trashGroupState;
    row.purgeInProgress = remote.purgeInProgress;
    row.courseSpaceId = remote.courseSpaceId;
    row.notebookId = remote.notebookId;
    return row;
}

// Works through the ids one by one and removes their trash rows together at the end, in one change
// to the list. An empty set returns at once.
QCoro::Task<void> LibraryModel::purgeLocalRecordings(QSet<QString> ids)
{
    if (ids.isEmpty())
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    for (const QString &id : std::as_const(ids)) {
        QCoro::Task<void> purging = purgeLocalCopy(id);
        co_await std::move(purging);
        if (!guard.alive())
            co_return;
        m_books.purgedRecordingCandidates.remove(id);
        QCoro::Task<void> removing = m_host.removeRecordingFromLists(id);
        co_await std::move(removing);
        if (!guard.alive())
            co_return;
    }
    removeFromTrashedRecordings(ids);
}

QCoro::Task<void> LibraryModel::purgeLocalCopy(QString id)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // Playback stops before the files are deleted, so the player is not left reading them.
    m_host.stopPlaybackOf(id);
    try {
        // A failed deletion is logged and the purge goes on, so the upload is still skipped and
        // the dismissal still recorded.
        LocalRecordingStore::deleteRecording(id);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "the files of a purged recording were not deleted: %s", error.what());
    }
    QCoro::Task<void> skipping = m_host.skipPendingUpload(id);
    co_await std::move(skipping);
    if (!guard.alive())
        co_return;
    m_host.dismissRecording(id, RecordingDismissal::Reason::cloudDeleted);
}

// listedIDs are the recordings in a library listing and sequence is that listing's number. Returns
// the ids found to be restored elsewhere, in the order given by sortedDismissalIDs.
QStringList LibraryModel::settleTrashedDismissals(const QSet<QString> &listedIDs, qint64 sequence)
{
    using Reason = RecordingDismissal::Reason;
    // The loop reads this copy while its decisions go into settled, so one recording's result
    // cannot affect how another is judged.
    const QHash<QString, RecordingDismissal> snapshot = m_host.recordingDismissals();
    QHash<QString, RecordingDismissal> settled = snapshot;
    QStringList restored;
    QSet<QString> changed;

    for (const QString &id : sortedDismissalIDs(snapshot)) {
        const RecordingDismissal &dismissal = snapshot[id];
        if (dismissal.reason != Reason::cloudTrashed)
            continue;
        // A trash listing at least as recent as this listing has shown it in the trash.
        if (const auto trashListing = m_books.recordingTrashListingByRecording.constFind(id);
            trashListing != m_books.recordingTrashListingByRecording.constEnd() && *trashListing >= sequence)
            continue;
        const bool listed = listedIDs.contains(id);
        if (dismissal.seenInTrash && listed) {
            // Restored elsewhere: the cloud trash had it, the library has it again.
            settled.remove(id);
            restored.push_back(id);
            changed.insert(id);
            LocalRecordingStore::clearTrashState(id);
        } else if (listed) {
            // Trashed here after this listing was asked for.
            continue;
        } else if (m_books.purgedRecordingCandidates.contains(id)) {
            // Gone from the trash and from the library: deleted for good.
            settled.insert(id, RecordingDismissal{Reason::cloudDeleted, true});
            changed.insert(id);
        }
    }

    // A candidate is kept only while its dismissal is still cloudTrashed. One that was just
    // settled, or whose dismissal has disappeared, is dropped.
    QSet<QString> keptCandidates;
    QSet<QString> droppedCandidates;
    for (const QString &id : std::as_const(m_books.purgedRecordingCandidates)) {
        const auto dismissal = settled.constFind(id);
        if (dismissal != settled.constEnd() && dismissal->reason == Reason::cloudTrashed && !changed.contains(id))
            keptCandidates.insert(id);
        else
            droppedCandidates.insert(id);
    }

    // Restored recordings are added because they need not have been candidates, yet their rows
    // must leave the trash too.
    QSet<QString> leavingTrash = droppedCandidates;
    for (const QString &id : restored)
        leavingTrash.insert(id);
    removeFromTrashedRecordings(leavingTrash);
    m_books.purgedRecordingCandidates = std::move(keptCandidates);
    // The listing numbers belong to the trashing that has just been settled; left in place, they
    // could hold back a decision if the recording is trashed again.
    for (const QString &id : std::as_const(changed))
        m_books.recordingTrashListingByRecording.remove(id);

    m_host.replaceRecordingDismissals(std::move(settled), !changed.isEmpty());
    return restored;
}

void LibraryModel::removeFromTrashedRecordings(const QSet<QString> &ids)
{
    if (ids.isEmpty())
        return;
    m_state.trashedRecordings.modify([&](std::vector<Recording> &trashed) {
        return std::erase_if(trashed, [&](const Recording &r) { return ids.contains(r.id); }) > 0;
    });
}

// Runs without a wait, so no other coroutine on this thread sees a half-reset library. With
// supportsContainerTrash false, restoreTrashedContainer refuses until support is set again.
void LibraryModel::resetLibraryState()
{
    m_state.supportsRecordingTrash.set(false);
    m_state.supportsContainerTrash.set(false);
    m_state.trashedRecordings.set({});
    m_state.trashedContainers.set({});
    m_state.notebooksByCourse.set({});
    m_notes.setNeedsCourseChoice(false);
    m_state.libraryNotice.set(std::nullopt);
    m_state.lastTrashedGroup.set(std::nullopt);
    // Cleared together with the known ids, so restoreDestinationProblem does not call a place
    // deleted on the strength of lists loaded before the reset.
    m_books.activeLibraryListsLoaded = false;
    m_books.knownServerContainerIDs.clear();
    m_books.purgedRecordingCandidates.clear();
    m_books.recordingTrashListingByRecording.clear();
    m_books.purgingContainerMembers.clear();
    m_books.recordingTrashProbe.reset();
    m_books.containerTrashProbe.reset();
    m_books.lastLibraryReloadAt.reset();
}

