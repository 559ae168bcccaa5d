// The cloud recordings listing merged into the library: which recordings stay, come or
// go, which side wins each field, how the selection survives, and how an answer older than
// a local change is refused or reduced to additions.

#include "recordingsmodel/RecordingsModel.h"

#include "foundation/RawEnum.h"
#include "foundation/RunOnPool.h"
#include "library/LibraryModel.h"
#include "recordings/LocalRecordingStore.h"
#include "recordingsmodel/RecordingsHost.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"
#include "workspace/WorkbenchPlatform.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

const QString endedStatus = QStringLiteral("ended");

std::optional<LanguageCode> knownLanguage(const std::optional<QString> &code)
{
    return code ? fromRawValue<LanguageCode>(*code) : std::nullopt;
}

std::vector<LanguageCode> knownLanguages(const std::optional<QStringList> &codes)
{
    std::vector<LanguageCode> languages;
    if (!codes)
        return languages;
    for (const QString &code : *codes) {
        if (const std::optional<LanguageCode> language = fromRawValue<LanguageCode>(code))
            languages.push_back(*language);
    }
    return languages;
}

std::optional<AudioInputKind> knownInputKind(const std::optional<QString> &kind)
{
    return kind ? fromRawValue<AudioInputKind>(*kind) : std::nullopt;
}

AcademicSubject subjectOrGeneral(const std::optional<QString> &subject)
{
    const std::optional<AcademicSubject> known = subject ? fromRawValue<AcademicSubject>(*subject) : std::nullopt;
    return known.value_or(AcademicSubject::general);
}

// What the service decides about a recording: where it is filed, its trash state and its
// titles. The listing always wins these.
void takeServerFields(Recording &recording, const RemoteRecording &remote)
{
    recording.courseSpaceId = remote.courseSpaceId;
    recording.notebookId = remote.notebookId;
    recording.trashedAt = remote.trashedAt;
    recording.trashGroupId = remote.trashGroupId;
    recording.trashGroupState = remote.trashGroupState;
    recording.purgeInProgress = remote.purgeInProgress;
    recording.purgeAfter = remote.purgeDeadline();
    recording.applyTitleFields(remote.titleFields());
}

// The local copy of a listed recording, with what the service knows better: the listing
// wins what the service decides, the local copy what only this computer holds (the audio
// file, the transcript, the live outline).
Recording mergedRecording(Recording local, const RemoteRecording &remote, const std::optional<QString> &currentUser)
{
    if (!local.ownerId)
        local.ownerId = currentUser;
    local.createdAt = remote.createdAt;
    local.durationMs = std::max<qint64>(0, std::max(local.durationMs, remote.durationMs));
    if (const std::optional<LanguageCode> source = knownLanguage(remote.sourceLanguage))
        local.sourceLanguage = *source;
    if (std::vector<LanguageCode> targets = knownLanguages(remote.targetLanguages); !targets.empty())
        local.targetLanguages = std::move(targets);
    if (const std::optional<AudioInputKind> kind = knownInputKind(remote.inputKind))
        local.inputKind = *kind;
    local.subject = subjectOrGeneral(remote.subject);
    if (!local.glossarySnapshotVersion)
        local.glossarySnapshotVersion = remote.glossarySnapshotVersion;
    if (!local.endedAt && remote.status == endedStatus)
        local.endedAt = remote.createdAt;
    takeServerFields(local, remote);
    return local;
}

// A listing entry as a recording of the library, owned by `owner`.
Recording convertedRecording(const RemoteRecording &remote, const std::optional<QString> &owner)
{
    Recording recording;
    recording.id = remote.id;
    recording.ownerId = owner;
    recording.createdAt = remote.createdAt;
    recording.durationMs = std::max<qint64>(0, remote.durationMs);
    recording.sourceLanguage = knownLanguage(remote.sourceLanguage).value_or(LanguageCode::english);
    recording.targetLanguages = knownLanguages(remote.targetLanguages);
    recording.inputKind = knownInputKind(remote.inputKind).value_or(AudioInputKind::microphone);
    recording.subject = subjectOrGeneral(remote.subject);
    recording.glossarySnapshotVersion = remote.glossarySnapshotVersion;
    if (remote.status == endedStatus)
        recording.endedAt = remote.createdAt;
    takeServerFields(recording, remote);
    return recording;
}

// Newest first; equal dates by id, ascending.
void sortInRecordingOrder(std::vector<Recording> &recordings)
{
    std::ranges::sort(recordings, [](const Recording &a, const Recording &b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt > b.createdAt;
        return a.id < b.id;
    });
}

// The recording's metadata file, read and decoded; none when it is missing or does not
// read or decode.
std::optional<Recording> readLocalRecord(const QString &id)
{
    try {
        return LocalRecordingStore::load(id);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "a recording's metadata could not be read: %s", error.what());
        return std::nullopt;
    }
}

} // namespace

void RecordingsModel::stampRecordingChange(const QString &recordingID)
{
    const qint64 stamp = m_workspace.takeListingNumber();
    m_books.lastRecordingMutation = stamp;
    m_books.recordingMutationByID.insert(recordingID, stamp);
}

void RecordingsModel::keepShownTranscripts(std::vector<Recording> &recordings) const
{
    QHash<QString, QList<TranscriptSegment>> shown;
    for (const Recording &recording : m_state.recordings.get()) {
        if (!recording.transcriptSegments.isEmpty())
            shown.insert(recording.id, recording.transcriptSegments);
    }
    for (const Recording &recording : m_state.detailRecordings.get()) {
        if (!recording.transcriptSegments.isEmpty() && !shown.contains(recording.id))
            shown.insert(recording.id, recording.transcriptSegments);
    }
    if (shown.isEmpty())
        return;
    for (Recording &recording : recordings) {
        if (!recording.transcriptSegments.isEmpty())
            continue;
        if (const auto found = shown.constFind(recording.id); found != shown.cend())
            recording.transcriptSegments = *found; // shared, not copied
    }
}

Recording RecordingsModel::recordingFromRemote(const RemoteRecording &remote) const
{
    return convertedRecording(remote, m_workspace.currentUserID());
}

// What a full merge works from, taken on the main thread.
struct ListingMergeInput
{
    std::vector<Recording> local; // the shown owner's, none of them dismissed
    QHash<QString, RecordingDismissal> dismissals;
    QHash<QString, LiveOutline> knownOutlines;
    std::optional<QString> currentUser;
};

namespace {

struct MergeResult
{
    std::vector<Recording> merged;
    QSet<QString> remoteIDs;
};

// The merge itself: no state of the model, so it runs on any thread.
MergeResult computeMerge(const std::vector<RemoteRecording> &listing, ListingMergeInput input)
{
    QHash<QString, Recording> byID;
    byID.reserve(qsizetype(input.local.size() + listing.size()));
    for (Recording &recording : input.local)
        if (!byID.contains(recording.id))
            byID.insert(recording.id, std::move(recording));

    MergeResult result;
    result.remoteIDs.reserve(qsizetype(listing.size()));
    for (const RemoteRecording &remote : listing) {
        // The client's listing holds each id once; should one come twice, the first wins.
        if (remote.id.isEmpty() || input.dismissals.contains(remote.id) || result.remoteIDs.contains(remote.id))
            continue;
        result.remoteIDs.insert(remote.id);
        auto found = byID.find(remote.id);
        if (found != byID.end())
            *found = mergedRecording(std::move(*found), remote, input.currentUser);
        else
            found = byID.insert(remote.id, convertedRecording(remote, input.currentUser));
        if (!found->liveOutline) {
            if (const auto outline = input.knownOutlines.constFind(remote.id); outline != input.knownOutlines.cend())
                found->liveOutline = *outline;
        }
    }

    // Recordings only on this computer stay; a cloud recording without a local copy that
    // left the listing (deleted on another device) goes.
    result.merged.reserve(std::size_t(byID.size()));
    for (Recording &recording : byID)
        result.merged.push_back(std::move(recording));
    byID.clear();
    sortInRecordingOrder(result.merged);
    return result;
}

} // namespace

std::optional<RecordingsModel::FullMerge> RecordingsModel::beginRecordingListing(const std::vector<RemoteRecording> &listing,
                                                                                std::vector<Recording> local,
                                                                                qint64 sequence)
{
    // An answer older than one already applied changes nothing.
    if (sequence <= m_books.appliedActiveRecordingListing)
        return std::nullopt;
    m_books.appliedActiveRecordingListing = sequence;
    // A local change made after the listing was asked for: the listing may only add.
    if (m_books.lastRecordingMutation >= sequence) {
        addCloudOnlyRecordings(listing, sequence);
        return std::nullopt;
    }
    m_books.recordingMutationByID.clear();

    QSet<QString> listedIDs;
    listedIDs.reserve(qsizetype(listing.size()));
    for (const RemoteRecording &remote : listing)
        listedIDs.insert(remote.id);
    // Recordings restored on another device come back from their files.
    for (const QString &id : m_library.settleTrashedDismissals(listedIDs, sequence)) {
        std::erase_if(local, [&](const Recording &recording) { return recording.id == id; });
        if (std::optional<Recording> returned = readLocalRecord(id); returned && ownedByShownWorkspace(*returned))
            local.push_back(std::move(*returned));
    }

    const QHash<QString, RecordingDismissal> &dismissals = m_state.recordingDismissals.get();
    std::erase_if(local, [&](const Recording &recording) { return dismissals.contains(recording.id); });

    // Outlines the detail page or the list already know, which a listing never carries.
    QHash<QString, LiveOutline> knownOutlines;
    for (const Recording &recording : m_state.detailRecordings.get()) {
        if (recording.liveOutline && !knownOutlines.contains(recording.id))
            knownOutlines.insert(recording.id, *recording.liveOutline);
    }
    for (const Recording &recording : m_state.recordings.get()) {
        if (recording.liveOutline && !knownOutlines.contains(recording.id))
            knownOutlines.insert(recording.id, *recording.liveOutline);
    }
    return FullMerge{std::make_shared<ListingMergeInput>(ListingMergeInput{std::move(local), dismissals, std::move(knownOutlines),
                                                             m_workspace.currentUserID()}),
                     m_state.selectedRecordingID.get()};
}

void RecordingsModel::applyRecordingListing(const std::vector<RemoteRecording> &listing, std::vector<Recording> local,
                                           qint64 sequence)
{
    std::optional<FullMerge> merge = beginRecordingListing(listing, std::move(local), sequence);
    if (!merge)
        return;
    MergeResult result = computeMerge(listing, std::move(*merge->input));
    publishMerge(std::move(result.merged), std::move(result.remoteIDs), merge->previousSelection);
}

QCoro::Task<void> RecordingsModel::applyRecordingListingInBackground(std::vector<RemoteRecording> listing,
                                                                    std::vector<Recording> local, qint64 sequence)
{
    // Ten thousand listed recordings take over ten milliseconds to free: on the pool too,
    // however this ends.
    const auto freed = qScopeGuard([&listing] { releaseOnPool(std::move(listing)); });
    std::optional<FullMerge> merge = beginRecordingListing(listing, std::move(local), sequence);
    if (!merge)
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    // Ten thousand recordings take tens of milliseconds to merge: on the pool. The listing
    // stays in this frame, untouched here until the merge is back.
    auto compute = [&listing, input = merge->input] { return computeMerge(listing, std::move(*input)); };
    QCoro::Task<MergeResult> merging = runOnPool(std::move(compute));
    MergeResult result = co_await std::move(merging);
    if (!guard.alive())
        co_return;
    // A newer listing was applied meanwhile: it knows better.
    if (m_books.appliedActiveRecordingListing != sequence)
        co_return;
    // A local change meanwhile: the listing may only add what is missing.
    if (m_books.lastRecordingMutation >= sequence) {
        addCloudOnlyRecordings(listing, sequence);
        co_return;
    }
    // Recordings dismissed meanwhile stay out.
    const QHash<QString, RecordingDismissal> &dismissals = m_state.recordingDismissals.get();
    std::erase_if(result.merged, [&](const Recording &recording) { return dismissals.contains(recording.id); });
    result.remoteIDs.removeIf([&](const QString &id) { return dismissals.contains(id); });
    publishMerge(std::move(result.merged), std::move(result.remoteIDs), merge->previousSelection);
}

void RecordingsModel::publishMerge(std::vector<Recording> merged, QSet<QString> remoteIDs,
                                  const std::optional<QString> &previousSelection)
{
    m_books.remoteRecordingIDs = std::move(remoteIDs);
    m_state.hasListedCloudRecordings.set(true);
    keepShownTranscripts(merged);
    // The list this one replaces is taken apart on the pool: a large library's thousands
    // of records would otherwise be freed between two frames.
    releaseOnPool(m_state.recordings.exchange(std::move(merged)));

    if (m_host.isLiveRecordingBusy()) {
        m_state.selectedRecordingID.set(m_host.activeRecordingID() ? m_host.activeRecordingID()
                                                                          : previousSelection);
        loadOpenedRecordingOutlineAfterListing();
        return;
    }
    const std::vector<Recording> &shown = m_state.recordings.get();
    const bool keepsSelection = previousSelection && std::ranges::any_of(shown, [&](const Recording &recording) {
                                    return recording.id == *previousSelection;
                                });
    if (!keepsSelection)
        m_state.selectedRecordingID.set(shown.empty() ? std::nullopt : std::optional(shown.front().id));
    loadOpenedRecordingOutlineAfterListing();
}

void RecordingsModel::addCloudOnlyRecordings(const std::vector<RemoteRecording> &listing, qint64 sequence)
{
    QSet<QString> shownIDs;
    for (const Recording &recording : m_state.recordings.get())
        shownIDs.insert(recording.id);
    const QHash<QString, RecordingDismissal> &dismissals = m_state.recordingDismissals.get();

    std::vector<Recording> added;
    for (const RemoteRecording &remote : listing) {
        if (remote.id.isEmpty() || shownIDs.contains(remote.id) || dismissals.contains(remote.id))
            continue;
        if (m_books.recordingMutationByID.value(remote.id, 0) >= sequence)
            continue;
        // A recording with a file here is this computer's to show, not the listing's.
        if (readLocalRecord(remote.id))
            continue;
        shownIDs.insert(remote.id);
        added.push_back(recordingFromRemote(remote));
    }
    // A listing that may only add still counts as one for the detail page's outline.
    const auto afterListing = qScopeGuard([this] { loadOpenedRecordingOutlineAfterListing(); });
    if (added.empty())
        return;

    for (const Recording &recording : added)
        m_books.remoteRecordingIDs.insert(recording.id);
    keepShownTranscripts(added);
    m_state.recordings.modify([&](std::vector<Recording> &recordings) {
        recordings.insert(recordings.end(), std::make_move_iterator(added.begin()),
                          std::make_move_iterator(added.end()));
        sortInRecordingOrder(recordings);
        return true;
    });
    if (!m_host.isLiveRecordingBusy() && !m_state.selectedRecordingID.get())
        m_state.selectedRecordingID.set(m_state.recordings.get().front().id);
}

QCoro::Task<void> RecordingsModel::relistRecordings()
{
    if (m_workspace.isAnonymousWorkspace() || !m_workspace.hasAPICredentials())
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    const qint64 sequence = m_workspace.takeListingNumber();
    const SessionAPIClient client = m_workspace.apiClient();
    std::vector<RemoteRecording> listing;
    try {
        listing = co_await client.listRecordings();
    } catch (...) {
        co_return; // a later listing brings the library up to date
    }
    if (!guard.alive())
        co_return;
    std::vector<Recording> local = co_await loadShownLocalRecordings();
    if (!guard.alive())
        co_return;
    co_await applyRecordingListingInBackground(std::move(listing), std::move(local), sequence);
}

void RecordingsModel::noteRecordingTitleChange(const QString &recordingID)
{
    stampRecordingChange(recordingID);
    m_books.recordingTitleChangeByID.insert(recordingID, m_workspace.lastListingNumber());
}

QCoro::Task<void> RecordingsModel::applyRestoredRecording(Recording restored, std::optional<RemoteRecording> remote,
                                                         std::optional<QString> courseSpaceID,
                                                         std::optional<QString> notebookID)
{
    const QString id = restored.id;
    stampRecordingChange(id);

    if (const auto dismissal = m_state.recordingDismissals.get().constFind(id);
        dismissal != m_state.recordingDismissals.get().cend()
        && (dismissal->reason == RecordingDismissal::Reason::cloudTrashed
            || dismissal->reason == RecordingDismissal::Reason::cloudDeleted)) {
        m_state.recordingDismissals.modify([&](QHash<QString, RecordingDismissal> &all) { all.remove(id); });
        persistRecordingDismissals();
    }

    const std::optional<Recording> localRecord = readLocalRecord(id);
    Recording recording = localRecord.value_or(std::move(restored));
    recording.trashedAt.reset();
    recording.trashGroupId.reset();
    recording.purgeAfter.reset();
    recording.trashGroupState.reset();
    recording.purgeInProgress.reset();
    if (remote) {
        recording.courseSpaceId = remote->courseSpaceId;
        recording.notebookId = remote->notebookId;
    } else if (courseSpaceID) {
        recording.courseSpaceId = courseSpaceID;
        recording.notebookId = notebookID;
    }
    if (localRecord) {
        try {
            LocalRecordingStore::save(recording);
        } catch (const std::exception &error) {
            // The lists show it restored either way; the next listing brings the file along.
            qCWarning(workbenchLog, "a restored recording's metadata could not be written: %s", error.what());
        }
    }

    m_library.removeFromTrashedRecordings({id});
    m_books.remoteRecordingIDs.insert(id);
    if (!m_state.recordingDismissals.get().contains(id)) {
        m_state.recordings.modify([&](std::vector<Recording> &recordings) {
            std::erase_if(recordings, [&](const Recording &r) { return r.id == id; });
            recordings.push_back(std::move(recording));
            sortInRecordingOrder(recordings);
            return true;
        });
    }
    // Without the service's record, a listing tells where the recording is filed now.
    if (!remote)
        co_await relistRecordings();
}
