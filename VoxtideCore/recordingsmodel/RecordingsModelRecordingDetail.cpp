// Opening a recording's detail page, selecting a past recording into the live page, and
// the recording outlines the detail page and the inspector show.
#include "recordingsmodel/RecordingsModel.h"

#include "captions/CaptionTranscript.h"
#include "insights/InsightsModel.h"
#include "recordings/LocalRecordingStore.h"
#include "recordingsmodel/RecordingsHost.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchLog.h"

#include <QJsonObject>

#include <algorithm>

namespace {

// The recording's file as stored, for its transcript; none when it has no file or the
// file cannot be read (the caller then keeps what it has).
QCoro::Task<std::optional<Recording>> readRecordingFileForTranscript(QString recordingID)
{
    try {
        QCoro::Task<std::optional<Recording>> reading = LocalRecordingStore::loadInBackground(std::move(recordingID));
        co_return co_await std::move(reading);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "a recording's transcript could not be read: %s", error.what());
        co_return std::nullopt;
    }
}

} // namespace

void RecordingsModel::openRecordingDetail(const Recording &opened)
{
    const QString id = opened.id;
    // A play request of another recording that waits for its audio is called off; one of
    // this recording goes on.
    if (const std::optional<QString> &pending = m_state.pendingPlaybackRecordingID.get(); pending && *pending != id)
        cancelPendingPlayback();

    // The listed copy is the freshest. Listed copies come without their transcript: the
    // one handed in, else the one the page already had, stays with it.
    Recording detail = opened;
    const std::vector<Recording> &listed = m_state.recordings.get();
    if (const auto found = std::ranges::find_if(listed, [&](const Recording &r) { return r.id == id; });
        found != listed.end()) {
        detail = *found;
        if (detail.transcriptSegments.isEmpty())
            detail.transcriptSegments = opened.transcriptSegments;
    }
    if (detail.transcriptSegments.isEmpty()) {
        const QHash<QString, Recording> &shown = m_state.detailRecordings.get();
        if (const auto before = shown.constFind(id); before != shown.constEnd())
            detail.transcriptSegments = before->transcriptSegments;
    }
    m_state.detailRecordings.modify([&](QHash<QString, Recording> &details) {
        if (const auto before = details.constFind(id); before != details.constEnd() && *before == detail)
            return false;
        details.insert(id, std::move(detail));
        return true;
    });
    showDetailTranscriptInList(id);

    // While a live session runs or winds down the selection stays on its recording.
    if (!m_host.isLiveRecordingBusy())
        m_state.selectedRecordingID.set(id);
    m_books.lastOpenedDetailRecordingID = id;
    m_insights.expectDetailInsights(id);
    m_insights.loadRecordingOutlineIfNeeded(id, true);
    (void)loadOpenedRecordingDetail(id);
}

QCoro::Task<void> RecordingsModel::loadOpenedRecordingDetail(QString recordingID)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // A copy without its transcript takes the file's first: the service's transcript is
    // merged into it and written back, which must not drop captions only this file has.
    if (const QHash<QString, Recording> &details = m_state.detailRecordings.get();
        details.value(recordingID).transcriptSegments.isEmpty()) {
        QCoro::Task<std::optional<Recording>> reading = readRecordingFileForTranscript(recordingID);
        const std::optional<Recording> stored = co_await std::move(reading);
        if (!guard.alive())
            co_return;
        if (stored && !stored->transcriptSegments.isEmpty()) {
            m_state.detailRecordings.modifyInPlace([&](QHash<QString, Recording> &shown) {
                const auto found = shown.find(recordingID);
                if (found == shown.end() || !found->transcriptSegments.isEmpty())
                    return false;
                found->transcriptSegments = stored->transcriptSegments;
                return true;
            });
            showDetailTranscriptInList(recordingID);
        }
    }

    QCoro::Task<void> transcript = loadDetailTranscript(recordingID);
    co_await std::move(transcript);
    if (!guard.alive())
        co_return;
    m_insights.detailInsightsNoLongerExpected(recordingID);
    // Another recording opened meanwhile loads its own insights.
    if (m_books.lastOpenedDetailRecordingID != recordingID)
        co_return;
    QCoro::Task<void> insights = m_insights.loadRecordingInsights(recordingID);
    co_await std::move(insights);
}

void RecordingsModel::showDetailTranscriptInList(const QString &recordingID)
{
    const QHash<QString, Recording> &details = m_state.detailRecordings.get();
    const auto detail = details.constFind(recordingID);
    if (detail == details.cend() || detail->transcriptSegments.isEmpty())
        return;
    m_state.recordings.modifyInPlace([&](std::vector<Recording> &recordings) {
        const auto found = std::ranges::find_if(recordings, [&](const Recording &r) { return r.id == recordingID; });
        if (found == recordings.end() || !found->transcriptSegments.isEmpty())
            return false;
        found->transcriptSegments = detail->transcriptSegments;
        return true;
    });
}

void RecordingsModel::selectRecording(const Recording &selected)
{
    if (m_host.isLiveRecordingBusy())
        return;
    const QString id = selected.id;
    m_state.selectedRecordingID.set(id);
    m_books.lastOpenedDetailRecordingID.reset();
    m_host.applyRecordingSettings(selected);
    m_host.showTranscript(CaptionTranscript(
        std::vector<TranscriptSegment>(selected.transcriptSegments.cbegin(), selected.transcriptSegments.cend())));
    m_insights.loadRecordingOutlineIfNeeded(id, true);
    (void)loadSelectedRecording(selected);
}

QCoro::Task<void> RecordingsModel::loadSelectedRecording(Recording selected)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const QString id = selected.id;
    // A listed copy comes without its transcript: the live page shows the file's.
    if (selected.transcriptSegments.isEmpty()) {
        const int starts = m_host.liveSessionStarts();
        QCoro::Task<std::optional<Recording>> reading = readRecordingFileForTranscript(id);
        const std::optional<Recording> stored = co_await std::move(reading);
        if (!guard.alive())
            co_return;
        // A session started or another recording selected meanwhile keeps the page.
        const bool stillShown = !m_host.isLiveRecordingBusy() && m_host.liveSessionStarts() == starts
                                && m_state.selectedRecordingID.get() == id;
        if (stored && stillShown && m_host.shownTranscript().segments().empty()) {
            m_host.showTranscript(CaptionTranscript(std::vector<TranscriptSegment>(
                stored->transcriptSegments.cbegin(), stored->transcriptSegments.cend())));
        }
    }
    QCoro::Task<void> transcript = loadTranscriptSegments(std::move(selected));
    co_await std::move(transcript);
    if (!guard.alive())
        co_return;
    QCoro::Task<void> insights = m_insights.loadRecordingInsights(id);
    co_await std::move(insights);
}

void RecordingsModel::loadOpenedRecordingOutlineAfterListing()
{
    if (const std::optional<QString> opened = m_books.lastOpenedDetailRecordingID)
        m_insights.loadRecordingOutlineIfNeeded(*opened, false);
}

bool RecordingsModel::needsRecordingOutline(const QString &recordingID) const
{
    // The live recording's outline arrives with its session.
    if (m_host.activeRecordingID() == recordingID)
        return false;
    if (!isCloudRecording(recordingID))
        return false;
    const Recording *known = recording(recordingID);
    return known && !known->liveOutline && known->endedAt;
}

void RecordingsModel::applyRecordingOutline(const LiveOutline &outline, const QString &recordingID)
{
    if (m_host.activeRecordingID() == recordingID || isRecordingDismissed(recordingID))
        return;
    m_state.recordings.modify([&](std::vector<Recording> &recordings) {
        const auto found = std::ranges::find_if(recordings, [&](const Recording &r) { return r.id == recordingID; });
        if (found == recordings.end() || found->liveOutline == outline)
            return false;
        found->liveOutline = outline;
        return true;
    });
    m_state.detailRecordings.modifyInPlace([&](QHash<QString, Recording> &details) {
        const auto found = details.find(recordingID);
        if (found == details.end() || found->liveOutline == outline)
            return false;
        found->liveOutline = outline;
        return true;
    });
    if (!recording(recordingID))
        return;
    // The member as the metadata file codes it.
    Recording carrier;
    carrier.liveOutline = outline;
    const QJsonValue coded = carrier.toJson().value(QLatin1StringView("liveOutline"));
    (void)writeRecordingFields(recordingID, QJsonObject{{QStringLiteral("liveOutline"), coded}});
}
