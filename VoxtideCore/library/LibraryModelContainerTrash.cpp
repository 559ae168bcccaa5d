// Moving a course or notebook, with everything in it, to Recently Deleted.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"

#include "foundation/Attempt.h"
#include "library/LibraryRefusal.h"
#include "library/LibraryTrashTexts.h"
#include "workspace/ErrorClassifiers.h"

QCoro::Task<bool> LibraryModel::trashContainer(LibraryContainerReference target,
                                                 std::optional<WorkbenchErrorSink> errors)
{
    // Without the container library on the server there is nothing to move it to.
    if (!m_state.supportsContainerTrash.get())
        co_return false;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    QCoro::Task<Attempted<RemoteTrashGroupResult>> trashing = attempt(client.trashContainer(target.kind, target.id));
    const Attempted<RemoteTrashGroupResult> answer = co_await std::move(trashing);
    if (!guard.current())
        co_return false;

    const QString kindWord
        = target.kind == LibraryContainerKind::courseSpace ? QStringLiteral("course") : QStringLiteral("notebook");
    if (answer.failure) {
        if (isCancellationError(answer.failure))
            co_return false;
        const LibraryRefusal refusal = LibraryRefusal::of(answer.failure);
        if (refusal.code == LibraryErrorCode::nestedGroupPurgeInProgress) {
            sink.report(QStringLiteral("A notebook in this course is being permanently deleted. Try again shortly."));
            co_return false;
        }
        if (refusal.code == LibraryErrorCode::parentTrashed) {
            sink.report(QStringLiteral("Its course is already in Recently Deleted."));
            QCoro::Task<void> reloading = reloadTrashedContainers();
            co_await std::move(reloading);
            co_return false;
        }
        if (refusal.code == LibraryErrorCode::recordingActive) {
            sink.report(QStringLiteral("A recording in this %1 is still in progress. Stop it before deleting the %1.")
                            .arg(kindWord));
            co_return false;
        }
        // Already gone on the server: what the user wanted holds; the listings catch up.
        if (refusal.status == 404) {
            QCoro::Task<void> reloading = reloadTrashedContainers();
            co_await std::move(reloading);
            co_return true;
        }
        sink.reportFailure(answer.failure, QStringLiteral("Unable to delete the %1: ").arg(kindWord));
        co_return false;
    }

    const RemoteTrashGroupResult &group = *answer.value;
    stampContainerChange();
    m_state.lastTrashedGroup.set(group);
    m_state.postLibraryNotice(trashedGroupNotice(target.kind, group.counts));
    QCoro::Task<void> syncing = m_notes.syncNotes();
    co_await std::move(syncing);
    if (!guard.alive())
        co_return false;
    // The reload lists the containers again and repairs the note context: that is how the
    // trashed container leaves the lists and a trashed current course is replaced.
    QCoro::Task<void> reloading = reloadTrashedContainers();
    co_await std::move(reloading);
    co_return guard.alive();
}
