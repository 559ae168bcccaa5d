#include "recordingsmodel/RecordingsModel.h"

#include "foundation/RunOnPool.h"
#include "insights/InsightsModel.h"
#include "recordingsmodel/RecordingsHost.h"
#include "workspace/AccountWorkspace.h"

#include <algorithm>

RecordingsModel::RecordingsModel(AccountWorkspace &workspace, RecordingsHost &host, LibraryModel &library,
                                 NotesModel &notes, InsightsModel &insights, LocalNoteStore &noteStore,
                                 PlaybackController &playback, UserDefaults &defaults, WorkbenchClock &clock,
                                 const WorkbenchTimings &timings, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_host(host)
    , m_library(library)
    , m_notes(notes)
    , m_insights(insights)
    , m_noteStore(noteStore)
    , m_playback(playback)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_timings(timings)
{
    subscribeToPlayback();
    connect(&m_workspace, &AccountWorkspace::accountChanged, this, &RecordingsModel::resetForNewOwner);
    // A non-periodic listing cycle brings back what changed while the network was away.
    connect(&m_workspace, &AccountWorkspace::networkReturned, this, [this] { (void)reloadRecordings(false); });
}

RecordingsModel::~RecordingsModel() = default;

void RecordingsModel::resetForNewOwner()
{
    // A play request of the previous owner's recording that waits for its audio never plays.
    cancelPendingPlayback();
    m_state.recordings.set({});
    m_state.detailRecordings.set({});
    m_state.remoteAudioFileExtensions.set({});
    m_books.lastOpenedDetailRecordingID.reset();
    m_state.selectedRecordingID.set(std::nullopt);
    m_host.showTranscript(CaptionTranscript());

    for (const TaskHandle &poll : std::as_const(m_books.recordingTitlePollTasks))
        poll.cancel();
    m_books.recordingTitlePollTasks.clear();

    m_books.remoteRecordingIDs.clear();
    m_state.hasListedCloudRecordings.set(false);
    m_books.recordingTitleChangeByID.clear();
    m_books.remoteRecordingHasAudio.clear();
    m_state.recordingDismissals.set({});
}

QCoro::Task<void> RecordingsModel::loadShownRecordings()
{
    const ResumeGuard guard = m_workspace.guard(this);
    loadRecordingDismissals();
    const std::optional<QString> remembered = m_state.selectedRecordingID.get();

    // A folder that cannot be listed shows as an empty library; the rest still loads.
    std::vector<Recording> local = co_await loadShownLocalRecordings();
    if (!guard.alive())
        co_return;
    std::erase_if(local, [this](const Recording &recording) { return isRecordingDismissed(recording.id); });
    std::vector<Recording> shown = local;
    keepShownTranscripts(shown);
    // The list shown before (a large library's first listing, say) is freed on the pool.
    releaseOnPool(m_state.recordings.exchange(std::move(shown)));

    if (!m_host.isLiveRecordingBusy()) {
        co_await selectRememberedOrNewest(remembered);
        if (!guard.alive())
            co_return;
    }
    QCoro::Task<void> merging = mergeCloudListing(std::move(local));
    co_await std::move(merging);
}

QCoro::Task<void> RecordingsModel::loadSelectedRecordingInsights()
{
    // A live session keeps its own page.
    if (const Recording *selected = selectedListedRecording(); selected && !m_host.isLiveRecordingBusy()) {
        QCoro::Task<void> insights = m_insights.loadRecordingInsights(selected->id);
        co_await std::move(insights);
    }
}

void RecordingsModel::selectLiveRecording(const QString &recordingID)
{
    m_state.selectedRecordingID.set(recordingID);
}

void RecordingsModel::relabelListedRecording(const QString &recordingID, const QString &keptID,
                                             const std::optional<Recording> &kept)
{
    // Says itself what changed: a copy and a comparison of the whole list cost more than the
    // change (a library of 10,000 recordings).
    m_state.recordings.modify([&](std::vector<Recording> &recordings) {
        bool changed = false;
        for (Recording &listed : recordings) {
            if (listed.id != recordingID)
                continue;
            changed = changed || listed.id != keptID || (kept && listed.localFileName != kept->localFileName);
            listed.id = keptID;
            if (kept)
                listed.localFileName = kept->localFileName;
        }
        return changed;
    });
}

void RecordingsModel::showStoppedRecording(Recording recording)
{
    const QString id = recording.id;
    m_state.recordings.modify([&recording](std::vector<Recording> &recordings) {
        const auto sameID = [&recording](const Recording &listed) { return listed.id == recording.id; };
        // Already listed first, and only there, as it is: nothing changes.
        if (!recordings.empty() && recordings.front() == recording
            && std::none_of(recordings.begin() + 1, recordings.end(), sameID))
            return false;
        std::erase_if(recordings, sameID);
        recordings.insert(recordings.begin(), std::move(recording));
        return true;
    });
    m_state.selectedRecordingID.set(id);
}
