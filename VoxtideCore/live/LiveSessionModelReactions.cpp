// How the model follows what it does not cause itself: the capture coordinator's
// callbacks, the realtime session's and the player's published values, the network path
// and the wake from sleep.

#include "live/LiveSessionModel.h"

#include "audio/AudioCaptureCoordinator.h"
#include "foundation/MainThreadRelay.h"
#include "live/LiveSessionHost.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/NetworkReachability.h"
#include "workspace/SleepWakeMonitor.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"
#include "workspace/WorkbenchPlatform.h"
#include "workspace/WorkbenchTimings.h"

#include <system_error>

void LiveSessionModel::installCaptureCallbacks()
{
    // Each callback reaches the model in a call of its own from the event loop, dropped
    // once the model is gone; onFrame comes from the capture thread.
    const std::shared_ptr<MainThreadRelay> relay = m_relay;
    m_audio->setOnInputDevicesChanged([this, relay] { relay->post([this] { refreshMicrophones(); }); });
    refreshMicrophones();

    m_audio->setOnFrame([this, relay](const NormalizedAudioFrame &frame) {
        relay->post([this, frame] {
            clearSilentInputWarning();
            // Otherwise the frame goes nowhere: it is already in the recording file. A frame
            // captured before a pause or stop that is only arriving now still goes.
            const bool flowing = !m_session.isTranslationPaused.get() && !m_lifecycle.isStopping();
            if (m_session.isRecording.get() && (flowing || frame.sequence < m_books.forwardFramesBelow))
                m_realtime->sendAudio(frame.sequence, frame.presentationTimeMs, frame.pcm16le24KhzMono);
        });
    });
    m_audio->setOnCaptureError([this, relay](std::exception_ptr error) {
        relay->post([this, error] { handleCaptureError(error); });
    });
    m_audio->setOnSilentInput([this, relay](const QString &name) {
        relay->post([this, name] { showSilentInputWarning(name); });
    });
    m_audio->setOnMicrophoneMoved([this, relay](const MicrophoneDevice &from, const MicrophoneDevice &to, bool notify) {
        relay->post([this, from = from.name, to = to.name, notify] { announceMicrophoneFallback(from, to, notify); });
    });
}

void LiveSessionModel::afterCapturedFrames(std::function<void()> work)
{
    // The capture thread hands its frames over in the order it numbers them, and so does
    // the relay: once the thread is idle, every frame numbered so far is queued ahead of
    // anything posted now.
    m_audio->waitForCapturedBuffers();
    m_books.forwardFramesBelow = m_audio->sequence();
    m_relay->post([this, work = std::move(work)] {
        m_books.forwardFramesBelow = 0;
        work();
    });
}

QCoro::Task<void> LiveSessionModel::capturedFramesHandled()
{
    const RealtimeWaiter handled;
    afterCapturedFrames([handled] { handled.finish(); });
    co_await handled;
}

void LiveSessionModel::subscribeToRealtime()
{
    RealtimeSessionController *realtime = m_realtime.get();
    const auto mirrorSource = [this, realtime] {
        const std::optional<TranscriptSegment> &segment = realtime->sourceTranscript();
        m_captions.sourceText.set(segment ? segment->text : QString());
    };
    connect(realtime, &RealtimeSessionController::sourceTranscriptChanged, this, mirrorSource);
    mirrorSource();

    connect(realtime, &RealtimeSessionController::translationsChanged, this, &LiveSessionModel::mirrorTranslations);
    connect(realtime, &RealtimeSessionController::translationsCleared, this, &LiveSessionModel::mirrorTranslations);
    mirrorTranslations();

    connect(realtime, &RealtimeSessionController::transcriptSegmentsChanged, this,
            [this, realtime](const TranscriptSegmentsChange &change) {
                const std::vector<TranscriptSegment> &segments = realtime->transcriptSegments();
                // The transcript says whether the event changed anything, without a copy of
                // a long transcript to compare with.
                m_captions.transcriptSegments.modify(
                    [&](CaptionTranscript &transcript) { return transcript.apply(change, segments); });
                updateActiveRecordingTranscript(segments, change);
            });
    m_captions.transcriptSegments.set(CaptionTranscript(realtime->transcriptSegments()));
    updateActiveRecordingTranscript(realtime->transcriptSegments());

    const auto mirrorSummary = [this, realtime] { m_host.setLiveSummary(realtime->liveSummary()); };
    connect(realtime, &RealtimeSessionController::liveSummaryChanged, this, mirrorSummary);
    mirrorSummary();

    const auto mirrorOutline = [this, realtime] { m_host.setLiveOutline(realtime->liveOutline()); };
    connect(realtime, &RealtimeSessionController::liveOutlineChanged, this, mirrorOutline);
    mirrorOutline();

    const auto mirrorGlossary = [this, realtime] {
        m_session.glossarySnapshotVersion.set(realtime->glossarySnapshotVersion());
        m_session.glossarySelectedTermCount.set(realtime->glossarySelectedTermCount());
    };
    connect(realtime, &RealtimeSessionController::glossaryChanged, this, mirrorGlossary);
    mirrorGlossary();
}

void LiveSessionModel::mirrorTranslations()
{
    std::map<LanguageCode, QString> texts;
    for (const auto &[language, segment] : m_realtime->translations())
        texts.emplace(language, segment.text);
    m_captions.translations.set(std::move(texts));
}

void LiveSessionModel::clearSilentInputWarning()
{
    const std::optional<QString> warning = std::exchange(m_books.silentInputWarning, std::nullopt);
    // A banner that shows another text meanwhile stays.
    if (warning && m_workspace.banner().bannerError.get() == warning)
        m_workspace.bannerSink().report(std::nullopt);
}

void LiveSessionModel::showSilentInputWarning(const QString &deviceName)
{
    if (!m_session.isRecording.get() || m_lifecycle.isStopping() || m_session.isTranslationPaused.get())
        return;
    const QString text = QStringLiteral("No audio is coming from ") + deviceName
                         + QStringLiteral(". Another app may be using it. Choose another microphone in the audio "
                                          "source menu.");
    m_books.silentInputWarning = text;
    m_workspace.bannerSink().report(text);
}

namespace {

// Follows one change of the session's segment list in a recording's copy of it, touching
// only the segments concerned: a lecture holds many thousands of segments, and a copy of
// them all for every caption event would cost more than everything else the event does.
// `current` is the list after the change; a change that does not fit the copy (it missed
// one) makes it take the whole list.
void followTranscriptChange(QList<TranscriptSegment> &copy, const TranscriptSegmentsChange &change,
                            const std::vector<TranscriptSegment> &current)
{
    using Kind = TranscriptSegmentsChange::Kind;
    if (!change.fitsCopyOf(copy.size(), qsizetype(current.size()))) {
        copy = QList<TranscriptSegment>(current.begin(), current.end());
        return;
    }
    switch (change.kind) {
    case Kind::inserted:
        copy.insert(change.index, current[size_t(change.index)]);
        return;
    case Kind::updated:
        copy[change.index] = current[size_t(change.index)];
        return;
    case Kind::moved:
        copy.remove(change.from);
        copy.insert(change.index, current[size_t(change.index)]);
        return;
    case Kind::reset:
        break;
    }
    copy = QList<TranscriptSegment>(current.begin(), current.end());
}

} // namespace

void LiveSessionModel::updateActiveRecordingTranscript(const std::vector<TranscriptSegment> &segments,
                                                     const TranscriptSegmentsChange &change)
{
    if (!m_books.activeRecording)
        return;
    Recording &recording = *m_books.activeRecording;
    followTranscriptChange(recording.transcriptSegments, change, segments);
    recording.transcriptSyncedAt = std::nullopt;
    recording.durationMs
        = std::max(recording.durationMs, m_books.finishingDurationMs.value_or(m_audio->mediaClockMs()));

    // Changes in between are coalesced into the one save that follows the first.
    if (m_books.liveTranscriptSaveTask)
        return;
    m_books.liveTranscriptSaveTask = TaskHandle::make();
    saveLiveTranscriptLater(m_books.liveTranscriptSaveTask);
}

QCoro::Task<void> LiveSessionModel::saveLiveTranscriptLater(TaskHandle handle)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // Also a cancelled wait saves: what changed must reach the disk.
    (void)co_await m_platform.clock().sleep(handle, m_timings.liveTranscriptSaveInterval);
    if (!guard.alive())
        co_return;
    if (m_books.liveTranscriptSaveTask == handle)
        m_books.liveTranscriptSaveTask = {};
    const std::optional<Recording> &recording = m_books.activeRecording;
    if (!recording || recording->id != m_books.activeRecordingID)
        co_return;
    // Encoded and written off the main thread: a three-hour transcript takes tens of
    // milliseconds. The copy shares the segments; the next change copies them once.
    const QString id = recording->id;
    QCoro::Task<void> saving = LocalRecordingStore::saveInBackground(*recording);
    std::optional<QString> failure;
    try {
        co_await std::move(saving);
    } catch (const std::system_error &error) {
        qCWarning(workbenchLog, "live transcript not saved: %s", error.what());
        failure = QString::fromStdString(error.code().message());
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "live transcript not saved: %s", error.what());
        failure = QString::fromUtf8(error.what());
    }
    if (!guard.alive() || m_books.activeRecordingID != id)
        co_return;
    if (!failure) {
        m_books.failedTranscriptRecordingID.reset();
        co_return;
    }
    // Said once until a save succeeds again; the stop saves the recording once more and
    // its final message tells how that went.
    const bool alreadyFailing = m_books.failedTranscriptRecordingID == id;
    m_books.failedTranscriptRecordingID = id;
    if (!alreadyFailing && !m_lifecycle.isStopping())
        m_workspace.bannerSink().report(
            QStringLiteral("The transcript could not be saved: %1. Captions continue, and saving is tried again.")
                .arg(*failure));
}
