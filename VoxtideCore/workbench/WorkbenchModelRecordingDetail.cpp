// Opening a recording's detail page, selecting a past recording into the live page, and
// the recording outlines the detail page and the inspector show.
#include "workbench/WorkbenchModel.h"

void WorkbenchModel::openRecordingDetail(const Recording &recording)
{
    Q_UNUSED(recording);
}

void WorkbenchModel::loadDetailInsightsIfNeeded(const QString &recordingID)
{
    Q_UNUSED(recordingID);
}

void WorkbenchModel::selectRecording(const Recording &recording)
{
    Q_UNUSED(recording);
}

void WorkbenchModel::applyRecordingSettings(const Recording &recording)
{
    Q_UNUSED(recording);
}

void WorkbenchModel::loadRecordingOutlineIfNeeded(const QString &recordingID, bool retryFailed)
{
    Q_UNUSED(recordingID);
    Q_UNUSED(retryFailed);
}

bool WorkbenchModel::needsRecordingOutline(const QString &recordingID) const
{
    Q_UNUSED(recordingID);
    return false;
}

QCoro::Task<void> WorkbenchModel::requestRecordingOutline(QString recordingID, qint64 accountEpoch)
{
    Q_UNUSED(recordingID);
    Q_UNUSED(accountEpoch);
    co_return;
}

void WorkbenchModel::applyRecordingOutline(const LiveOutline &outline, const QString &recordingID)
{
    Q_UNUSED(outline);
    Q_UNUSED(recordingID);
}
