// Filing an existing recording or note elsewhere: a cloud recording is moved by the
// service, whose answer the lists and the metadata file follow; a note is moved locally
// first and synced after.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/AccountWorkspace.h"

#include "foundation/Attempt.h"
#include "library/LibraryRefusal.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>
#include <exception>

namespace {

// The placement of the service's answer on a copy of this computer's recording.
void takePlacement(Recording &recording, const RemoteRecording &answer)
{
    recording.courseSpaceId = answer.courseSpaceId;
    recording.notebookId = answer.notebookId;
}

} // namespace

QCoro::Task<void> LibraryModel::moveRecording(Recording recording, std::optional<QString> courseSpaceID,
                                                std::optional<QString> notebookID,
                                                std::optional<WorkbenchErrorSink> errors)
{
    if (m_workspace.isAnonymousWorkspace() || !m_host.isCloudRecording(recording.id))
        co_return;
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    // A notebook only ever goes with its course: "Remove from Course" clears both.
    if (!courseSpaceID)
        notebookID.reset();

    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    const QString id = recording.id;
    QCoro::Task<Attempted<RemoteRecording>> moving
        = attempt(client.moveRecording(id, std::move(courseSpaceID), std::move(notebookID)));
    auto [answer, failure] = co_await std::move(moving);
    // An answer for the account signed in before is dropped.
    if (!guard.current())
        co_return;

    if (failure) {
        if (isCancellationError(failure))
            co_return;
        const std::optional<LibraryErrorCode> code = libraryFailureCode(failure);
        if (code == LibraryErrorCode::purgeInProgress) {
            sink.report(QStringLiteral("This recording is being permanently deleted."));
            co_return;
        }
        if (code != LibraryErrorCode::recordingTrashed) {
            if (code != LibraryErrorCode::containerTrashed && !isNotFoundError(failure)) {
                sink.reportFailure(failure, QStringLiteral("Unable to move the recording: "));
                co_return;
            }
            sink.report(QStringLiteral("That course was deleted. Choose another."));
        }
        QCoro::Task<void> reloading = reloadTrashedContainers();
        co_await std::move(reloading);
        co_return;
    }

    // A listing asked for before the move must not undo it.
    m_host.stampLocalRecordingChange(id);
    m_host.changeShownRecording(id, [&](Recording &shown) { takePlacement(shown, *answer); });
    try {
        if (std::optional<Recording> stored = LocalRecordingStore::load(id)) {
            takePlacement(*stored, *answer);
            LocalRecordingStore::save(*stored);
        }
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "a moved recording's metadata file keeps its old place: %s", error.what());
    }
}

