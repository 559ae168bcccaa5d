// "Recently Deleted" as the model keeps it: whether the server offers a trash for
// recordings and for courses and notebooks, the listings of the three trashes, and the
// periodic reload that also brings the container listing and repairs the note context.

#include "workbench/WorkbenchModel.h"

#include "foundation/Attempt.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/ListOrderings.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"
#include "workspace/WorkbenchPlatform.h"

#include <algorithm>

namespace {

// Passed to the recording and the container fetch alike.
constexpr int trashPageSize = 100;

// Asks only while the answer is unknown or the last probe failed; none when not asked.
QCoro::Task<std::optional<LibraryCapabilityProbe>> probeIfUnsettled(SessionAPIClient client, QString path,
                                                                    std::optional<LibraryCapabilityProbe> known)
{
    // Supported and unsupported are settled answers and are not asked for again; an unknown or
    // failed one is.
    if (known && *known != LibraryCapabilityProbe::failed)
        co_return std::nullopt;
    try {
        QCoro::Task<LibraryCapabilityProbe> probing = client.probeLibraryCapability(std::move(path));
        co_return co_await std::move(probing);
    } catch (const std::exception &error) {
        qCDebug(workbenchLog, "a trash probe failed: %s", error.what());
        // An exception becomes an answer of its own, so one failed probe does not end the reload
        // and the next reload asks again.
        co_return LibraryCapabilityProbe::failed;
    }
}

} // namespace

// Runs in stages: probe what the server offers, reload the container listing, then the trashed
// recordings, then the trashed containers, and last repair the note context. The guard is asked
// after each wait, so the remaining stages are dropped once it no longer holds.
QCoro::Task<void> WorkbenchModel::reloadTrashedContainers()
{
    // Without credentials there is nothing to ask the service, so the library is reset instead.
    if (!m_workspace->hasAPICredentials()) {
        resetLibraryState();
        co_return;
    }
    const ResumeGuard guard = m_workspace->guard(this);
    // The listing cycle counts its minute from this reload's start.
    m_library.lastLibraryReloadAt = m_platform.clock().now();
    const SessionAPIClient client = m_workspace->apiClient();

    // Both probes at once; the tasks start running as they are made.
    QCoro::Task<std::optional<LibraryCapabilityProbe>> recordingProbe
        = probeIfUnsettled(client, QStringLiteral("v1/recordings/trash"), m_library.recordingTrashProbe);
    QCoro::Task<std::optional<LibraryCapabilityProbe>> containerProbe
        = probeIfUnsettled(client, QStringLiteral("v1/course-spaces/trash"), m_library.containerTrashProbe);
    const std::optional<LibraryCapabilityProbe> recordingAnswer = co_await std::move(recordingProbe);
    const std::optional<LibraryCapabilityProbe> containerAnswer = co_await std::move(containerProbe);
    // The probe answers belong to the session they were asked in and must not be stored for
    // another.
    if (!guard.current())
        co_return;
    // None means the probe was not sent, so the settled answer is kept.
    if (recordingAnswer)
        m_library.recordingTrashProbe = recordingAnswer;
    if (containerAnswer)
        m_library.containerTrashProbe = containerAnswer;
    // Just a supported answer turns a trash on. Unknown and failed both count as off, which
    // empties the matching list further down.
    m_library.supportsRecordingTrash.set(m_library.recordingTrashProbe == LibraryCapabilityProbe::supported);
    m_library.supportsContainerTrash.set(m_library.containerTrashProbe == LibraryCapabilityProbe::supported);

    QCoro::Task<std::optional<bool>> listing = reloadContainerListing(client, guard);
    // None ends the reload here. True and false both go on to the trashes, but false skips the
    // note context repair at the end.
    const std::optional<bool> listed = co_await std::move(listing);
    if (!guard.alive() || !listed)
        co_return;

    if (m_library.supportsRecordingTrash.get()) {
        QCoro::Task<void> recordings = reloadTrashedRecordings(client, guard);
        co_await std::move(recordings);
        if (!guard.alive())
            co_return;
    } else {
        m_library.trashedRecordings.set({});
    }

    if (m_library.supportsContainerTrash.get()) {
        // Numbered before the request is sent, so that the order of asking, not of answering,
        // decides which listing wins.
        const qint64 sequence = takeListingNumber();
        QCoro::Task<Attempted<std::vector<RemoteTrashedContainer>>> fetching = attempt(
            client.fetchAllTrashedContainerPages(client.endpointURL(u"v1/course-spaces/trash"), trashPageSize));
        Attempted<std::vector<RemoteTrashedContainer>> answer = co_await std::move(fetching);
        if (!guard.alive())
            co_return;
        std::optional<std::vector<RemoteTrashedContainer>> &trashed = answer.value;
        const bool sameUser = guard.current();
        // A listing must be newer than the last one applied and than the last container change.
        // With that change at 8, a listing numbered 7 may predate it and is dropped, or a
        // container just restored could reappear as trashed.
        if (trashed && sameUser && sequence > m_library.appliedContainerTrashListing
            && sequence > m_library.lastContainerMutation) {
            m_library.appliedContainerTrashListing = sequence;
            // The ids are collected before the listing is moved into the published list, as the
            // purge bookkeeping below still needs them.
            QSet<QString> listedIDs;
            for (const RemoteTrashedContainer &entry : *trashed)
                listedIDs.insert(entry.id);
            m_library.trashedContainers.set(std::move(*trashed));
            // Ids are added and none are taken out here, so a container stays known after it
            // leaves the trash.
            m_library.knownServerContainerIDs.unite(listedIDs);
            QCoro::Task<void> finishing = finishContainerPurges(std::move(listedIDs));
            co_await std::move(finishing);
            if (!guard.alive())
                co_return;
        } else if (sameUser && isNotFoundError(answer.failure)) {
            // Not found means the server has no such trash. The probe is settled as unsupported,
            // so later reloads do not ask again. Other failures keep the probe and the rows shown.
            m_library.containerTrashProbe = LibraryCapabilityProbe::unsupported;
            m_library.supportsContainerTrash.set(false);
            m_library.trashedContainers.set({});
        }
    } else {
        m_library.trashedContainers.set({});
    }

    // The session is checked again because the stages above suspended after the container listing
    // was read.
    if (*listed && guard.current())
        applyNoteContextRepair();
}

// Fetches the trashed recordings, joins them with the local copies and applies the result. If that
// moves the selection, the captions and insights of the newly selected recording are loaded too.
QCoro::Task<void> WorkbenchModel::reloadTrashedRecordings(SessionAPIClient client, ResumeGuard guard)
{
    const qint64 sequence = takeListingNumber();
    QCoro::Task<Attempted<std::vector<RemoteRecording>>> fetching
        = attempt(client.fetchAllRecordingPages(client.endpointURL(u"v1/recordings/trash"), trashPageSize));
    const Attempted<std::vector<RemoteRecording>> answer = co_await std::move(fetching);
    if (!guard.current())
        co_return;
    if (answer.value) {
        // An answer that has been overtaken is dropped before the costly read of the local files.
        // With 5 applied, a listing numbered 4 ends here.
        if (sequence <= m_library.appliedRecordingTrashListing)
            co_return;
        // This computer's copies give the rows their titles and transcripts. Hundreds of
        // metadata files with their transcripts are read off the main thread.
        std::vector<Recording> local;
        try {
            QCoro::Task<std::vector<Recording>> loading = LocalRecordingStore::loadAllInBackground();
            local = co_await std::move(loading);
        } catch (const std::exception &error) {
            // Without the local copies the rows are built from the service's answer alone.
            qCWarning(workbenchLog, "the local recordings could not be read for the trash: %s", error.what());
        }
        // Asked a second time because a newer listing may have been applied while the files were
        // read.
        if (!guard.current() || sequence <= m_library.appliedRecordingTrashListing)
            co_return;
        m_library.appliedRecordingTrashListing = sequence;
        // Remembered so that a selection moved by the listing can be told from one that stayed.
        const std::optional<QString> selectedBefore = m_recordings.selectedRecordingID.get();
        applyRecordingTrashListing(*answer.value, sequence, std::move(local));
        // The listed rows hold no transcripts: the recording selected in place of one that
        // went to the trash shows its captions from its file, and its insights, as after
        // any other removal from the lists.
        const std::optional<QString> selected = m_recordings.selectedRecordingID.get();
        if (selected != selectedBefore) {
            QCoro::Task<void> selecting = selectRememberedOrNewest(selected);
            co_await std::move(selecting);
            if (!guard.alive())
                co_return;
            // Read again after the wait, since the selection may have settled on another recording
            // than the one passed in.
            const QString shown = m_recordings.selectedRecordingID.get().value_or(QString());
            QCoro::Task<void> insights = m_insightsModel->loadRecordingInsights(shown);
            co_await std::move(insights);
        }
    } else if (isNotFoundError(answer.failure)) {
        m_library.recordingTrashProbe = LibraryCapabilityProbe::unsupported;
        m_library.supportsRecordingTrash.set(false);
        m_library.trashedRecordings.set({});
    }
}

// Runs without suspending, so the dismissals, rows, library list and selection change in one go.
// The order matters: the dismissals are updated first, because the purge candidates are worked out
// from them.
void WorkbenchModel::applyRecordingTrashListing(const std::vector<RemoteRecording> &listing, qint64 sequence,
                                                std::vector<Recording> local)
{
    QSet<QString> listedIDs;
    for (const RemoteRecording &remote : listing)
        listedIDs.insert(remote.id);

    // Every listed recording counts as seen in the cloud trash, unless dismissed otherwise.
    QHash<QString, RecordingDismissal> dismissals = m_recordings.recordingDismissals.get();
    bool dismissalsChanged = false;
    for (const RemoteRecording &remote : listing) {
        // A recording without a dismissal, or trashed but not yet seen there, becomes seen. One
        // dismissed as cloudDeleted keeps that reason, and one already seen causes no write.
        const auto found = dismissals.find(remote.id);
        if (found == dismissals.end()
            || (found->reason == RecordingDismissal::Reason::cloudTrashed && !found->seenInTrash)) {
            dismissals.insert(remote.id, RecordingDismissal{RecordingDismissal::Reason::cloudTrashed, true});
            dismissalsChanged = true;
        }
    }
    if (dismissalsChanged) {
        m_recordings.recordingDismissals.set(dismissals);
        persistRecordingDismissals();
    }
    for (auto it = dismissals.cbegin(); it != dismissals.cend(); ++it) {
        if (it->reason != RecordingDismissal::Reason::cloudTrashed || !it->seenInTrash)
            continue;
        // Each recording seen in the trash gets this listing's number, whether it is still listed
        // or not. With A and B seen before and just A listed now, both are numbered and B becomes
        // a purge candidate.
        m_library.recordingTrashListingByRecording.insert(it.key(), sequence);
        // Seen in the trash before, gone from it now: perhaps deleted for good.
        if (!listedIDs.contains(it.key()))
            m_library.purgedRecordingCandidates.insert(it.key());
    }

    QHash<QString, Recording> localByID;
    const std::optional<QString> owner = m_workspace->currentUserID();
    // Copies of another owner are left out, and the first copy wins when an id occurs twice.
    for (Recording &recording : local)
        if (recording.isOwned(owner, m_workspace->anonymousOwnerId()) && !localByID.contains(recording.id))
            localByID.insert(recording.id, std::move(recording));
    std::vector<Recording> rows;
    rows.reserve(listing.size());
    // Recordings without a row are skipped, so there can be fewer rows than listed recordings.
    for (const RemoteRecording &remote : listing)
        if (std::optional<Recording> row = trashedRecordingRow(remote, localByID))
            rows.push_back(std::move(*row));
    m_library.trashedRecordings.set(std::move(rows));

    // What the trash holds leaves the library.
    const std::vector<Recording> &shown = m_recordings.recordings.get();
    // Leaves early when no shown recording is in the trash, so the library list and the selection
    // are not touched.
    if (std::ranges::none_of(shown, [&](const Recording &r) { return listedIDs.contains(r.id); }))
        return;
    // Taken before the removal, so the check below is against what was selected while the trashed
    // recordings were still listed.
    const std::optional<QString> selected = m_recordings.selectedRecordingID.get();
    m_recordings.recordings.modify([&](std::vector<Recording> &recordings) {
        return std::erase_if(recordings, [&](const Recording &r) { return listedIDs.contains(r.id); }) > 0;
    });
    for (const QString &id : std::as_const(listedIDs))
        m_recordings.remoteRecordingIDs.remove(id);
    // The selection moves on just when the selected recording went to the trash. While a live
    // recording is busy, the selection and its captions are left alone.
    if (!selected || !listedIDs.contains(*selected) || isLiveRecordingBusy())
        return;
    const std::vector<Recording> &remaining = m_recordings.recordings.get();
    if (remaining.empty()) {
        m_recordings.selectedRecordingID.set(std::nullopt);
        m_captions.transcriptSegments.set(CaptionTranscript());
        return;
    }
    const Recording &first = remaining.front();
    // The front of the remaining list takes over with the segments its row holds. The caller
    // notices the changed id and loads the full captions.
    m_recordings.selectedRecordingID.set(first.id);
    m_captions.transcriptSegments.set(CaptionTranscript(
        std::vector<TranscriptSegment>(first.transcriptSegments.begin(), first.transcriptSegments.end())));
}

