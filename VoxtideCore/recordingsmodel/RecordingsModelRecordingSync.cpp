// The cloud copies of finished recordings: the audio upload outbox drained into cloud
// storage, and the final transcript reconciled with the service.

#include "recordingsmodel/RecordingsModel.h"

#include "foundation/PollUntil.h"
#include "foundation/WireDate.h"
#include "model/APIClientError.h"
#include "model/LibraryErrorCode.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/SyncError.h"
#include "recordings/LocalRecordingStore.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/FailureDescription.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"
#include "workspace/WorkbenchPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// One page of the outbox per drain; the rest waits for the next drain.
constexpr int uploadsReadPerDrain = 20;
// How often an upload the user asked for looks whether the drain before it has ended.
constexpr std::chrono::milliseconds uploadIdlePollInterval(20);

const QString uploadRetryingText = QStringLiteral("Recording remains local; cloud upload will retry automatically");
const QString uploadFileUnavailableText = QStringLiteral("The local recording file is unavailable");

// How long an upload that has failed `failedAttempts` times waits before the next try.
std::chrono::milliseconds uploadRetryDelay(qint64 failedAttempts)
{
    std::chrono::milliseconds delay = RecordingsBookkeeping::audioUploadFirstRetry;
    for (qint64 attempt = 1; attempt < failedAttempts && delay < RecordingsBookkeeping::audioUploadLongestRetry;
         ++attempt)
        delay *= 2;
    return std::min(delay, RecordingsBookkeeping::audioUploadLongestRetry);
}

bool hasFinalSegment(const Recording &recording)
{
    return std::any_of(recording.transcriptSegments.cbegin(), recording.transcriptSegments.cend(),
                       [](const TranscriptSegment &segment) { return segment.isFinal; });
}

} // namespace

// --- audio upload ----------------------------------------------------------------------

QCoro::Task<void> RecordingsModel::drainAudioUploadOutbox()
{
    const std::optional<QString> owner = m_workspace.currentUserID();
    if (!owner || m_books.isUploadingAudio)
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    m_books.isUploadingAudio = true;

    const std::optional<bool> retrying = co_await uploadQueuedRows(*owner, uploadsReadPerDrain, std::nullopt, guard);
    if (!retrying)
        co_return;
    if (*retrying)
        m_workspace.bannerSink().report(uploadRetryingText);
    m_books.isUploadingAudio = false;
}

QCoro::Task<void> RecordingsModel::uploadRecordingAudioNow(QString recordingID)
{
    const std::optional<QString> owner = m_workspace.currentUserID();
    if (!owner)
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    // One upload at a time: two of the same row would race for its queue entry.
    const QPointer<RecordingsModel> self(this);
    std::function<bool()> idle = [self] { return !self || !self->m_books.isUploadingAudio; };
    while (m_books.isUploadingAudio) {
        co_await pollUntil(idle, std::chrono::milliseconds(-1), uploadIdlePollInterval);
        if (!guard.current())
            co_return;
    }
    m_books.isUploadingAudio = true;

    const std::optional<bool> uploaded
        = co_await uploadQueuedRows(*owner, std::numeric_limits<int>::max(), recordingID, guard);
    if (uploaded)
        m_books.isUploadingAudio = false;
}

QCoro::Task<std::optional<bool>> RecordingsModel::uploadQueuedRows(QString owner, int limit,
                                                                   std::optional<QString> recordingID,
                                                                   ResumeGuard guard)
{
    std::vector<PendingAudioUpload> rows;
    try {
        rows = co_await m_noteStore.audioUploads(owner, limit);
    } catch (const std::exception &error) {
        // Every later drain meets the same store until it reads again.
        qCWarning(workbenchLog, "the audio upload outbox could not be read: %s", error.what());
    }
    if (!guard.alive())
        co_return std::nullopt;

    // Asked for one recording, the user waits for it: no back-off holds its rows.
    const bool atOnce = recordingID.has_value();
    bool retrying = false;
    for (PendingAudioUpload &row : rows) {
        if (recordingID && row.recordingId != *recordingID)
            continue;
        // Rows are the owner's: after a change of account they wait for the owner's return.
        if (!guard.current())
            break;
        const bool goOn = co_await uploadQueuedAudio(std::move(row), guard, &retrying, atOnce);
        if (!guard.alive())
            co_return std::nullopt;
        if (!goOn)
            break;
    }
    co_return retrying;
}

QCoro::Task<bool> RecordingsModel::uploadQueuedAudio(PendingAudioUpload row, ResumeGuard guard, bool *retrying,
                                                     bool atOnce)
{
    // Read afresh for every row: a dismissal made while an upload ran applies to the next.
    if (!isRecordingKeptOrCloudTrashed(row.recordingId)) {
        try {
            co_await m_noteStore.deleteAudioUpload(row.operationId);
        } catch (const std::exception &error) {
            qCDebug(workbenchLog, "the upload of a dismissed recording stays queued: %s", error.what());
        }
        if (guard.alive())
            m_books.audioUploadRetryAt.remove(row.operationId);
        co_return true;
    }
    const auto retryAt = m_books.audioUploadRetryAt.constFind(row.operationId);
    if (!atOnce && retryAt != m_books.audioUploadRetryAt.cend() && *retryAt > m_clock.monotonicNow())
        co_return true;

    // Only the name counts: the file is always looked for in the recordings folder.
    const QString path = QDir(LocalRecordingStore::recordingsDirectory()).filePath(QFileInfo(row.fileName).fileName());
    if (QFileInfo(row.fileName).fileName().isEmpty() || !QFileInfo(path).isFile()) {
        co_await deferAudioUpload(std::move(row), uploadFileUnavailableText);
        co_return true;
    }

    std::exception_ptr failure;
    try {
        const SessionAPIClient client = m_workspace.apiClient();
        const QUrl file = QUrl::fromLocalFile(path);
        co_await client.uploadRecordingAudio(row.recordingId, file, row.contentType, row.operationId);
        if (!guard.alive())
            co_return false;
        co_await m_noteStore.deleteAudioUpload(row.operationId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.alive())
        co_return false;
    if (!failure) {
        m_books.audioUploadRetryAt.remove(row.operationId);
        co_return true;
    }

    if (isCancellationError(failure))
        co_return false;
    if (const std::optional<AccountRestriction> restriction = accountRestriction(failure)) {
        m_workspace.recordRestriction(*restriction);
        QString description = failureDescription(failure);
        co_await deferAudioUpload(std::move(row), std::move(description));
        co_return false;
    }
    if (isRecordingPurgedError(failure)) {
        try {
            co_await m_noteStore.deleteAudioUpload(row.operationId);
        } catch (const std::exception &error) {
            qCDebug(workbenchLog, "the upload of a purged recording stays queued: %s", error.what());
        }
        if (!guard.alive())
            co_return false;
        m_books.audioUploadRetryAt.remove(row.operationId);
        if (guard.current()) {
            co_await removeLocalRecordingCopy(row.recordingId);
            if (!guard.alive())
                co_return false;
        }
        co_return true;
    }
    // Anything else, a storage refusal or an expired upload address included, may pass:
    // the row stays and is tried again after its wait, and the user learns that the
    // recording is not in the cloud yet. The service purging the recording right now is
    // the one failure not worth a word.
    if (!isPurgeInProgressError(failure))
        *retrying = true;
    QString description = failureDescription(failure);
    co_await deferAudioUpload(std::move(row), std::move(description));
    co_return true;
}

QCoro::Task<void> RecordingsModel::deferAudioUpload(PendingAudioUpload row, QString failure)
{
    qCWarning(workbenchLog, "the audio of recording %s was not uploaded: %s", qUtf8Printable(row.recordingId),
              qUtf8Printable(failure));
    m_books.audioUploadRetryAt.insert(row.operationId,
                                           m_clock.monotonicNow() + uploadRetryDelay(row.attempts + 1));
    try {
        co_await m_noteStore.recordAudioUploadFailure(row.operationId, failure);
    } catch (const std::exception &error) {
        qCDebug(workbenchLog, "an upload failure was not recorded: %s", error.what());
    }
}

// --- transcript reconcile ----------------------------------------------------------------

QCoro::Task<void> RecordingsModel::reconcileTranscript(std::optional<std::vector<Recording>> recordings)
{
    const std::optional<QString> owner = m_workspace.currentUserID();
    if (!owner)
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);

    std::vector<Recording> candidates;
    if (recordings) {
        candidates = std::move(*recordings);
    } else {
        try {
            candidates = co_await LocalRecordingStore::loadAllInBackground();
        } catch (const std::exception &error) {
            qCDebug(workbenchLog, "no recordings to reconcile: %s", error.what());
        }
        if (!guard.alive())
            co_return;
    }

    for (const Recording &listed : candidates) {
        if (listed.ownerId != owner || !listed.endedAt || listed.transcriptSyncedAt || !isRecordingKeptOrCloudTrashed(listed.id))
            continue;
        // Listings leave the transcript out; the file has it.
        QList<TranscriptSegment> segments = listed.transcriptSegments;
        if (!hasFinalSegment(listed)) {
            std::optional<Recording> stored;
            try {
                stored = co_await LocalRecordingStore::loadInBackground(listed.id);
            } catch (const std::exception &error) {
                qCDebug(workbenchLog, "recording %s not reconciled: %s", qUtf8Printable(listed.id), error.what());
            }
            if (!guard.alive())
                co_return;
            if (!stored || stored->transcriptSyncedAt || !hasFinalSegment(*stored))
                continue;
            segments = stored->transcriptSegments;
        }

        std::exception_ptr failure;
        try {
            const SessionAPIClient client = m_workspace.apiClient();
            std::vector<TranscriptSegment> sent(segments.cbegin(), segments.cend());
            co_await client.reconcileTranscriptSegments(listed.id, std::move(sent));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard.alive())
            co_return;

        if (!failure) {
            // Dismissed meanwhile, or another account is signed in now: leave it unmarked.
            if (!isRecordingKeptOrCloudTrashed(listed.id) || !guard.current())
                continue;
            try {
                const QDateTime now = m_clock.now();
                (void)co_await markTranscriptSynced(listed.id, now);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!guard.alive())
                co_return;
            if (!failure)
                continue;
        }

        if (isRecordingPurgedError(failure) && guard.current()) {
            // Gone for good: never sent again.
            try {
                const QDateTime now = m_clock.now();
                (void)co_await markTranscriptSynced(listed.id, now);
            } catch (const std::exception &error) {
                qCDebug(workbenchLog, "a purged recording was not marked synced: %s", error.what());
            }
            if (!guard.alive())
                co_return;
            co_await removeLocalRecordingCopy(listed.id);
            if (!guard.alive())
                co_return;
            continue;
        }
        if (isPurgeInProgressError(failure))
            continue;
        if (const std::optional<AccountRestriction> restriction = accountRestriction(failure))
            m_workspace.recordRestriction(*restriction);
        else if (!isCancellationError(failure))
            qCDebug(workbenchLog, "the transcript reconcile stops at recording %s: %s", qUtf8Printable(listed.id),
                    qUtf8Printable(failureDescription(failure)));
        co_return;
    }
}

QCoro::Task<bool> RecordingsModel::markTranscriptSynced(QString recordingID, QDateTime at)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // The file is patched, never written whole from a copy read before the request: a
    // rename or a title that arrived meanwhile stays, and so does an outline this version
    // cannot read. The model's outline goes in only where the file has none.
    std::optional<LiveOutline> knownOutline;
    if (const Recording *known = recording(recordingID))
        knownOutline = known->liveOutline;
    const QString syncedAt = WireDate::formatISO8601(at);
    // The list shows what the file says: whole seconds.
    at = WireDate::parseISO8601(syncedAt).value_or(at);
    // Named apart from the co_await: g++ 12 destroys a closure built inside a co_await
    // expression twice.
    std::function<void(QJsonObject &)> patch = [syncedAt, knownOutline](QJsonObject &metadata) {
        metadata.insert(QStringLiteral("transcriptSyncedAt"), syncedAt);
        const QJsonValue outline = metadata.value(QLatin1StringView("liveOutline"));
        if (knownOutline && (outline.isUndefined() || outline.isNull()))
            metadata.insert(QStringLiteral("liveOutline"), knownOutline->toJson());
    };
    const bool written = co_await LocalRecordingStore::patchMetadataInBackground(recordingID, std::move(patch));
    if (!guard.alive() || !written)
        co_return written;
    m_state.recordings.modify([&](std::vector<Recording> &listed) {
        bool changed = false;
        for (Recording &entry : listed) {
            if (entry.id != recordingID)
                continue;
            entry.transcriptSyncedAt = at;
            changed = true;
        }
        return changed;
    });
    co_return true;
}
