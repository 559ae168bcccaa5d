// Small pieces of the trash's bookkeeping: container purges the server has finished, the
// state of a listed trashed container, the rows of the cloud's trashed recordings, and the
// local side of recordings purged on the server.

#include "workbench/WorkbenchModel.h"

#include "foundation/RawEnum.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>

// A container being purged that the server no longer lists has been erased there, so its
// recordings are purged here too. With A and B being purged and just B listed, A is finished and B
// waits.
QCoro::Task<void> WorkbenchModel::finishContainerPurges(QSet<QString> listedTrashIDs)
{
    // Taken once: purges started while these run wait for a later listing.
    QStringList finished;
    for (auto it = m_library.purgingContainerMembers.cbegin(); it != m_library.purgingContainerMembers.cend(); ++it)
        if (!listedTrashIDs.contains(it.key()))
            finished.append(it.key());
    const ResumeGuard guard = m_workspace->guard(this);
    for (const QString &containerID : std::as_const(finished)) {
        // Another operation may have finished this one meanwhile.
        const auto entry = m_library.purgingContainerMembers.constFind(containerID);
        if (entry == m_library.purgingContainerMembers.cend())
            continue;
        // The members are copied out and the entry erased before the first suspension. An
        // overlapping run then finds no entry and does not purge the same recordings twice, and no
        // iterator is used after the map may have changed.
        QSet<QString> members = *entry;
        m_library.purgingContainerMembers.erase(entry);
        QCoro::Task<void> purging = purgeLocalRecordings(std::move(members));
        co_await std::move(purging);
        if (!guard.alive())
            co_return;
    }
}

void WorkbenchModel::setTrashedContainerState(const QString &id, TrashGroupState state)
{
    m_library.trashedContainers.modify([&](std::vector<RemoteTrashedContainer> &trashed) {
        const auto found
            = std::ranges::find_if(trashed, [&](const RemoteTrashedContainer &entry) { return entry.id == id; });
        // An unlisted container or an equal state returns false, so that no change is made.
        if (found == trashed.end() || found->state == state)
            return false;
        found->state = state;
        return true;
    });
}

// Builds a trash row from the local copy when there is one, else from the service's answer. Gives
// none for a recording already dismissed as deleted from the cloud, so a listing that still names
// it does not bring it back.
std::optional<Recording> WorkbenchModel::trashedRecordingRow(const RemoteRecording &remote,
                                                             const QHash<QString, Recording> &localByID) const
{
    const QHash<QString, RecordingDismissal> &dismissals = m_recordings.recordingDismissals.get();
    if (const auto dismissal = dismissals.constFind(remote.id);
        dismissal != dismissals.cend() && dismissal->reason == RecordingDismissal::Reason::cloudDeleted)
        return std::nullopt;
    const auto local = localByID.constFind(remote.id);
    Recording row = local != localByID.cend() ? *local : recordingFromRemote(remote);
    // The service decides about trash state and placement, so these fields replace what the local
    // copy held, even where the answer has none.
    row.trashedAt = remote.trashedAt;
    row.purgeAfter = remote.purgeDeadline();
    row.trashGroupId = remote.trashGroupId;
    row.trashGroupState = remote.trashGroupState;
    row.purgeInProgress = remote.purgeInProgress;
    row.courseSpaceId = remote.courseSpaceId;
    row.notebookId = remote.notebookId;
    return row;
}

// Purges one recording after another: local copy first, then the lists. Each step can suspend, so
// the guard is asked after each one.
QCoro::Task<void> WorkbenchModel::purgeLocalRecordings(QSet<QString> ids)
{
    if (ids.isEmpty())
        co_return;
    const ResumeGuard guard = m_workspace->guard(this);
    for (const QString &id : std::as_const(ids)) {
        QCoro::Task<void> purging = purgeLocalCopy(id);
        co_await std::move(purging);
        if (!guard.alive())
            co_return;
        m_library.purgedRecordingCandidates.remove(id);
        QCoro::Task<void> removing = removeRecordingFromLists(id);
        co_await std::move(removing);
        if (!guard.alive())
            co_return;
    }
    // The trash rows go together at the end; when the guard stops the loop early, they are left
    // alone.
    removeFromTrashedRecordings(ids);
}

QCoro::Task<void> WorkbenchModel::purgeLocalCopy(QString id)
{
    const ResumeGuard guard = m_workspace->guard(this);
    // Playback is stopped before the file it plays from is deleted.
    if (m_playback->recordingID() == id)
        m_playback->stop();
    try {
        // A failed deletion is logged and the rest goes on, so the recording is still dismissed.
        LocalRecordingStore::deleteRecording(id);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "the files of a purged recording were not deleted: %s", error.what());
    }
    QCoro::Task<void> skipping = skipPendingUpload(id);
    co_await std::move(skipping);
    if (!guard.alive())
        co_return;
    // This reason makes trashedRecordingRow skip the recording in later listings.
    dismissRecording(id, RecordingDismissal::Reason::cloudDeleted);
}
