// Stopping a live session: the recording completed, saved and queued for upload.

#include "workbench/WorkbenchModel.h"

// Holds the stop side of a live session, together with the upload, transcript, title and insight
// calls around it. The methods return at once and leave the model's state alone. The coroutines
// have no `co_await`, so a caller awaiting one is not held up.
void WorkbenchModel::installRecordingFailureReport() {}

QCoro::Task<void> WorkbenchModel::stopLiveSession()
{
    co_return;
}

void WorkbenchModel::finalizeStoppedRecording(Recording recording, qint64 durationMs)
{
    Q_UNUSED(recording);
    Q_UNUSED(durationMs);
}

QCoro::Task<void> WorkbenchModel::waitForStopsToSettle()
{
    co_return;
}

QCoro::Task<void> WorkbenchModel::drainAudioUploadOutbox()
{
    co_return;
}

QCoro::Task<void> WorkbenchModel::reconcileTranscript()
{
    co_return;
}

void WorkbenchModel::startTitlePolling(const QString &recordingID)
{
    Q_UNUSED(recordingID);
}

QCoro::Task<void> WorkbenchModel::loadRecordingInsights(QString recordingID)
{
    Q_UNUSED(recordingID);
    co_return;
}
