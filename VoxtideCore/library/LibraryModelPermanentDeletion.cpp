// Deleting for good what lies in "Recently Deleted": a course or notebook with everything
// trashed with it, a recording, a note. The service is asked first (a note that never
// left this computer is only purged here); what this computer still holds goes after.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"

#include "foundation/Attempt.h"
#include "library/LibraryRefusal.h"
#include "notestore/LocalNoteStore.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>
#include <exception>

// Purges go to the service first, and its answer decides what happens here. For a container, the
// recordings of its trash group are noted before the request; if the service has finished, their
// local copies go at once, and otherwise their ids are kept for later. A single recording loses
// its local copy in both cases. Both methods hold a claim on the item for their whole run, so a
// second purge of it ends at once, and both check the guard after a wait before they touch the
// state.
QCoro::Task<void> LibraryModel::permanentlyDeleteTrashedContainer(RemoteTrashedContainer container,
                                                                    std::optional<WorkbenchErrorSink> errors)
{
    if (!m_state.supportsContainerTrash.get())
        co_return;
    const std::shared_ptr<AccountWorkspace::ItemClaim> claim = m_workspace.claimItem(containerItemKey(container.id));
    if (!claim)
        co_return;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    // Collected before the request, while the trash list still shows what belongs to the
    // container; it may have changed by the time the answer arrives. The trash group links them,
    // so a recording trashed on its own is not included.
    QSet<QString> members;
    for (const Recording &trashed : m_state.trashedRecordings.get())
        if (trashed.trashGroupId && *trashed.trashGroupId == container.trashGroupId)
            members.insert(trashed.id);

    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    QCoro::Task<Attempted<LibraryPurgeOutcome>> purging = attempt(client.purgeContainer(container.kind, container.id));
    auto [outcome, failure] = co_await std::move(purging);
    if (!guard.current())
        co_return;
    if (failure) {
        if (isCancellationError(failure))
            co_return;
        const std::optional<LibraryErrorCode> code = libraryFailureCode(failure);
        // The service doesn't hold it as trashed, so the list here is out of date. It is fetched
        // again and the user gets no message.
        if (code == LibraryErrorCode::notTrashed) {
            QCoro::Task<void> reloading = reloadTrashedContainers();
            co_await std::move(reloading);
        } else if (code == LibraryErrorCode::parentTrashed) {
            sink.report(QStringLiteral("It was deleted with its course. Delete the course permanently instead."));
        } else {
            sink.reportFailure(failure, QStringLiteral("Unable to delete permanently: "));
        }
        co_return;
    }

    // A container trash listing asked for before the purge must not bring it back.
    stampContainerChange();
    if (outcome->kind == LibraryPurgeOutcome::Kind::inProgress) {
        // The members go once a later trash listing no longer shows the container.
        setTrashedContainerState(container.id, TrashGroupState::purging);
        // Adds to the ids kept from an earlier try instead of replacing them: {r1, r2} united with
        // {r2, r3} leaves r1, r2 and r3.
        m_books.purgingContainerMembers[container.id].unite(members);
        co_return;
    }
    m_state.trashedContainers.modify([&](std::vector<RemoteTrashedContainer> &trashed) {
        return std::erase_if(trashed, [&](const RemoteTrashedContainer &c) { return c.id == container.id; }) > 0;
    });
    // The purge is complete and the members are handled right below, so ids kept from an earlier
    // unfinished try are no longer needed.
    m_books.purgingContainerMembers.remove(container.id);
    QCoro::Task<void> purgingHere = purgeLocalRecordings(std::move(members));
    co_await std::move(purgingHere);
    if (!guard.alive())
        co_return;
    QCoro::Task<void> syncing = m_notes.syncNotes();
    co_await std::move(syncing);
    if (!guard.alive())
        co_return;
    // Comes last, so the fresh listing is asked for after the purge and the note sync.
    QCoro::Task<void> reloading = reloadTrashedContainers();
    co_await std::move(reloading);
}

QCoro::Task<void> LibraryModel::permanentlyDeleteRecording(Recording recording,
                                                             std::optional<WorkbenchErrorSink> errors)
{
    if (!m_workspace.hasAPICredentials())
        co_return;
    const QString id = recording.id;
    // The key is the one deleteRecording uses, so deleting and purging the same recording can't
    // run at the same time.
    const std::shared_ptr<AccountWorkspace::ItemClaim> claim = m_workspace.claimItem(recordingItemKey(id));
    if (!claim)
        co_return;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    QCoro::Task<Attempted<LibraryPurgeOutcome>> purging = attempt(client.purgeRecording(id));
    auto [outcome, failure] = co_await std::move(purging);
    if (!guard.current())
        co_return;

    if (failure) {
        if (isCancellationError(failure))
            co_return;
        // Four cases: trashed with its course, where the user is sent to the course; not trashed,
        // where the lists are reloaded; not found, where the row is dropped; and the rest, which
        // are reported.
        const std::optional<LibraryErrorCode> code = libraryFailureCode(failure);
        if (code == LibraryErrorCode::parentTrashed) {
            sink.report(
                QStringLiteral("This recording was deleted with its course. Restore or delete the course instead."));
        } else if (code == LibraryErrorCode::notTrashed) {
            QCoro::Task<void> reloading = reloadTrashedContainers();
            co_await std::move(reloading);
        } else if (isNotFoundError(failure)) {
            // Already gone on the service; this computer's files are left as they are.
            removeFromTrashedRecordings({id});
            m_host.dismissRecording(id, RecordingDismissal::Reason::cloudDeleted);
        } else {
            sink.reportFailure(failure, QStringLiteral("Unable to delete the recording permanently: "));
        }
        co_return;
    }

    // Reached for a finished purge and for one still in progress: the service has accepted it, so
    // the local copy goes in both cases.
    QCoro::Task<void> purgingHere = purgeLocalCopy(id);
    co_await std::move(purgingHere);
    if (!guard.alive())
        co_return;
    removeFromTrashedRecordings({id});
    // The notes are synced only when the service has finished. While the purge is still running,
    // the method ends here.
    if (outcome->kind == LibraryPurgeOutcome::Kind::purged) {
        QCoro::Task<void> syncing = m_notes.syncNotes();
        co_await std::move(syncing);
    }
}

