// Deleting a recording: in the cloud, where the service moves it to "Recently Deleted" or
// deletes it everywhere, or from this computer only. Also the claim that lets each
// deletion, move and purge of an item run once at a time.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/AccountWorkspace.h"

#include "foundation/Attempt.h"
#include "library/LibraryRefusal.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>
#include <exception>
#include <limits>

// Tells whether a recording's audio still waits in the upload queue, which decides if a deletion
// from this computer may go ahead. deleteRecording is the way in: it refuses an active recording,
// claims the item, stops playback and then takes one of two paths. The local path removes the file
// only once the queue no longer holds its audio. The cloud path asks the service first and then
// either keeps a trashed row or clears away what is left here. Both check the guard after a wait
// before going on.
QCoro::Task<bool> LibraryModel::hasQueuedAudioUpload(QString recordingID)
{
    const std::optional<QString> owner = m_workspace.currentUserID();
    if (!owner)
        co_return false;
    // The largest int serves as the limit so that the whole queue is read; a shorter page could
    // miss this recording's row. Signed out there is no owner to look up, and the answer is false.
    QCoro::Task<std::vector<PendingAudioUpload>> reading
        = m_noteStore.audioUploads(*owner, std::numeric_limits<int>::max());
    const std::vector<PendingAudioUpload> queued = co_await std::move(reading);
    co_return std::ranges::any_of(queued, [&](const PendingAudioUpload &row) { return row.recordingId == recordingID; });
}

QCoro::Task<void> LibraryModel::deleteRecording(Recording recording, bool cloud,
                                                  std::optional<WorkbenchErrorSink> errors)
{
    const WorkbenchErrorSink sink = errors.value_or(m_workspace.bannerSink());
    if (m_host.isActiveRecording(recording.id)) {
        sink.report(QStringLiteral("Stop the active recording before deleting it"));
        co_return;
    }
    // Held in this frame until the awaited deletion below has ended, so it covers the whole path.
    // A second call for the same recording gets no claim and returns without a message.
    const std::shared_ptr<AccountWorkspace::ItemClaim> claim = m_workspace.claimItem(recordingItemKey(recording.id));
    if (!claim)
        co_return;
    // Playback ends before either path can remove the file being played.
    m_host.stopPlaybackOf(recording.id);
    QCoro::Task<void> deleting = cloud ? deleteCloudRecording(std::move(recording), sink)
                                       : deleteRecordingFromThisDevice(std::move(recording), sink);
    co_await std::move(deleting);
}

QCoro::Task<void> LibraryModel::deleteRecordingFromThisDevice(Recording recording, WorkbenchErrorSink sink)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const QString id = recording.id;
    // The dialog promises that the cloud keeps a copy. While the audio still waits in the
    // upload queue the cloud has none, and this computer's file is the only audio there
    // is: it goes up first, and stays here when it cannot.
    if (m_host.isCloudRecording(id)) {
        bool queued = false;
        try {
            QCoro::Task<bool> asking = hasQueuedAudioUpload(id);
            queued = co_await std::move(asking);
        } catch (const std::exception &error) {
            qCWarning(workbenchLog, "the upload queue could not be read before a deletion: %s", error.what());
            // A queue that can't be read counts as holding the audio: a needless upload or refusal
            // costs less than losing the only copy.
            queued = true;
        }
        if (!guard.alive())
            co_return;
        if (queued) {
            // Asked for by the user: no wait an earlier failure left holds it back.
            QCoro::Task<void> uploading = m_host.uploadRecordingAudioNow(id);
            co_await std::move(uploading);
            if (!guard.alive())
                co_return;
            // The upload call hands back no result, so the queue is asked again. If the row is
            // still there, or the queue can't be read, the file stays.
            try {
                QCoro::Task<bool> asking = hasQueuedAudioUpload(id);
                queued = co_await std::move(asking);
            } catch (const std::exception &) {
                queued = true;
            }
            if (!guard.alive())
                co_return;
        }
        if (queued) {
            sink.report(QStringLiteral("Its audio hasn't uploaded yet, so deleting it from this device would lose "
                                       "that audio. Try again once the upload has finished."));
            co_return;
        }
    }

    // The file goes first. If that fails, the method stops with the lists and the upload queue
    // untouched, so the recording stays visible and can be deleted again.
    try {
        LocalRecordingStore::deleteRecording(id);
    } catch (...) {
        sink.reportFailure(std::current_exception(), QStringLiteral("Unable to delete recording: "));
        co_return;
    }
    m_host.dismissRecording(id, RecordingDismissal::Reason::deviceOnly);
    QCoro::Task<void> removing = m_host.removeRecordingFromLists(id);
    co_await std::move(removing);
    if (!guard.alive())
        co_return;
    QCoro::Task<void> skipping = m_host.skipPendingUpload(id);
    co_await std::move(skipping);
}

// Nothing here changes until the service has answered; on a failure the recording stays listed and
// its local file is untouched. A trashed outcome returns early, and the others share the clean-up
// at the end.
QCoro::Task<void> LibraryModel::deleteCloudRecording(Recording recording, WorkbenchErrorSink sink)
{
    using Kind = RecordingDeleteOutcome::Kind;
    const ResumeGuard guard = m_workspace.guard(this);
    const QString id = recording.id;
    const SessionAPIClient client = m_workspace.apiClient();
    QCoro::Task<Attempted<RecordingDeleteOutcome>> asking = attempt(client.deleteRecording(id));
    auto [outcome, failure] = co_await std::move(asking);
    if (!guard.current())
        co_return;
    if (failure) {
        if (libraryFailureCode(failure) == LibraryErrorCode::recordingActive)
            sink.report(QStringLiteral("This recording is still in progress. Stop it before deleting it."));
        else
            sink.reportFailure(failure, QStringLiteral("Unable to delete the cloud recording: "));
        co_return;
    }

    if (outcome->kind == Kind::trashed) {
        m_host.dismissRecording(id, RecordingDismissal::Reason::cloudTrashed);
        std::optional<Recording> stored;
        try {
            stored = LocalRecordingStore::load(id);
        } catch (const std::exception &error) {
            qCWarning(workbenchLog, "a trashed recording's metadata file could not be read: %s", error.what());
        }
        // The stored file is preferred as the base for the trashed row. The caller's copy stands
        // in when there is no file or it can't be read.
        Recording trashed = stored.value_or(recording);
        const std::optional<RemoteRecordingDeleteResult> &result = outcome->result;
        // The service's date wins; without one, this computer's clock gives the time. The purge
        // date is not worked out here and stays empty if the service sends none.
        trashed.trashedAt = result && result->trashedAt ? *result->trashedAt : m_clock.now();
        trashed.purgeAfter = result ? result->purgeAfter : std::nullopt;
        // Saved only if a file was loaded, so a recording without one here doesn't gain one by
        // being trashed. A failed save is logged and the row is still shown.
        if (stored) {
            try {
                LocalRecordingStore::save(trashed);
            } catch (const std::exception &error) {
                qCWarning(workbenchLog, "a trashed recording's metadata file keeps no trash dates: %s", error.what());
            }
        }
        QCoro::Task<void> removing = m_host.removeRecordingFromLists(id);
        co_await std::move(removing);
        if (!guard.alive())
            co_return;
        m_state.trashedRecordings.modify([&](std::vector<Recording> &list) {
            // Any older row with this id goes first, so the recording appears once, at the top of
            // the list.
            std::erase_if(list, [&](const Recording &r) { return r.id == id; });
            list.insert(list.begin(), trashed);
            return true;
        });
        m_state.postLibraryNotice(QStringLiteral("Move to Recently Deleted. You can restore it for 30 days."));
        // The service has just moved a recording to the trash, which contradicts a stored result
        // of "unsupported"; clearing it leaves the question open again.
        if (m_books.recordingTrashProbe == LibraryCapabilityProbe::unsupported)
            m_books.recordingTrashProbe.reset();
        // The row added above shows at once; where the trash can be listed, the service's own
        // listing is then asked for.
        if (m_state.supportsRecordingTrash.get()) {
            QCoro::Task<void> reloading = reloadTrashedRecordings(m_workspace.apiClient(), m_workspace.guard(this));
            co_await std::move(reloading);
        }
        co_return;
    }

    // Deleted everywhere, or being deleted: nothing of it is left to keep here.
    try {
        LocalRecordingStore::deleteRecording(id);
    } catch (...) {
        // Reported without stopping: the service has already accepted the deletion, so the lists
        // and the upload queue must follow even if the file stays behind.
        sink.reportFailure(std::current_exception(),
                           QStringLiteral("The recording was deleted, but its local copy could not be removed: "));
    }
    m_host.dismissRecording(id, RecordingDismissal::Reason::cloudDeleted);
    QCoro::Task<void> removing = m_host.removeRecordingFromLists(id);
    co_await std::move(removing);
    if (!guard.alive())
        co_return;
    // The recording may have been listed as trashed before, and such a row would offer something
    // that can't be restored.
    removeFromTrashedRecordings({id});
    QCoro::Task<void> skipping = m_host.skipPendingUpload(id);
    co_await std::move(skipping);
    if (!guard.alive())
        co_return;
    // An outright deletion in place of a move to the trash shows that the service keeps no trash
    // for recordings. The flag is turned off and the earlier probe result is forgotten. A deletion
    // still in progress proves nothing of the kind and leaves both alone.
    if (outcome->kind == Kind::permanentlyDeleted) {
        m_state.supportsRecordingTrash.set(false);
        m_books.recordingTrashProbe.reset();
    }
    m_state.postLibraryNotice(QStringLiteral("Recording deleted permanently."));
    QCoro::Task<void> syncing = m_notes.syncNotes();
    co_await std::move(syncing);
}
