// What the live session answers the recordings and the notes: whether and under which id a
// recording runs, and the live page, which shows a past recording while nothing records.

#include "live/LiveSessionModel.h"

bool LiveSessionModel::isLiveRecordingBusy() const
{
    return m_session.isRecording.get() || m_books.activeRecordingID || m_lifecycle.isStopping()
           || m_lifecycle.hasStopWrappingUp();
}

void LiveSessionModel::applyRecordingSettings(const Recording &applied)
{
    // Biology and chemistry are offered as the combined subject.
    m_capture.subject.set(selectableSubject(applied.subject));
    m_session.glossarySnapshotVersion.set(applied.glossarySnapshotVersion);
    m_session.glossarySelectedTermCount.set(applied.glossarySelectedTermCount);
    if (!applied.targetLanguages.empty()) {
        const QList<LanguageCode> targets(applied.targetLanguages.cbegin(), applied.targetLanguages.cend());
        m_capture.targetLanguages.set(targets);
        if (!targets.contains(m_capture.selectedOutput.get()))
            m_capture.selectedOutput.set(targets.first());
    }
    m_capture.sourceLanguage.set(applied.sourceLanguage);
    // The recording's input kind is not the user's own choice.
    m_capture.isSettingInputKind = true;
    m_capture.inputKind.set(applied.inputKind);
    m_capture.isSettingInputKind = false;
}

std::optional<QString> LiveSessionModel::activeRecordingID() const
{
    return m_books.activeRecordingID;
}

const Recording *LiveSessionModel::activeRecording() const
{
    return m_books.activeRecording ? &*m_books.activeRecording : nullptr;
}

const CaptionTranscript &LiveSessionModel::shownTranscript() const
{
    return m_captions.transcriptSegments.get();
}

void LiveSessionModel::showTranscript(CaptionTranscript transcript)
{
    m_captions.transcriptSegments.set(std::move(transcript));
}

LanguageCode LiveSessionModel::selectedOutputLanguage() const
{
    return m_capture.selectedOutput.get();
}

bool LiveSessionModel::isRecording() const
{
    return m_session.isRecording.get();
}
