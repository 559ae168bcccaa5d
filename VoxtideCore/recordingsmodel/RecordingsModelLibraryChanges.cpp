// The library's changes to the recordings shown: dismissals, local changes that listings asked
// for before them lose to, copies changed in place, trashed recordings and moved selections.

#include "recordingsmodel/RecordingsModel.h"

#include "insights/InsightsModel.h"
#include "recordings/PlaybackController.h"
#include "recordingsmodel/RecordingsHost.h"
#include "workspace/AccountWorkspace.h"

#include <algorithm>

// Applies the library's own changes to the state that the list, the detail page and the selection
// share. A local change is stamped with a listing number, which the listing merge compares with
// its own to decide whether an answer may replace the list or only add to it. Removing recordings
// can empty the selection or move it to the front of the list, and the transcript shown follows
// it.
const QHash<QString, RecordingDismissal> &RecordingsModel::recordingDismissals() const
{
    return m_state.recordingDismissals.get();
}

void RecordingsModel::replaceRecordingDismissals(QHash<QString, RecordingDismissal> dismissals, bool persist)
{
    m_state.recordingDismissals.set(std::move(dismissals));
    if (persist)
        persistRecordingDismissals();
}

// Without an id only the library-wide stamp moves. If a listing took number 7 and this takes 8,
// the merge sees 8 >= 7 and only adds; with an id, it also refuses to add that recording back.
void RecordingsModel::stampLocalRecordingChange(const std::optional<QString> &id)
{
    if (id) {
        stampRecordingChange(*id);
        return;
    }
    m_books.lastRecordingMutation = m_workspace.takeListingNumber();
}

// The list and the detail page hold separate copies, so `change` runs once for each copy found,
// possibly twice, and must not count on a single call.
void RecordingsModel::changeShownRecording(const QString &id, const std::function<void(Recording &)> &change)
{
    m_state.recordings.modify([&](std::vector<Recording> &listed) {
        const auto found = std::ranges::find_if(listed, [&](const Recording &r) { return r.id == id; });
        if (found == listed.end())
            return false;
        change(*found);
        return true;
    });
    m_state.detailRecordings.modify([&](QHash<QString, Recording> &detail) {
        const auto found = detail.find(id);
        if (found == detail.end())
            return false;
        change(*found);
        return true;
    });
}

void RecordingsModel::removeTrashedFromLibrary(const QSet<QString> &ids)
{
    const std::vector<Recording> &shown = m_state.recordings.get();
    if (std::ranges::none_of(shown, [&](const Recording &r) { return ids.contains(r.id); }))
        return;
    const std::optional<QString> selected = m_state.selectedRecordingID.get();
    m_state.recordings.modify([&](std::vector<Recording> &recordings) {
        return std::erase_if(recordings, [&](const Recording &r) { return ids.contains(r.id); }) > 0;
    });
    for (const QString &id : ids)
        m_books.remoteRecordingIDs.remove(id);
    // During a live session the selection stays put, even on a removed id.
    if (!selected || !ids.contains(*selected) || m_host.isLiveRecordingBusy())
        return;
    const std::vector<Recording> &remaining = m_state.recordings.get();
    if (remaining.empty()) {
        m_state.selectedRecordingID.set(std::nullopt);
        m_host.showTranscript(CaptionTranscript());
        return;
    }
    // With B selected in A, B, C, trashing B selects A; trashing A and B selects C.
    const Recording &first = remaining.front();
    m_state.selectedRecordingID.set(first.id);
    m_host.showTranscript(CaptionTranscript(
        std::vector<TranscriptSegment>(first.transcriptSegments.begin(), first.transcriptSegments.end())));
}

std::optional<QString> RecordingsModel::selectedRecordingID() const
{
    return m_state.selectedRecordingID.get();
}

QCoro::Task<void> RecordingsModel::showMovedSelection(std::optional<QString> selected)
{
    const ResumeGuard guard = m_workspace.guard(this);
    QCoro::Task<void> selecting = selectRememberedOrNewest(std::move(selected));
    co_await std::move(selecting);
    if (!guard.alive())
        co_return;
    // Read again after the wait, because the selection may have fallen back to the newest
    // recording or been left alone for a live session.
    const QString shown = m_state.selectedRecordingID.get().value_or(QString());
    QCoro::Task<void> insights = m_insights.loadRecordingInsights(shown);
    co_await std::move(insights);
}

void RecordingsModel::stopPlaybackOf(const QString &id)
{
    if (m_playback.recordingID() == id)
        m_playback.stop();
}
