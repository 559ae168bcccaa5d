// What the library and the notes ask of the recordings and the live session, answered by the
// recordings' side of the model.

#include "workbench/WorkbenchModel.h"

#include "recordings/PlaybackController.h"

#include <algorithm>

// Answers the library's and the notes' questions from the recordings, session and caption state,
// and carries out the changes the library asks for. A recording can sit both in the list and in
// the detail cache, so an edit visits the two. Removing trashed recordings also repairs the
// selection and the transcript shown with it, unless a live recording is busy. Questions about
// courses and notebooks go straight to the library model.
bool WorkbenchModel::isActiveRecording(const QString &id) const
{
    return m_session.activeRecordingID == id;
}

const QHash<QString, RecordingDismissal> &WorkbenchModel::recordingDismissals() const
{
    return m_recordings.recordingDismissals.get();
}

void WorkbenchModel::replaceRecordingDismissals(QHash<QString, RecordingDismissal> dismissals, bool persist)
{
    // The map is stored before saving, because the save call takes no argument and so has to find
    // the new map in place.
    m_recordings.recordingDismissals.set(std::move(dismissals));
    if (persist)
        persistRecordingDismissals();
}

void WorkbenchModel::stampLocalRecordingChange(const std::optional<QString> &id)
{
    // With an id only that recording is stamped; without one a fresh listing number marks the
    // recordings as a whole.
    if (id) {
        stampRecordingChange(*id);
        return;
    }
    m_recordings.lastRecordingMutation = m_workspace->takeListingNumber();
}

void WorkbenchModel::changeShownRecording(const QString &id, const std::function<void(Recording &)> &change)
{
    // `change` runs once for each copy found, so up to twice for one id, and must give the same
    // result on both. The returned flag tells whether anything was edited.
    m_recordings.recordings.modify([&](std::vector<Recording> &listed) {
        const auto found = std::ranges::find_if(listed, [&](const Recording &r) { return r.id == id; });
        if (found == listed.end())
            return false;
        change(*found);
        return true;
    });
    m_recordings.detailRecordings.modify([&](QHash<QString, Recording> &detail) {
        const auto found = detail.find(id);
        if (found == detail.end())
            return false;
        change(*found);
        return true;
    });
}

void WorkbenchModel::removeTrashedFromLibrary(const QSet<QString> &ids)
{
    const std::vector<Recording> &shown = m_recordings.recordings.get();
    if (std::ranges::none_of(shown, [&](const Recording &r) { return ids.contains(r.id); }))
        return;
    // Copied before the list changes, so the checks below judge the selection as it was on entry.
    const std::optional<QString> selected = m_recordings.selectedRecordingID.get();
    m_recordings.recordings.modify([&](std::vector<Recording> &recordings) {
        return std::erase_if(recordings, [&](const Recording &r) { return ids.contains(r.id); }) > 0;
    });
    for (const QString &id : ids)
        m_recordings.remoteRecordingIDs.remove(id);
    // While a live recording is busy, the selection and the transcript stay as they are, even if
    // the selected id was just removed.
    if (!selected || !ids.contains(*selected) || isLiveRecordingBusy())
        return;
    const std::vector<Recording> &remaining = m_recordings.recordings.get();
    if (remaining.empty()) {
        m_recordings.selectedRecordingID.set(std::nullopt);
        m_captions.transcriptSegments.set(CaptionTranscript());
        return;
    }
    // The new first entry takes over. With A, B and C listed, A selected and A trashed, the list
    // becomes B, C, and B is selected with its transcript.
    const Recording &first = remaining.front();
    m_recordings.selectedRecordingID.set(first.id);
    m_captions.transcriptSegments.set(CaptionTranscript(
        std::vector<TranscriptSegment>(first.transcriptSegments.begin(), first.transcriptSegments.end())));
}

std::optional<QString> WorkbenchModel::selectedRecordingID() const
{
    return m_recordings.selectedRecordingID.get();
}

QCoro::Task<void> WorkbenchModel::showMovedSelection(std::optional<QString> selected)
{
    // Taken before the first suspension, since the model may be gone when the selection finishes;
    // no member may be touched until the guard has been asked.
    const ResumeGuard guard = m_workspace->guard(this);
    QCoro::Task<void> selecting = selectRememberedOrNewest(std::move(selected));
    co_await std::move(selecting);
    if (!guard.alive())
        co_return;
    // Read again after the wait, because the selection may have landed on another recording than
    // the one requested. No selection becomes an empty id.
    const QString shown = m_recordings.selectedRecordingID.get().value_or(QString());
    QCoro::Task<void> insights = m_insightsModel->loadRecordingInsights(shown);
    co_await std::move(insights);
}

void WorkbenchModel::stopPlaybackOf(const QString &id)
{
    // Playback of any other recording carries on.
    if (m_playback->recordingID() == id)
        m_playback->stop();
}

bool WorkbenchModel::libraryListsLoaded() const
{
    return m_libraryModel->libraryListsLoaded();
}

const std::vector<RemoteCourseSpace> &WorkbenchModel::courseSpaces() const
{
    return m_libraryModel->state().courseSpaces.get();
}

bool WorkbenchModel::hasTrashedCourseSpace() const
{
    return m_libraryModel->hasTrashedCourseSpace();
}

std::optional<std::vector<RemoteNotebook>> WorkbenchModel::notebooks(const QString &courseID) const
{
    return m_libraryModel->notebooks(courseID);
}

void WorkbenchModel::containerCreatedOnServer()
{
    m_libraryModel->containerCreatedOnServer();
}
