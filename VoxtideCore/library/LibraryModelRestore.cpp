// Bringing courses, notebooks and cloud recordings back from Recently Deleted.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"

#include "foundation/Attempt.h"
#include "library/LibraryRefusal.h"
#include "library/TrashedItemActions.h"
#include "model/RemoteGroupRestoreResult.h"
#include "workspace/ErrorClassifiers.h"

#include <algorithm>

namespace {

using ContainerKind = ContainerRestoreOutcome::Kind;
using RestoreKind = LibraryRestoreOutcome::Kind;

// Asks the server to take a container or a recording out of the trash and turns its answer into an
// outcome the caller can act on. Both restores send the request through attempt, so a failure
// comes back as a value, and check their guard before touching library state. A refusal is sorted
// by its code first and by its HTTP status when no code settles it. An accepted container restore
// drops the row, stamps the change and then refreshes notes, trash and recordings in turn; an
// accepted recording restore hands the server's copy to m_host.
void removeTrashedContainer(WorkbenchLibraryState &library, const QString &id)
{
    library.trashedContainers.modify([&](std::vector<RemoteTrashedContainer> &containers) {
        return std::erase_if(containers, [&](const RemoteTrashedContainer &c) { return c.id == id; }) > 0;
    });
}

} // namespace

// The server's answer decides the outcome, and local lists stay as they were until it arrives.
// Once the restore is accepted the result is restored even if the guard ends during a later
// refresh, because the container has already left the trash on the server.
QCoro::Task<ContainerRestoreOutcome> LibraryModel::restoreTrashedContainer(RemoteTrashedContainer container,
                                                                            std::optional<WorkbenchErrorSink> errors)
{
    if (!m_state.supportsContainerTrash.get())
        co_return ContainerRestoreOutcome::of(ContainerKind::failed);
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    QCoro::Task<Attempted<RemoteGroupRestoreResult>> restoring
        = attempt(client.restoreContainer(container.kind, container.id));
    const Attempted<RemoteGroupRestoreResult> answer = co_await std::move(restoring);
    if (!guard.current())
        co_return ContainerRestoreOutcome::of(ContainerKind::failed);

    if (answer.failure) {
        // A cancelled request ends as failed but is not reported to the sink, so calling it off
        // shows no error.
        if (isCancellationError(answer.failure))
            co_return ContainerRestoreOutcome::of(ContainerKind::failed);
        const LibraryRefusal refusal = LibraryRefusal::of(answer.failure);
        // A refusal without a code counts as tombstoned, which has no case of its own here and so
        // reaches default. No code with status 410 therefore gives purged, while no code with
        // status 500 is reported and gives failed.
        switch (refusal.code.value_or(LibraryErrorCode::tombstoned)) {
        case LibraryErrorCode::purgeInProgress:
            // The row stays listed but is marked as purging, unlike the purged cases below, which
            // remove it.
            setTrashedContainerState(container.id, TrashGroupState::purging);
            co_return ContainerRestoreOutcome::of(ContainerKind::purgeInProgress);
        case LibraryErrorCode::parentTrashed:
            co_return ContainerRestoreOutcome::parentTrashed(refusal.parentGroupId());
        case LibraryErrorCode::groupPurged:
            removeTrashedContainer(m_state, container.id);
            co_return ContainerRestoreOutcome::of(ContainerKind::purged);
        case LibraryErrorCode::notTrashed:
            break; // back already: finished as a restore
        default:
            if (refusal.status == 410) {
                removeTrashedContainer(m_state, container.id);
                co_return ContainerRestoreOutcome::of(ContainerKind::purged);
            }
            sink.reportFailure(answer.failure, QStringLiteral("Unable to restore: "));
            co_return ContainerRestoreOutcome::of(ContainerKind::failed);
        }
    }

    // Reached by an accepted restore and by notTrashed alike, since in both cases the container is
    // no longer in the trash.
    removeTrashedContainer(m_state, container.id);
    // Stamped before the first wait: listings in flight now describe the container trashed.
    stampContainerChange();
    m_host.stampLocalRecordingChange(std::nullopt);
    QCoro::Task<void> syncing = m_notes.syncNotes();
    co_await std::move(syncing);
    if (!guard.alive())
        co_return ContainerRestoreOutcome::of(ContainerKind::restored);
    QCoro::Task<void> reloading = reloadTrashedContainers();
    co_await std::move(reloading);
    if (!guard.alive())
        co_return ContainerRestoreOutcome::of(ContainerKind::restored);
    QCoro::Task<void> relisting = m_host.relistRecordings();
    co_await std::move(relisting);
    co_return ContainerRestoreOutcome::of(ContainerKind::restored);
}

// With no destination the server decides where the recording goes. If it cannot, the outcome is
// needsDestination, which carries the place it refused when known, so the caller can ask the user
// and call again with a destination.
QCoro::Task<LibraryRestoreOutcome> LibraryModel::restoreTrashedRecording(Recording recording,
                                                                          std::optional<LibraryDestination> destination,
                                                                          std::optional<WorkbenchErrorSink> errors)
{
    if (m_workspace.isAnonymousWorkspace() || !m_workspace.apiClient().hasCredentials())
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    // Copied up front because two of the branches below move recording away.
    const QString id = recording.id;
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    QCoro::Task<Attempted<std::optional<RemoteRecording>>> restoring
        = attempt(client.restoreRecording(id, destination));
    // Not const, since the restored recording is moved out of it on success.
    Attempted<std::optional<RemoteRecording>> answer = co_await std::move(restoring);
    if (!guard.current())
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);

    if (!answer.failure) {
        // Both ids stay empty when no destination was chosen, which tells applyRestoredRecording
        // that no new place was picked.
        const std::optional<QString> courseID
            = destination ? std::optional<QString>(destination->courseSpaceID) : std::nullopt;
        const std::optional<QString> notebookID = destination ? destination->notebookID : std::nullopt;
        QCoro::Task<void> applying
            = m_host.applyRestoredRecording(std::move(recording), std::move(*answer.value), courseID, notebookID);
        co_await std::move(applying);
        co_return LibraryRestoreOutcome::of(RestoreKind::restored);
    }
    if (isCancellationError(answer.failure))
        co_return LibraryRestoreOutcome::of(RestoreKind::failed);

    const LibraryRefusal refusal = LibraryRefusal::of(answer.failure);
    // Codes are weighed before the status. A 404 that carries containerUnknown asks for a
    // destination, because it is the container that is missing; a 404 without a code falls through
    // to the check after the switch and means the recording itself is gone.
    switch (refusal.code.value_or(LibraryErrorCode::tombstoned)) {
    case LibraryErrorCode::destinationRequired:
        co_return LibraryRestoreOutcome::needsDestination(refusal.current(), false);
    case LibraryErrorCode::parentTrashed:
        // Its course or notebook is itself in Recently Deleted: it can still go elsewhere,
        // so the user is asked where rather than told that the restore failed.
        co_return LibraryRestoreOutcome::needsDestination(
            refusal.current().value_or(RemoteContainerRef{recording.courseSpaceId, recording.notebookId}), false);
    // The flag is true here because the container no longer exists for the server, whereas a
    // container that is merely in the trash passes false.
    case LibraryErrorCode::containerTombstoned:
    case LibraryErrorCode::containerUnknown:
        co_return LibraryRestoreOutcome::needsDestination(refusal.current(), true);
    case LibraryErrorCode::purgeInProgress:
        // The recording may have left the list during the wait; the lambda then returns false to
        // say that nothing changed.
        m_state.trashedRecordings.modify([&](std::vector<Recording> &trashed) {
            const auto found = std::ranges::find_if(trashed, [&](const Recording &r) { return r.id == id; });
            if (found == trashed.end())
                return false;
            found->purgeInProgress = true;
            return true;
        });
        co_return LibraryRestoreOutcome::of(RestoreKind::purgeInProgress);
    case LibraryErrorCode::notTrashed: {
        // Restored already, from elsewhere: put back as it is, then listed.
        QCoro::Task<void> applying
            = m_host.applyRestoredRecording(std::move(recording), std::nullopt, std::nullopt, std::nullopt);
        co_await std::move(applying);
        if (!guard.alive())
            co_return LibraryRestoreOutcome::of(RestoreKind::restored);
        QCoro::Task<void> reloading = reloadTrashedContainers();
        co_await std::move(reloading);
        co_return LibraryRestoreOutcome::of(RestoreKind::restored);
    }
    default:
        break;
    }
    if (refusal.status == 404) {
        // The row goes and a cloudDeleted dismissal is recorded, which makes trashedRecordingRow
        // skip this id if a trash listing still contains it.
        removeFromTrashedRecordings({id});
        m_host.dismissRecording(id, RecordingDismissal::Reason::cloudDeleted);
        co_return LibraryRestoreOutcome::of(RestoreKind::gone);
    }
    sink.reportFailure(answer.failure, QStringLiteral("Unable to restore the recording: "));
    co_return LibraryRestoreOutcome::of(RestoreKind::failed);
}

// Returns a copy, so the caller holds no pointer into a list that a later reload may replace.
std::optional<RemoteTrashedContainer> LibraryModel::trashedContainer(const std::optional<QString> &trashGroupId) const
{
    const RemoteTrashedContainer *found = trashedContainerOfGroup(trashGroupId, m_state.trashedContainers.get());
    return found ? std::optional(*found) : std::nullopt;
}
