// What the insights panel asks of a recording's insights once they are loaded: polling the
// work still pending, a new summary, a question to the assistant, and the queries it reads.

#include "workbench/WorkbenchModel.h"

#include "insights/RecordingInsightQueries.h"

void WorkbenchModel::startInsightPolling(const QString &, qint64) {}

void WorkbenchModel::resumeInsightPollingIfNeeded(const QString &) {}

void WorkbenchModel::stopInsightPolling()
{
    m_insights.insightPollTask.cancel();
    m_insights.insightPollTask = TaskHandle();
}

void WorkbenchModel::applyInsightJobUpdate(std::optional<RemoteRecordingInsightJob>) {}

QCoro::Task<void> WorkbenchModel::generateRecordingInsights(QString, LanguageCode)
{
    co_return;
}

QCoro::Task<void> WorkbenchModel::askRecordingQuestion(QString, QString)
{
    co_return;
}

QCoro::Task<void> WorkbenchModel::pollRecordingInsights(QString, qint64, TaskHandle, qint64)
{
    co_return;
}

LanguageCode WorkbenchModel::insightLanguage(const QString &) const
{
    return m_capture.selectedOutput.get();
}

const RecordingInsightResult *WorkbenchModel::completedInsightResult(const QString &recordingID) const
{
    return ::completedInsightResult(m_insights, recordingID);
}

std::vector<RecordingChapter> WorkbenchModel::insightChapters(const QString &recordingID) const
{
    return ::insightChapters(m_insights, recordingID);
}
