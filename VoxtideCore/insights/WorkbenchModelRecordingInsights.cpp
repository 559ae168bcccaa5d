// The saved insights of one recording: its insight job (or, without one, the service's word
// on why) and the assistant's answers, fetched together and shown only when both arrived for
// the load that is still the latest of the account that asked; work still pending is then
// polled.

#include "workbench/WorkbenchModel.h"

#include "api/RecordingInsightsFetchResult.h"
#include "api/SessionAPIClient.h"
#include "model/InsightsAutoStatus.h"
#include "model/RemoteAiMessageTurn.h"
#include "workbench/FailureDescription.h"

#include <QPointer>

#include <exception>
#include <optional>
#include <vector>

QCoro::Task<void> WorkbenchModel::loadRecordingInsights(QString recordingID)
{
    QPointer self(this);
    const qint64 generation = ++m_insights.insightLoadGeneration;
    m_insights.insightPollTask.cancel();
    m_insights.insightPollTask = TaskHandle();
    m_insights.recordingInsight.set(std::nullopt);
    m_insights.recordingInsightAutoStatus.set(std::nullopt);
    m_insights.updatingRecordingInsight.set(std::nullopt);
    m_insights.recordingAiMessages.set({});
    m_insights.recordingInsightError.set(std::nullopt);
    m_insights.insightRecordingID.set(recordingID);
    if (recordingID.isEmpty() || !canUseRecordingAI(recordingID))
        co_return;

    const qint64 epoch = m_account.accountEpoch;
    m_insights.isLoadingRecordingInsight.set(true);

    // Both requests leave at once; nothing is shown until both have answered.
    const SessionAPIClient client = m_apiClient;
    QCoro::Task<RecordingInsightsFetchResult> fetching = client.fetchRecordingInsights(recordingID);
    QCoro::Task<std::vector<RemoteAiMessageTurn>> listing = client.listAIMessages(recordingID);

    std::optional<RecordingInsightsFetchResult> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The conversation is awaited even after the insights failed, so that its request ends
    // here and not in a model that moved on.
    std::optional<std::vector<RemoteAiMessageTurn>> turns;
    try {
        turns = co_await std::move(listing);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A newer load, or another account, owns the state now: this answer is dropped and the
    // newer load keeps its own loading flag.
    if (m_insights.insightLoadGeneration != generation || m_account.accountEpoch != epoch)
        co_return;

    if (failure) {
        m_insights.recordingInsightError.set(failureDescription(failure));
    } else {
        m_insights.recordingInsight.set(std::move(fetched->job));
        m_insights.recordingInsightAutoStatus.set(fetched->autoStatus);
        m_insights.recordingAiMessages.set(std::move(*turns));
    }
    m_insights.isLoadingRecordingInsight.set(false);
    // Work still under way is asked about again until it is done.
    if (!failure && shouldPollInsights(m_insights.recordingInsight.get(), m_insights.recordingInsightAutoStatus.get()))
        startInsightPolling(recordingID, generation);
}
