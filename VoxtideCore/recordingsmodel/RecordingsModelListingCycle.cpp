// The library's listing cycle, and the transcripts the service holds for the recordings it
// shows: every ten seconds while the window is in use, the queued audio goes up, the
// transcripts reconcile, and the cloud listing merges into the library; at most once a
// minute the course spaces, notebooks and trash listings reload as well.

#include "recordingsmodel/RecordingsModel.h"

#include "library/LibraryModel.h"
#include "model/TranscriptSegmentMerge.h"
#include "notes/NotesModel.h"
#include "recordings/LocalRecordingStore.h"
#include "recordingsmodel/RecordingsHost.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"
#include "workspace/WorkbenchPlatform.h"
#include "workspace/WorkbenchTimings.h"

#include <algorithm>

namespace {

// Clears the cycle's flag however the cycle ends, unless the model went first.
class RefreshingWorkspace final
{
public:
    RefreshingWorkspace(RecordingsBookkeeping &books, ResumeGuard guard)
        : m_books(&books)
        , m_guard(std::move(guard))
    {
        m_books->isRefreshingWorkspace = true;
    }
    ~RefreshingWorkspace()
    {
        if (m_guard.alive())
            m_books->isRefreshingWorkspace = false;
    }
    RefreshingWorkspace(const RefreshingWorkspace &) = delete;
    RefreshingWorkspace &operator=(const RefreshingWorkspace &) = delete;

private:
    RecordingsBookkeeping *m_books;
    ResumeGuard m_guard;
};

} // namespace

QCoro::Task<std::vector<Recording>> RecordingsModel::loadShownLocalRecordings()
{
    const ResumeGuard guard = m_workspace.guard(this);
    std::vector<Recording> local;
    try {
        local = co_await LocalRecordingStore::loadAllInBackground();
    } catch (...) {
        qCWarning(workbenchLog) << "the local recordings could not be listed";
    }
    if (!guard.alive())
        co_return std::vector<Recording>{};
    // By the owner shown now: an owner switch while the files were read must not bring
    // the previous owner's recordings back.
    const std::optional<QString> owner = m_workspace.currentUserID(); // read from the token: once, not per recording
    std::erase_if(local, [&](const Recording &recording) { return !recording.isOwned(owner, m_workspace.anonymousOwnerId()); });
    co_return local;
}

QCoro::Task<void> RecordingsModel::reloadRecordings(bool periodic)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // Signed out, there is nothing in the cloud to keep up with; the count of queued note
    // changes is brought up to date on the side.
    if (m_workspace.isAnonymousWorkspace() || !m_workspace.hasAPICredentials()) {
        m_notes.startPendingNoteCount();
        co_return;
    }
    // Every cycle keeps the notes in step with the other devices, also while recording.
    co_await m_notes.syncNotes();
    if (!guard.alive())
        co_return;
    // A live session is kept free of the rest of the cycle's work; a non-periodic cycle
    // (the window coming back, the network returning) still runs in full.
    if (periodic && m_host.isRecording())
        co_return;
    if (m_books.isRefreshingWorkspace)
        co_return;
    const RefreshingWorkspace refreshing(m_books, guard);

    std::vector<Recording> local = co_await loadShownLocalRecordings();
    if (!guard.alive())
        co_return;
    co_await drainAudioUploadOutbox();
    if (!guard.alive())
        co_return;
    co_await reconcileTranscript(std::move(local));
    if (!guard.alive())
        co_return;
    // The upload and the reconcile may have rewritten the files.
    local = co_await loadShownLocalRecordings();
    if (!guard.alive())
        co_return;

    co_await mergeCloudListing(std::move(local));
    if (!guard.alive())
        co_return;

    // The heavy part: at most once a minute for the timer's cycles.
    if (const std::optional<QDateTime> reloaded = m_library.lastReloadAt();
        periodic && reloaded
        && reloaded->msecsTo(m_clock.now())
               < std::chrono::milliseconds(m_timings.periodicLibraryReloadInterval).count()) {
        co_return;
    }
    co_await m_library.reloadTrashedContainers();
}

const Recording *RecordingsModel::selectedListedRecording() const
{
    const std::optional<QString> &selected = m_state.selectedRecordingID.get();
    if (!selected)
        return nullptr;
    const std::vector<Recording> &listed = m_state.recordings.get();
    const auto found = std::ranges::find_if(listed, [&](const Recording &r) { return r.id == *selected; });
    return found != listed.end() ? &*found : nullptr;
}

QList<TranscriptSegment> RecordingsModel::recordingTranscriptSegments(const QString &recordingID) const
{
    const Recording *found = recording(recordingID);
    return found ? found->transcriptSegments : QList<TranscriptSegment>();
}

QCoro::Task<void> RecordingsModel::loadTranscriptSegments(Recording recording)
{
    const QString id = recording.id;
    if (m_host.isLiveRecordingBusy() || m_state.selectedRecordingID.get() != id || m_workspace.isAnonymousWorkspace()
        || !m_workspace.hasAPICredentials()) {
        co_return;
    }
    const ResumeGuard guard = m_workspace.guard(this);
    std::vector<TranscriptSegment> fetched;
    try {
        const SessionAPIClient client = m_workspace.apiClient();
        fetched = co_await client.fetchTranscriptSegments(id);
    } catch (const std::exception &error) {
        qCDebug(workbenchLog, "a recording's transcript could not be fetched: %s", error.what());
        co_return;
    }
    // An empty answer never clears what is stored; a session started or another
    // recording selected meanwhile takes the page.
    const auto stillShown = [&] {
        return guard.alive() && !m_host.isLiveRecordingBusy() && m_state.selectedRecordingID.get() == id
               && selectedListedRecording();
    };
    if (fetched.empty() || !stillShown())
        co_return;
    // The listing holds no transcripts: the one this computer has is in the file.
    std::optional<Recording> stored;
    try {
        stored = co_await LocalRecordingStore::loadInBackground(id);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "the selected recording's transcript could not be read: %s", error.what());
        co_return; // merging over an unreadable file would write it without its captions
    }
    if (!stillShown())
        co_return;

    std::optional<Recording> saved;
    m_state.recordings.modify([&](std::vector<Recording> &recordings) {
        const auto found = std::ranges::find_if(recordings, [&](const Recording &r) { return r.id == id; });
        const QList<TranscriptSegment> &existing = stored ? stored->transcriptSegments : found->transcriptSegments;
        found->transcriptSegments = mergeTranscriptSegments(existing, fetched);
        saved = *found;
        return true;
    });
    m_host.showTranscript(CaptionTranscript(
        std::vector<TranscriptSegment>(saved->transcriptSegments.cbegin(), saved->transcriptSegments.cend())));
    try {
        co_await LocalRecordingStore::saveInBackground(std::move(*saved));
    } catch (const std::exception &error) {
        // Shown in full all the same; the next load writes it.
        qCWarning(workbenchLog, "a recording's merged transcript could not be written: %s", error.what());
    }
}

QCoro::Task<void> RecordingsModel::loadDetailTranscript(QString recordingID)
{
    if (m_workspace.isAnonymousWorkspace() || !m_workspace.hasAPICredentials())
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    std::vector<TranscriptSegment> fetched;
    try {
        const SessionAPIClient client = m_workspace.apiClient();
        fetched = co_await client.fetchTranscriptSegments(recordingID);
    } catch (const std::exception &error) {
        qCDebug(workbenchLog, "a recording's transcript could not be fetched: %s", error.what());
        co_return;
    }
    // The account changed or the recording was forgotten or dismissed meanwhile.
    if (!guard.alive() || fetched.empty() || !m_state.detailRecordings.get().contains(recordingID)
        || m_state.recordingDismissals.get().contains(recordingID)) {
        co_return;
    }
    const Recording *known = recording(recordingID);
    if (!known)
        co_return;
    Recording merged = *known;
    // The detail copy was read with its transcript; a listed copy comes without one.
    merged.transcriptSegments = mergeTranscriptSegments(
        m_state.detailRecordings.get().value(recordingID).transcriptSegments, fetched);

    m_state.detailRecordings.modify(
        [&](QHash<QString, Recording> &detail) { detail.insert(recordingID, merged); });
    m_state.recordings.modify([&](std::vector<Recording> &recordings) {
        const auto found = std::ranges::find_if(recordings, [&](const Recording &r) { return r.id == recordingID; });
        if (found == recordings.end())
            return false;
        found->transcriptSegments = merged.transcriptSegments;
        return true;
    });
    // The running session's recording is the live session's to write.
    if (m_host.activeRecordingID() == recordingID)
        co_return;
    try {
        co_await LocalRecordingStore::saveInBackground(std::move(merged));
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "a recording's merged transcript could not be written: %s", error.what());
    }
}

bool RecordingsModel::belongsToShownWorkspace(const Recording &recording) const
{
    return !isRecordingDismissed(recording.id) && ownedByShownWorkspace(recording);
}

bool RecordingsModel::ownedByShownWorkspace(const Recording &recording) const
{
    return recording.isOwned(m_workspace.currentUserID(), m_workspace.anonymousOwnerId());
}

QCoro::Task<void> RecordingsModel::selectRememberedOrNewest(std::optional<QString> remembered)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const std::vector<Recording> &shown = m_state.recordings.get();
    const auto selected = std::find_if(shown.begin(), shown.end(),
                                       [&](const Recording &recording) { return recording.id == remembered; });
    const Recording *selection = selected != shown.end() ? &*selected : (shown.empty() ? nullptr : &shown.front());
    std::optional<QString> selectionID = selection ? std::optional(selection->id) : std::nullopt;

    // The listing holds no transcripts: the selected one is read from its file.
    CaptionTranscript segments;
    if (selectionID) {
        const int starts = m_host.liveSessionStarts();
        std::optional<Recording> opened;
        try {
            opened = co_await LocalRecordingStore::loadInBackground(*selectionID);
        } catch (const std::exception &error) {
            qCWarning(workbenchLog, "the selected recording's transcript could not be read: %s", error.what());
        }
        if (!guard.alive())
            co_return;
        // A session started meanwhile shows its own captions.
        if (m_host.isLiveRecordingBusy() || m_host.liveSessionStarts() != starts)
            co_return;
        if (opened)
            segments = CaptionTranscript(
                std::vector<TranscriptSegment>(opened->transcriptSegments.begin(), opened->transcriptSegments.end()));
    }
    m_state.selectedRecordingID.set(std::move(selectionID));
    m_host.showTranscript(std::move(segments));
}

QCoro::Task<void> RecordingsModel::mergeCloudListing(std::vector<Recording> local)
{
    if (m_workspace.isAnonymousWorkspace() || !m_workspace.hasAPICredentials())
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    const qint64 sequence = m_workspace.takeListingNumber();
    std::optional<std::vector<RemoteRecording>> listing;
    try {
        const SessionAPIClient client = m_workspace.apiClient();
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
