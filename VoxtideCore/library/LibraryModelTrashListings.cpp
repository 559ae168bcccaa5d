// "Recently Deleted" as the model keeps it: whether the server offers a trash for
// recordings and for courses and notebooks, the listings of the three trashes, and the
// periodic reload that also brings the container listing and repairs the note context.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/AccountWorkspace.h"

#include "foundation/Attempt.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/ListOrderings.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"

#include <algorithm>

namespace {

constexpr int trashPageSize = 100;

// Asks only while the answer is unknown or the last probe failed; none when not asked.
QCoro::Task<std::optional<LibraryCapabilityProbe>> probeIfUnsettled(SessionAPIClient client, QString path,
                                                                    std::optional<LibraryCapabilityProbe> known)
{
    if (known && *known != LibraryCapabilityProbe::failed)
        co_return std::nullopt;
    try {
        QCoro::Task<LibraryCapabilityProbe> probing = client.probeLibraryCapability(std::move(path));
        co_return co_await std::move(probing);
    } catch (const std::exception &error) {
        qCDebug(workbenchLog, "a trash probe failed: %s", error.what());
        co_return LibraryCapabilityProbe::failed;
    }
}

} // namespace

QCoro::Task<void> LibraryModel::reloadTrashedContainers()
{
    if (!m_workspace.hasAPICredentials()) {
        resetLibraryState();
        co_return;
    }
    const ResumeGuard guard = m_workspace.guard(this);
    // The listing cycle counts its minute from this reload's start.
    m_books.lastLibraryReloadAt = m_clock.now();
    const SessionAPIClient client = m_workspace.apiClient();

    // Both probes at once; the tasks start running as they are made.
    QCoro::Task<std::optional<LibraryCapabilityProbe>> recordingProbe
        = probeIfUnsettled(client, QStringLiteral("v1/recordings/trash"), m_books.recordingTrashProbe);
    QCoro::Task<std::optional<LibraryCapabilityProbe>> containerProbe
        = probeIfUnsettled(client, QStringLiteral("v1/course-spaces/trash"), m_books.containerTrashProbe);
    const std::optional<LibraryCapabilityProbe> recordingAnswer = co_await std::move(recordingProbe);
    const std::optional<LibraryCapabilityProbe> containerAnswer = co_await std::move(containerProbe);
    if (!guard.current())
        co_return;
    if (recordingAnswer)
        m_books.recordingTrashProbe = recordingAnswer;
    if (containerAnswer)
        m_books.containerTrashProbe = containerAnswer;
    m_state.supportsRecordingTrash.set(m_books.recordingTrashProbe == LibraryCapabilityProbe::supported);
    m_state.supportsContainerTrash.set(m_books.containerTrashProbe == LibraryCapabilityProbe::supported);

    QCoro::Task<std::optional<bool>> listing = reloadContainerListing(client, guard);
    const std::optional<bool> listed = co_await std::move(listing);
    if (!guard.alive() || !listed)
        co_return;

    if (m_state.supportsRecordingTrash.get()) {
        QCoro::Task<void> recordings = reloadTrashedRecordings(client, guard);
        co_await std::move(recordings);
        if (!guard.alive())
            co_return;
    } else {
        m_state.trashedRecordings.set({});
    }

    if (m_state.supportsContainerTrash.get()) {
        const qint64 sequence = m_workspace.takeListingNumber();
        QCoro::Task<Attempted<std::vector<RemoteTrashedContainer>>> fetching = attempt(
            client.fetchAllTrashedContainerPages(client.endpointURL(u"v1/course-spaces/trash"), trashPageSize));
        Attempted<std::vector<RemoteTrashedContainer>> answer = co_await std::move(fetching);
        if (!guard.alive())
            co_return;
        std::optional<std::vector<RemoteTrashedContainer>> &trashed = answer.value;
        const bool sameUser = guard.current();
        if (trashed && sameUser && sequence > m_books.appliedContainerTrashListing
            && sequence > m_books.lastContainerMutation) {
            m_books.appliedContainerTrashListing = sequence;
            QSet<QString> listedIDs;
            for (const RemoteTrashedContainer &entry : *trashed)
                listedIDs.insert(entry.id);
            m_state.trashedContainers.set(std::move(*trashed));
            m_books.knownServerContainerIDs.unite(listedIDs);
            QCoro::Task<void> finishing = finishContainerPurges(std::move(listedIDs));
            co_await std::move(finishing);
            if (!guard.alive())
                co_return;
        } else if (sameUser && isNotFoundError(answer.failure)) {
            m_books.containerTrashProbe = LibraryCapabilityProbe::unsupported;
            m_state.supportsContainerTrash.set(false);
            m_state.trashedContainers.set({});
        }
    } else {
        m_state.trashedContainers.set({});
    }

    if (*listed && guard.current())
        applyNoteContextRepair();
}

QCoro::Task<void> LibraryModel::reloadTrashedRecordings(SessionAPIClient client, ResumeGuard guard)
{
    const qint64 sequence = m_workspace.takeListingNumber();
    QCoro::Task<Attempted<std::vector<RemoteRecording>>> fetching
        = attempt(client.fetchAllRecordingPages(client.endpointURL(u"v1/recordings/trash"), trashPageSize));
    const Attempted<std::vector<RemoteRecording>> answer = co_await std::move(fetching);
    if (!guard.current())
        co_return;
    if (answer.value) {
        if (sequence <= m_books.appliedRecordingTrashListing)
            co_return;
        // This computer's copies give the rows their titles and transcripts. Hundreds of
        // metadata files with their transcripts are read off the main thread.
        std::vector<Recording> local;
        try {
            QCoro::Task<std::vector<Recording>> loading = LocalRecordingStore::loadAllInBackground();
            local = co_await std::move(loading);
        } catch (const std::exception &error) {
            qCWarning(workbenchLog, "the local recordings could not be read for the trash: %s", error.what());
        }
        if (!guard.current() || sequence <= m_books.appliedRecordingTrashListing)
            co_return;
        m_books.appliedRecordingTrashListing = sequence;
        const std::optional<QString> selectedBefore = m_host.selectedRecordingID();
        applyRecordingTrashListing(*answer.value, sequence, std::move(local));
        // The listed rows hold no transcripts: the recording selected in place of one that
        // went to the trash shows its captions from its file, and its insights, as after
        // any other removal from the lists.
        if (const std::optional<QString> selected = m_host.selectedRecordingID(); selected != selectedBefore) {
            QCoro::Task<void> showing = m_host.showMovedSelection(selected);
            co_await std::move(showing);
        }
    } else if (isNotFoundError(answer.failure)) {
        m_books.recordingTrashProbe = LibraryCapabilityProbe::unsupported;
        m_state.supportsRecordingTrash.set(false);
        m_state.trashedRecordings.set({});
    }
}

void LibraryModel::applyRecordingTrashListing(const std::vector<RemoteRecording> &listing, qint64 sequence,
                                                std::vector<Recording> local)
{
    QSet<QString> listedIDs;
    for (const RemoteRecording &remote : listing)
        listedIDs.insert(remote.id);

    // Every listed recording counts as seen in the cloud trash, unless dismissed otherwise.
    QHash<QString, RecordingDismissal> dismissals = m_host.recordingDismissals();
    bool dismissalsChanged = false;
    for (const RemoteRecording &remote : listing) {
        const auto found = dismissals.find(remote.id);
        if (found == dismissals.end()
            || (found->reason == RecordingDismissal::Reason::cloudTrashed && !found->seenInTrash)) {
            dismissals.insert(remote.id, RecordingDismissal{RecordingDismissal::Reason::cloudTrashed, true});
            dismissalsChanged = true;
        }
    }
    if (dismissalsChanged)
        m_host.replaceRecordingDismissals(dismissals, true);
    for (auto it = dismissals.cbegin(); it != dismissals.cend(); ++it) {
        if (it->reason != RecordingDismissal::Reason::cloudTrashed || !it->seenInTrash)
            continue;
        m_books.recordingTrashListingByRecording.insert(it.key(), sequence);
        // Seen in the trash before, gone from it now: perhaps deleted for good.
        if (!listedIDs.contains(it.key()))
            m_books.purgedRecordingCandidates.insert(it.key());
    }

    QHash<QString, Recording> localByID;
    const std::optional<QString> owner = m_workspace.currentUserID();
    for (Recording &recording : local)
        if (recording.isOwned(owner, m_workspace.anonymousOwnerId()) && !localByID.contains(recording.id))
            localByID.insert(recording.id, std::move(recording));
    std::vector<Recording> rows;
    rows.reserve(listing.size());
    for (const RemoteRecording &remote : listing)
        if (std::optional<Recording> row = trashedRecordingRow(remote, localByID))
            rows.push_back(std::move(*row));
    m_state.trashedRecordings.set(std::move(rows));

    // What the trash holds leaves the library.
    m_host.removeTrashedFromLibrary(listedIDs);
}

