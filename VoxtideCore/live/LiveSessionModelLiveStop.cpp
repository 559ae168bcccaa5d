// Stopping a live session: the recording completed, saved and queued for upload.

#include "live/LiveSessionModel.h"

#include "api/SessionAPIClient.h"
#include "audio/AudioCaptureCoordinator.h"
#include "audio/RecordingWriter.h"
#include "live/LiveSessionHost.h"
#include "model/LocalIdentity.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteStoreEngine.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/LocalRecordingStore.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"
#include "workspace/WorkbenchPlatform.h"

#include <QFileInfo>

#include <system_error>

#include <algorithm>

namespace {

const QString uploadNotQueuedText = QStringLiteral("Recording was saved, but its cloud upload could not be queued");
const QString audioFailedText = QStringLiteral("The audio recording failed. The transcript was saved.");
const QString transcriptFailedText
    = QStringLiteral("The transcript could not be saved: %1. The audio recording was saved.");
const QString bothFailedText = QStringLiteral("The audio recording and the transcript could not be saved: %1.");
const QString audioWriteFailingText
    = QStringLiteral("The audio recording could not be saved: %1. Captions continue, but the audio from here on is lost.");

// The account whose cloud the recording's audio goes to: the owner fixed when the
// recording started, never whoever is signed in when it stops, so that audio recorded
// for one account cannot be queued under another after a switch. Recordings of the
// signed-out workspace have no such account.
std::optional<QString> uploadOwner(const std::optional<Recording> &recording, const QString &anonymousOwnerID)
{
    if (!recording || recording->isOwned(std::nullopt, anonymousOwnerID))
        return std::nullopt;
    if (LocalIdentity::isAnonymousOwnerID(*recording->ownerId))
        return std::nullopt;
    return recording->ownerId;
}

// The cause a recording writer's failure gives last ("Cannot write audio: No space left
// on device" ends in the system's own words).
QString causeOf(const QString &reason)
{
    const qsizetype colon = reason.lastIndexOf(QLatin1StringView(": "));
    return colon >= 0 ? reason.sliced(colon + 2) : reason;
}

// The final save of a stopped recording; its failure's cause, or nullopt once it is written.
QCoro::Task<std::optional<QString>> saveStoppedRecording(Recording recording)
{
    try {
        co_await LocalRecordingStore::saveInBackground(std::move(recording));
    } catch (const std::system_error &error) {
        // The copy saved during the session stays on disk.
        qCWarning(workbenchLog, "the stopped recording was not saved: %s", error.what());
        co_return QString::fromStdString(error.code().message());
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "the stopped recording was not saved: %s", error.what());
        co_return QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

} // namespace

void LiveSessionModel::installRecordingFailureReport()
{
    // The coordinator reports on the main thread, once per recording, while that
    // recording is still the active one: a stop waits for the file to finish before it
    // lets the recording go.
    m_audio->setOnRecordingFailure([this](const RecordingWriteError &error) {
        qCWarning(workbenchLog, "the audio of the live recording could not be written: %s",
                  qUtf8Printable(error.reason()));
        if (!m_books.activeRecordingID)
            return;
        m_books.failedAudioRecordingID = m_books.activeRecordingID;
        m_books.audioFailureCause = causeOf(error.reason());
        // While the session runs the user learns of it at once; a stop under way says
        // it in its own final message.
        if (!m_lifecycle.isStopping())
            m_workspace.bannerSink().report(audioWriteFailingText.arg(m_books.audioFailureCause));
    });
}

QCoro::Task<void> LiveSessionModel::stopLiveSession()
{
    if (!m_lifecycle.beginStop())
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    const bool connectionWasLost = m_realtime->hasLostConnection();
    cancelReconnect();
    const std::optional<QString> recordingID = m_books.activeRecordingID;
    // Before anything stops the capture: afterwards the clock says nothing of this take.
    const qint64 capturedMs = m_audio->mediaClockMs();
    m_clock.elapsedMs.set(capturedMs);
    m_books.finishingDurationMs = capturedMs;
    m_audio->stop();
    m_session.isFinishingRecording.set(true);

    // What was captured before the stop goes to the service before its close message.
    co_await capturedFramesHandled();
    if (!guard.alive())
        co_return;
    co_await m_realtime->stop();
    if (!guard.alive())
        co_return;
    co_await m_audio->waitForRecordingFinish();
    if (!guard.alive())
        co_return;

    // The file is complete: a failure of its writer has been reported by now.
    const bool audioFailed = recordingID && m_books.failedAudioRecordingID == recordingID;
    if (audioFailed)
        m_books.failedAudioRecordingID.reset();
    m_books.failedTranscriptRecordingID.reset();
    const std::optional<QString> owner = uploadOwner(m_books.activeRecording, m_workspace.anonymousOwnerId());

    m_session.isRecording.set(false);
    m_session.isTranslationPaused.set(false);
    m_clock.elapsedMs.set(0);
    m_books.finishingDurationMs.reset();
    m_books.activeRecordingID.reset();
    std::optional<QCoro::Task<std::optional<QString>>> finalSave;
    if (m_books.activeRecording)
        finalSave.emplace(finalizeStoppedRecording(*m_books.activeRecording, capturedMs));
    m_books.activeRecording.reset();

    m_lifecycle.handOver();
    m_session.hasStopWrappingUp.set(true);
    resetMicrophoneToDefault();
    resetInputKindToDefault();
    m_session.isFinishingRecording.set(false);

    const std::optional<QString> signedInUser = m_workspace.currentUserID();
    // Taken with the user: the title is asked for only while that account is still shown.
    const ResumeGuard signedInGuard = m_workspace.guard(this);

    // The quit waits for the stops to settle: by then the recording must be on disk.
    co_await LocalRecordingStore::waitForBackgroundSaves();
    if (!guard.alive())
        co_return;
    // What the final save says: the transcript is saved only once that copy is written.
    std::optional<QString> transcriptFailure;
    if (finalSave) {
        transcriptFailure = co_await std::move(*finalSave);
        if (!guard.alive())
            co_return;
    }

    if (recordingID && audioFailed && transcriptFailure) {
        m_workspace.bannerSink().report(bothFailedText.arg(*transcriptFailure));
    } else if (recordingID && audioFailed) {
        m_workspace.bannerSink().report(audioFailedText);
    } else if (recordingID && transcriptFailure) {
        m_workspace.bannerSink().report(transcriptFailedText.arg(*transcriptFailure));
    }
    if (recordingID && !audioFailed && owner) {
        const QUrl audioFile = LocalRecordingStore::audioFileURL(*recordingID);
        if (QFileInfo::exists(audioFile.toLocalFile())) {
            try {
                if (m_books.beforeQueueingStoppedUpload) {
                    // A copy: the hook may replace itself while it runs.
                    const std::function<QCoro::Task<void>()> hook = m_books.beforeQueueingStoppedUpload;
                    co_await hook();
                    if (!guard.alive())
                        co_return;
                }
                (void)co_await m_noteStore.enqueueAudioUpload(
                    *recordingID, *owner, QFileInfo(audioFile.toLocalFile()).fileName(),
                    LocalRecordingStore::contentType(audioFile), NoteStoreEngine::newIdentifier());
            } catch (const std::exception &error) {
                qCWarning(workbenchLog, "the stopped recording's upload was not queued: %s", error.what());
                if (guard.alive())
                    m_workspace.bannerSink().report(uploadNotQueuedText);
            }
            if (!guard.alive())
                co_return;
        }
    }

    m_lifecycle.settle();
    m_session.resumeStopSettlementWaiters();

    if (recordingID && connectionWasLost) {
        // The close handshake could not reach the service, so the session is ended here.
        try {
            const SessionAPIClient client = m_workspace.apiClient();
            co_await client.endSession(*recordingID);
        } catch (const std::exception &error) {
            qCDebug(workbenchLog, "the stopped session was not ended on the server: %s", error.what());
        }
        if (!guard.alive())
            co_return;
    }

    if (recordingID && signedInUser) {
        co_await m_host.drainAudioUploadOutbox();
        if (!guard.alive())
            co_return;
        co_await m_host.reconcileTranscript();
        if (!guard.alive())
            co_return;
        if (signedInGuard.current())
            m_host.startTitlePolling(*recordingID);
    }

    if (m_host.selectedRecordingID() == recordingID) {
        co_await m_host.loadRecordingInsights(recordingID.value_or(QString()));
        if (!guard.alive())
            co_return;
    }

    m_lifecycle.wrapUp();
    m_session.hasStopWrappingUp.set(m_lifecycle.hasStopWrappingUp());
}

QCoro::Task<std::optional<QString>> LiveSessionModel::finalizeStoppedRecording(Recording recording, qint64 durationMs)
{
    recording.durationMs = std::max(recording.durationMs, durationMs);
    const std::vector<TranscriptSegment> &segments = m_realtime->transcriptSegments();
    recording.transcriptSegments = QList<TranscriptSegment>(segments.begin(), segments.end());
    // After a switch of account during the session, the recording is its owner's alone:
    // saved, but neither listed, selected nor shown in the other account's workspace.
    const bool shown = m_host.belongsToShownWorkspace(recording);
    if (shown) {
        // Only what differs from the shown transcript counts as changed for the caption views.
        m_captions.transcriptSegments.modify(
            [&segments](CaptionTranscript &transcript) { return transcript.assign(segments); });
    }
    recording.transcriptSyncedAt.reset();
    recording.endedAt = m_platform.clock().now();
    const std::optional<LiveOutline> &outline = m_realtime->liveOutline();
    if (outline && (!outline->recordingId() || outline->recordingId() == recording.id))
        recording.liveOutline = outline;

    // Off the main thread: a long lecture's transcript takes a while to encode and write.
    // The stop waits for it before the recording counts as settled.
    QCoro::Task<std::optional<QString>> saving = saveStoppedRecording(recording);

    if (!shown)
        return saving;
    m_host.showStoppedRecording(std::move(recording));
    return saving;
}

QCoro::Task<void> LiveSessionModel::waitForStopsToSettle()
{
    const ResumeGuard guard = m_workspace.guard(this);
    // A session started after the wait began does not prolong it.
    const int starts = m_lifecycle.starts();
    while (m_lifecycle.hasStopSettling() || (m_session.isRecording.get() && m_lifecycle.starts() == starts)) {
        const RealtimeWaiter waiter = m_session.addStopSettlementWaiter();
        co_await waiter;
        if (!guard.alive())
            co_return;
    }
}
