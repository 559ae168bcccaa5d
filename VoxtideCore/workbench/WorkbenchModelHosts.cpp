// What each model asks of the models above it, answered here by the one that knows: the
// recordings for the insights and the library, the live session for the recordings and the
// notes, the library for the notes.

#include "workbench/WorkbenchModel.h"

bool WorkbenchModel::isLiveRecordingBusy() const
{
    return m_session.isRecording.get() || m_session.activeRecordingID || m_session.isStopping
           || m_session.stopsWrappingUp > 0;
}

void WorkbenchModel::applyRecordingSettings(const Recording &applied)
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

bool WorkbenchModel::isActiveRecording(const QString &id) const
{
    return m_session.activeRecordingID == id;
}

bool WorkbenchModel::libraryListsLoaded() const
{
    return m_libraryModel->libraryListsLoaded();
}

const std::vector<RemoteCourseSpace> &WorkbenchModel::courseSpaces() const
{
    return m_libraryModel->state().courseSpaces.get();
}

bool WorkbenchModel::hasTrashedCourseSpace() const
{
    return m_libraryModel->hasTrashedCourseSpace();
}

std::optional<std::vector<RemoteNotebook>> WorkbenchModel::notebooks(const QString &courseID) const
{
    return m_libraryModel->notebooks(courseID);
}

void WorkbenchModel::containerCreatedOnServer()
{
    m_libraryModel->containerCreatedOnServer();
}

const Recording *WorkbenchModel::recording(const QString &id) const
{
    return m_recordingsModel->recording(id);
}

bool WorkbenchModel::canUseRecordingAI(const QString &recordingID) const
{
    return m_recordingsModel->canUseRecordingAI(recordingID);
}

bool WorkbenchModel::needsRecordingOutline(const QString &recordingID) const
{
    return m_recordingsModel->needsRecordingOutline(recordingID);
}

void WorkbenchModel::applyRecordingOutline(const LiveOutline &outline, const QString &recordingID)
{
    m_recordingsModel->applyRecordingOutline(outline, recordingID);
}

bool WorkbenchModel::isCloudRecording(const QString &id) const
{
    return m_recordingsModel->isCloudRecording(id);
}

Recording WorkbenchModel::recordingFromRemote(const RemoteRecording &remote) const
{
    return m_recordingsModel->recordingFromRemote(remote);
}

const QHash<QString, RecordingDismissal> &WorkbenchModel::recordingDismissals() const
{
    return m_recordingsModel->recordingDismissals();
}

void WorkbenchModel::dismissRecording(const QString &id, RecordingDismissal::Reason reason)
{
    m_recordingsModel->dismissRecording(id, reason);
}

void WorkbenchModel::replaceRecordingDismissals(QHash<QString, RecordingDismissal> dismissals, bool persist)
{
    m_recordingsModel->replaceRecordingDismissals(std::move(dismissals), persist);
}

void WorkbenchModel::stampLocalRecordingChange(const std::optional<QString> &id)
{
    m_recordingsModel->stampLocalRecordingChange(id);
}

void WorkbenchModel::changeShownRecording(const QString &id, const std::function<void(Recording &)> &change)
{
    m_recordingsModel->changeShownRecording(id, change);
}

QCoro::Task<void> WorkbenchModel::removeRecordingFromLists(QString id)
{
    return m_recordingsModel->removeRecordingFromLists(std::move(id));
}

void WorkbenchModel::removeTrashedFromLibrary(const QSet<QString> &ids)
{
    m_recordingsModel->removeTrashedFromLibrary(ids);
}

std::optional<QString> WorkbenchModel::selectedRecordingID() const
{
    return m_recordingsModel->selectedRecordingID();
}

QCoro::Task<void> WorkbenchModel::showMovedSelection(std::optional<QString> selected)
{
    return m_recordingsModel->showMovedSelection(std::move(selected));
}

QCoro::Task<void> WorkbenchModel::applyRestoredRecording(Recording restored, std::optional<RemoteRecording> remote,
                                                         std::optional<QString> courseSpaceID,
                                                         std::optional<QString> notebookID)
{
    return m_recordingsModel->applyRestoredRecording(std::move(restored), std::move(remote), std::move(courseSpaceID),
                                                     std::move(notebookID));
}

QCoro::Task<void> WorkbenchModel::relistRecordings()
{
    return m_recordingsModel->relistRecordings();
}

void WorkbenchModel::stopPlaybackOf(const QString &id)
{
    m_recordingsModel->stopPlaybackOf(id);
}

QCoro::Task<void> WorkbenchModel::drainAudioUploadOutbox()
{
    return m_recordingsModel->drainAudioUploadOutbox();
}

QCoro::Task<void> WorkbenchModel::skipPendingUpload(QString recordingID)
{
    return m_recordingsModel->skipPendingUpload(std::move(recordingID));
}

std::optional<QString> WorkbenchModel::activeRecordingID() const
{
    return m_session.activeRecordingID;
}

const Recording *WorkbenchModel::activeRecording() const
{
    return m_session.activeRecording ? &*m_session.activeRecording : nullptr;
}

int WorkbenchModel::liveSessionStarts() const
{
    return m_session.liveSessionStarts;
}

const CaptionTranscript &WorkbenchModel::shownTranscript() const
{
    return m_captions.transcriptSegments.get();
}

void WorkbenchModel::showTranscript(CaptionTranscript transcript)
{
    m_captions.transcriptSegments.set(std::move(transcript));
}
