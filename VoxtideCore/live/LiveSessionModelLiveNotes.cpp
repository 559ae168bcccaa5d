// The live recording as the notes see it: where it stands for a linked note or a quick
// note stamp, and the snapshot a new quick note is anchored to.

#include "live/LiveSessionModel.h"

#include "audio/AudioCaptureCoordinator.h"
#include "realtime/RealtimeSessionController.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchPlatform.h"

#include <algorithm>
#include <span>

// Answers where the live recording stands by reading the shared session state and changing none of
// it. The anchor and the quick-note stamp take their position from one helper, so both follow the
// same clock. The stamp and the snapshot give nothing unless a recording runs and has an id; the
// anchor has no such gate and falls back to a placeholder id.
NoteAnchor LiveSessionModel::activeRecordingAnchor() const
{
    NoteAnchor anchor;
    anchor.recordingId = m_books.activeRecordingID.value_or(QStringLiteral("active-recording"));
    anchor.recordingOffsetMs = currentRecordingPositionMs();
    if (const std::optional<TranscriptSegment> &source = m_realtime->sourceTranscript()) {
        anchor.sourceSegmentId = source->id;
        anchor.sourceTextSnapshot = source->text;
    }
    const LanguageCode output = m_capture.selectedOutput.get();
    const std::map<LanguageCode, TranscriptSegment> &translations = m_realtime->translations();
    // Without a translation for the selected output, the target segment and text stay unset,
    // though the target language is still recorded.
    if (const auto found = translations.find(output); found != translations.end()) {
        anchor.targetSegmentId = found->second.id;
        anchor.targetTextSnapshot = found->second.text;
    }
    anchor.sourceLanguage = m_capture.sourceLanguage.get();
    anchor.targetLanguage = output;
    anchor.recordingUnavailable = false;
    return anchor;
}

qint64 LiveSessionModel::currentRecordingPositionMs() const
{
    // A finishing duration, once set, wins over the media clock: with 90000 set and the clock at
    // 0, the position is 90000.
    if (m_books.finishingDurationMs)
        return *m_books.finishingDurationMs;
    return m_audio->mediaClockMs();
}


std::optional<qint64> LiveSessionModel::quickNoteStampPositionMs(const QString &recordingID) const
{
    // A note linked to another recording gets no stamp, even while this one runs.
    if (!m_session.isRecording.get() || !m_books.activeRecordingID || *m_books.activeRecordingID != recordingID)
        return std::nullopt;
    return std::max<qint64>(currentRecordingPositionMs(), 0);
}

std::optional<Recording> LiveSessionModel::liveRecordingSnapshot() const
{
    if (!m_session.isRecording.get() || !m_books.activeRecordingID)
        return std::nullopt;
    Recording snapshot;
    if (m_books.activeRecording) {
        snapshot = *m_books.activeRecording;
    } else {
        snapshot.id = *m_books.activeRecordingID;
        snapshot.createdAt = m_platform.clock().now();
        snapshot.durationMs = 0;
        snapshot.sourceLanguage = m_capture.sourceLanguage.get();
        snapshot.targetLanguages = {m_capture.selectedOutput.get()};
        snapshot.inputKind = AudioInputKind::microphone;
        snapshot.subject = AcademicSubject::general;
    }
    const std::span<const TranscriptSegment> live = m_captions.transcriptSegments.get().segments();
    // Copied because the span only views the transcript's storage; these segments replace those
    // the stored recording held.
    snapshot.transcriptSegments = QList<TranscriptSegment>(live.begin(), live.end());
    return snapshot;
}
