// What each model asks of the models above it, answered here by the one that knows: the
// recordings for the insights and the library, the live session for the recordings and the
// notes, the library for the notes.

#include "workbench/WorkbenchModel.h"

// Passes every question a model puts to its host interface on to the model that can answer it, and
// keeps no state or decision here. Each body is a single call through one of the owned model
// pointers, with no null check, so the target has to exist already: a lower model may not ask
// upwards while it is being built, nor from its destructor, when the models above it are gone. The
// methods that return a task are not coroutines themselves. They hand back the target's task, so
// awaiting it awaits the target's work directly.
bool WorkbenchModel::isActiveRecording(const QString &id) const
{
    // With no active recording there is no id to match, and an absent id equals no string, not
    // even an empty one.
    return m_liveModel->activeRecordingID() == id;
}

bool WorkbenchModel::libraryListsLoaded() const
{
    return m_libraryModel->libraryListsLoaded();
}

const std::vector<RemoteCourseSpace> &WorkbenchModel::courseSpaces() const
{
    // The caller gets a reference, not a copy, so one that needs the list across a suspension has
    // to take its own copy.
    return m_libraryModel->state().courseSpaces.get();
}

bool WorkbenchModel::hasTrashedCourseSpace() const
{
    return m_libraryModel->hasTrashedCourseSpace();
}

std::optional<std::vector<RemoteNotebook>> WorkbenchModel::notebooks(const QString &courseID) const
{
    // An absent result and an empty list stay distinct on the way through, and a caller has to
    // handle both.
    return m_libraryModel->notebooks(courseID);
}

void WorkbenchModel::containerCreatedOnServer()
{
    m_libraryModel->containerCreatedOnServer();
}

const Recording *WorkbenchModel::recording(const QString &id) const
{
    // The pointer is borrowed: the caller must not delete it, and should copy what it needs before
    // anything that can change the recordings.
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
    // The map arrives by value and is moved on, so the whole set changes hands without another
    // copy. Whether it is also saved is decided below, from `persist`.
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
    // The id is taken by value and moved into the target's own parameter. No coroutine frame is
    // made here, so nothing in this method has to outlive the call while the task is suspended.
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
    // Each argument is moved from a different parameter, so the order in which they are evaluated
    // does not matter. Absent optionals are passed on as absent.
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

QCoro::Task<void> WorkbenchModel::uploadRecordingAudioNow(QString recordingID)
{
    return m_recordingsModel->uploadRecordingAudioNow(std::move(recordingID));
}

QCoro::Task<void> WorkbenchModel::skipPendingUpload(QString recordingID)
{
    return m_recordingsModel->skipPendingUpload(std::move(recordingID));
}

bool WorkbenchModel::isRecording() const
{
    return m_liveModel->isRecording();
}

bool WorkbenchModel::isLiveRecordingBusy() const
{
    return m_liveModel->isLiveRecordingBusy();
}

NoteAnchor WorkbenchModel::activeRecordingAnchor() const
{
    return m_liveModel->activeRecordingAnchor();
}

LanguageCode WorkbenchModel::selectedOutputLanguage() const
{
    return m_liveModel->selectedOutputLanguage();
}

std::optional<QString> WorkbenchModel::activeRecordingID() const
{
    return m_liveModel->activeRecordingID();
}

const Recording *WorkbenchModel::activeRecording() const
{
    // Unlike the id above, which is returned as a copy, this is a pointer into someone else's
    // data, and null has to be expected.
    return m_liveModel->activeRecording();
}

int WorkbenchModel::liveSessionStarts() const
{
    // The count is read from the session's lifecycle object, where the other live answers come
    // from the model itself.
    return m_liveModel->lifecycle().starts();
}

const CaptionTranscript &WorkbenchModel::shownTranscript() const
{
    return m_liveModel->shownTranscript();
}

void WorkbenchModel::showTranscript(CaptionTranscript transcript)
{
    m_liveModel->showTranscript(std::move(transcript));
}

void WorkbenchModel::applyRecordingSettings(const Recording &recording)
{
    m_liveModel->applyRecordingSettings(recording);
}

void WorkbenchModel::selectLiveRecording(const QString &recordingID)
{
    m_recordingsModel->selectLiveRecording(recordingID);
}

void WorkbenchModel::relabelListedRecording(const QString &recordingID, const QString &keptID,
                                            std::optional<Recording> kept)
{
    // `kept` may be absent and is forwarded that way, so the recordings model handles both cases.
    m_recordingsModel->relabelListedRecording(recordingID, keptID, std::move(kept));
}

bool WorkbenchModel::belongsToShownWorkspace(const Recording &recording) const
{
    return m_recordingsModel->belongsToShownWorkspace(recording);
}

void WorkbenchModel::showStoppedRecording(Recording recording)
{
    m_recordingsModel->showStoppedRecording(std::move(recording));
}

void WorkbenchModel::cancelPendingPlayback()
{
    m_recordingsModel->cancelPendingPlayback();
}

QCoro::Task<void> WorkbenchModel::reconcileTranscript()
{
    return m_recordingsModel->reconcileTranscript();
}

void WorkbenchModel::startTitlePolling(const QString &recordingID)
{
    m_recordingsModel->startTitlePolling(recordingID);
}

void WorkbenchModel::setLiveSummary(std::optional<LiveTranslationSummary> summary)
{
    // An empty optional is forwarded like a value, so the insights model also hears that there is
    // no summary.
    m_insightsModel->setLiveSummary(std::move(summary));
}

void WorkbenchModel::setLiveOutline(std::optional<LiveOutline> outline)
{
    m_insightsModel->setLiveOutline(std::move(outline));
}

QCoro::Task<void> WorkbenchModel::loadRecordingInsights(QString recordingID)
{
    return m_insightsModel->loadRecordingInsights(std::move(recordingID));
}

std::optional<QString> WorkbenchModel::notesCourseSpaceID() const
{
    // Read afresh on each call and returned as a copy. A caller that needs this and the notebook
    // id to belong together should read both without suspending in between.
    return m_notesModel->state().courseSpaceID.get();
}

std::optional<QString> WorkbenchModel::notesNotebookID() const
{
    return m_notesModel->state().notebookID.get();
}

QCoro::Task<void> WorkbenchModel::reloadTrashedContainers()
{
    return m_libraryModel->reloadTrashedContainers();
}
