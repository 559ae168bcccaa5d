#include "workbench/WorkbenchModel.h"

#include "foundation/RunOnPool.h"
#include "model/Defaults.h"
#include "notestore/NoteSyncCoordinator.h"
#include "recordings/LocalRecordingStore.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>

QCoro::Task<void> WorkbenchModel::applyAccessToken(std::optional<QString> token)
{
    const std::optional<QString> oldOwner = m_workspace->currentUserID();
    const std::optional<QString> newOwner = m_workspace->accountUserID(token);
    const bool ownerChanges = oldOwner != newOwner;

    if (ownerChanges) {
        const ResumeGuard guard = m_workspace->guard(this);
        QCoro::Task<void> settling = m_notesModel->settleBeforeOwnerChange();
        co_await std::move(settling);
        if (!guard.alive())
            co_return;
    }

    m_workspace->setAccessToken(token);
    if (ownerChanges || !token)
        m_workspace->clearAccountDetails();
    if (ownerChanges)
        resetWorkspaceForNewOwner();
    // Read again for every token: the owner shown now decides whose they are.
    loadRecordingDismissals();

    // Last: nothing of the model is touched once the coordinator answers.
    co_await m_notesModel->noteSync().setAuth(std::move(token));
}

void WorkbenchModel::resetWorkspaceForNewOwner()
{
    // A play request of the previous owner's recording that waits for its audio never plays.
    cancelPendingPlayback();
    m_recordings.recordings.set({});
    m_recordings.detailRecordings.set({});
    m_recordings.remoteAudioFileExtensions.set({});
    m_recordings.lastOpenedDetailRecordingID.reset();
    m_recordings.selectedRecordingID.set(std::nullopt);
    m_captions.transcriptSegments.set(CaptionTranscript());

    for (const TaskHandle &poll : std::as_const(m_recordings.recordingTitlePollTasks))
        poll.cancel();
    m_recordings.recordingTitlePollTasks.clear();

    // The notes, the library and the insights answer the announcement by clearing themselves.

    m_workspace->beginNewOwner();

    m_recordings.remoteRecordingIDs.clear();
    m_recordings.hasListedCloudRecordings.set(false);
    m_recordings.recordingTitleChangeByID.clear();
    m_recordings.remoteRecordingHasAudio.clear();
    m_recordings.recordingDismissals.set({});

    restoreCaptureSettings();
}

bool WorkbenchModel::belongsToShownWorkspace(const Recording &recording) const
{
    return !isRecordingDismissed(recording.id) && ownedByShownWorkspace(recording);
}

bool WorkbenchModel::ownedByShownWorkspace(const Recording &recording) const
{
    return recording.isOwned(m_workspace->currentUserID(), m_workspace->anonymousOwnerId());
}

QCoro::Task<void> WorkbenchModel::refreshWorkspace()
{
    const ResumeGuard guard = m_workspace->guard(this);
    loadRecordingDismissals();
    const std::optional<QString> remembered = m_recordings.selectedRecordingID.get();

    // A folder that cannot be listed shows as an empty library; the rest still loads.
    std::vector<Recording> local = co_await loadShownLocalRecordings();
    if (!guard.alive())
        co_return;
    std::erase_if(local, [this](const Recording &recording) { return isRecordingDismissed(recording.id); });
    // The list shown before (a large library's first listing, say) is freed on the pool.
    releaseOnPool(m_recordings.recordings.exchange(local));

    if (!isLiveRecordingBusy()) {
        co_await selectRememberedOrNewest(remembered);
        if (!guard.alive())
            co_return;
    }
    QCoro::Task<void> merging = mergeCloudListing(std::move(local));
    co_await std::move(merging);
    if (!guard.alive())
        co_return;
    // The courses and notebooks, then the trash (which also lists every course's notebooks).
    QCoro::Task<void> courses = m_libraryModel->reloadCourseSpacesWithNotebooks();
    co_await std::move(courses);
    if (!guard.alive())
        co_return;
    QCoro::Task<void> trash = m_libraryModel->reloadTrashedContainers();
    co_await std::move(trash);
    if (!guard.alive())
        co_return;
    // The selected recording's insights; a live session keeps its own page.
    if (const Recording *selected = selectedListedRecording(); selected && !isLiveRecordingBusy()) {
        QCoro::Task<void> insights = m_insightsModel->loadRecordingInsights(selected->id);
        co_await std::move(insights);
        if (!guard.alive())
            co_return;
    }

    QCoro::Task<void> notes = m_notesModel->refresh();
    co_await std::move(notes);
}

QCoro::Task<void> WorkbenchModel::selectRememberedOrNewest(std::optional<QString> remembered)
{
    const ResumeGuard guard = m_workspace->guard(this);
    const std::vector<Recording> &shown = m_recordings.recordings.get();
    const auto selected = std::find_if(shown.begin(), shown.end(),
                                       [&](const Recording &recording) { return recording.id == remembered; });
    const Recording *selection = selected != shown.end() ? &*selected : (shown.empty() ? nullptr : &shown.front());
    std::optional<QString> selectionID = selection ? std::optional(selection->id) : std::nullopt;

    // The listing holds no transcripts: the selected one is read from its file.
    CaptionTranscript segments;
    if (selectionID) {
        const int starts = m_session.liveSessionStarts;
        std::optional<Recording> opened;
        try {
            opened = co_await LocalRecordingStore::loadInBackground(*selectionID);
        } catch (const std::exception &error) {
            qCWarning(workbenchLog, "the selected recording's transcript could not be read: %s", error.what());
        }
        if (!guard.alive())
            co_return;
        // A session started meanwhile shows its own captions.
        if (isLiveRecordingBusy() || m_session.liveSessionStarts != starts)
            co_return;
        if (opened)
            segments = CaptionTranscript(
                std::vector<TranscriptSegment>(opened->transcriptSegments.begin(), opened->transcriptSegments.end()));
    }
    m_recordings.selectedRecordingID.set(std::move(selectionID));
    m_captions.transcriptSegments.set(std::move(segments));
}

QCoro::Task<void> WorkbenchModel::mergeCloudListing(std::vector<Recording> local)
{
    if (m_workspace->isAnonymousWorkspace() || !m_workspace->hasAPICredentials())
        co_return;
    const ResumeGuard guard = m_workspace->guard(this);
    const qint64 sequence = m_workspace->takeListingNumber();
    std::optional<std::vector<RemoteRecording>> listing;
    try {
        const SessionAPIClient client = m_workspace->apiClient();
        listing = co_await client.listRecordings();
    } catch (const std::exception &error) {
        // The library stays as it is; the listing cycle asks again.
        qCDebug(workbenchLog, "the cloud recordings could not be listed: %s", error.what());
        co_return;
    }
    if (!guard.alive())
        co_return;
    co_await applyRecordingListingInBackground(std::move(*listing), std::move(local), sequence);
    if (!guard.alive())
        co_return;
    // A live session keeps its own captions: the transcript load does nothing meanwhile.
    if (const Recording *selected = selectedListedRecording())
        co_await loadTranscriptSegments(*selected);
}
