// What the insights panel asks of a recording's insights once they are loaded: polling the
// work still pending, a new summary, a question to the assistant, and the queries it reads.
// Every answer is applied only while the recording is still the one shown to the account
// that asked.

#include "workbench/WorkbenchModel.h"

#include "api/RecordingInsightsFetchResult.h"
#include "api/SessionAPIClient.h"
#include "insights/RecordingInsightQueries.h"
#include "model/InsightsAutoStatus.h"
#include "model/RemoteAiMessageTurn.h"
#include "workbench/FailureDescription.h"
#include "workbench/WorkbenchClock.h"
#include "workbench/WorkbenchPlatform.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The wait grows by this factor with every request, up to the ceiling times the interval.
constexpr double insightPollGrowth = 1.6;
constexpr double insightPollCeiling = 7.5;
// More turns than this and the oldest are dropped after a question.
constexpr std::size_t keptAssistantTurns = 30;

const QString previousSummaryKept
    = QStringLiteral("Tovi could not update this summary. The previous summary is still shown.");

std::chrono::milliseconds insightPollWait(std::chrono::nanoseconds interval, int requestsMade)
{
    const double factor
        = std::min(insightPollCeiling, std::pow(insightPollGrowth, double(std::min(requestsMade, 64))));
    // Rounded, so that 2 s × 1.6³ is 8,192 ms and not a hair less.
    return std::chrono::round<std::chrono::milliseconds>(
        std::chrono::duration<double, std::nano>(double(interval.count()) * factor));
}

} // namespace

void WorkbenchModel::startInsightPolling(const QString &recordingID, qint64 generation)
{
    m_insights.insightPollTask.cancel();
    const TaskHandle poll = TaskHandle::make();
    m_insights.insightPollTask = poll;
    (void)pollRecordingInsights(recordingID, generation, poll, m_account.accountEpoch);
}

QCoro::Task<void> WorkbenchModel::pollRecordingInsights(QString recordingID, qint64 generation, TaskHandle poll,
                                                        qint64 accountEpoch)
{
    QPointer self(this);
    // Whether this poll still speaks for what is shown: a newer load, another recording or
    // another account has taken over otherwise.
    const auto stillCurrent = [&] {
        return !poll.isCancelled() && m_insights.insightLoadGeneration == generation
               && m_account.accountEpoch == accountEpoch && m_insights.insightRecordingID.get() == recordingID;
    };
    int requestsMade = 0;
    while (true) {
        const bool waited = co_await m_platform.clock().sleep(
            poll, insightPollWait(m_insights.recordingInsightPollNanoseconds, requestsMade));
        if (!self || !waited || !stillCurrent())
            break;

        ++requestsMade;
        std::optional<RecordingInsightsFetchResult> answer;
        try {
            const SessionAPIClient client = m_apiClient;
            answer = co_await client.fetchRecordingInsights(recordingID);
        } catch (...) {
            // Silent: the next request comes after a longer wait.
        }
        if (!self)
            co_return;
        if (!answer)
            continue;
        if (!stillCurrent())
            break;
        applyInsightJobUpdate(answer->job);
        m_insights.recordingInsightAutoStatus.set(answer->job ? std::nullopt : answer->autoStatus);
        if (!shouldPollInsights(answer->job, answer->autoStatus))
            break;
    }
    if (self && m_insights.insightPollTask == poll)
        m_insights.insightPollTask = TaskHandle();
}

void WorkbenchModel::resumeInsightPollingIfNeeded(const QString &recordingID)
{
    if (m_insights.insightRecordingID.get() != recordingID || m_insights.isLoadingRecordingInsight.get())
        return;
    const std::optional<RemoteRecordingInsightJob> &updating = m_insights.updatingRecordingInsight.get();
    const std::optional<RemoteRecordingInsightJob> &job = updating ? updating : m_insights.recordingInsight.get();
    if (shouldPollInsights(job, m_insights.recordingInsightAutoStatus.get()))
        startInsightPolling(recordingID, m_insights.insightLoadGeneration);
}

void WorkbenchModel::stopInsightPolling()
{
    m_insights.insightPollTask.cancel();
    m_insights.insightPollTask = TaskHandle();
}

void WorkbenchModel::applyInsightJobUpdate(std::optional<RemoteRecordingInsightJob> job)
{
    const std::optional<RemoteRecordingInsightJob> &shown = m_insights.recordingInsight.get();
    if (!shown || !shown->result) {
        m_insights.recordingInsight.set(std::move(job));
        m_insights.updatingRecordingInsight.set(std::nullopt);
        return;
    }
    // A summary is on screen: only a finished summary replaces it.
    if (job && (job->id == shown->id
                || (job->status == RemoteRecordingInsightJob::Status::completed && job->result))) {
        m_insights.recordingInsight.set(std::move(job));
        m_insights.updatingRecordingInsight.set(std::nullopt);
    } else if (job && job->isPending()) {
        m_insights.updatingRecordingInsight.set(std::move(job));
    } else {
        m_insights.updatingRecordingInsight.set(std::nullopt);
        m_insights.recordingInsightError.set(previousSummaryKept);
    }
}

QCoro::Task<void> WorkbenchModel::generateRecordingInsights(QString recordingID, LanguageCode language)
{
    if (!canUseRecordingAI(recordingID))
        co_return;
    const std::optional<RemoteRecordingInsightJob> &shown = m_insights.recordingInsight.get();
    if (m_insights.isGeneratingRecordingInsight.get() || (shown && shown->isPending())
        || m_insights.updatingRecordingInsight.get())
        co_return;

    QPointer self(this);
    const qint64 epoch = m_account.accountEpoch;
    m_insights.isGeneratingRecordingInsight.set(true);
    m_insights.recordingInsightError.set(std::nullopt);

    std::optional<RemoteRecordingInsightJob> job;
    std::exception_ptr failure;
    try {
        const SessionAPIClient client = m_apiClient;
        job = co_await client.requestRecordingInsights(recordingID, rawValue(language), QStringLiteral("education"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_insights.isGeneratingRecordingInsight.set(false);
    // The answer belongs to the recording and account it was asked for: shown elsewhere it
    // would describe another recording.
    if (m_account.accountEpoch != epoch || m_insights.insightRecordingID.get() != recordingID)
        co_return;
    if (failure) {
        m_insights.recordingInsightError.set(failureDescription(failure));
        co_return;
    }
    const bool pending = job->isPending();
    applyInsightJobUpdate(std::move(job));
    m_insights.recordingInsightAutoStatus.set(std::nullopt);
    if (pending) {
        // A load still under way answers for the state before this job and is dropped with
        // the generation it started; its loading flag goes with it.
        m_insights.isLoadingRecordingInsight.set(false);
        startInsightPolling(recordingID, ++m_insights.insightLoadGeneration);
    }
}

QCoro::Task<void> WorkbenchModel::askRecordingQuestion(QString recordingID, QString question)
{
    if (!canUseRecordingAI(recordingID))
        co_return;
    QPointer self(this);
    const qint64 epoch = m_account.accountEpoch;
    const QString requestID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    std::optional<RemoteAiMessageTurn> answered;
    std::exception_ptr failure;
    try {
        const SessionAPIClient client = m_apiClient;
        answered = co_await client.askAIQuestion(recordingID, question, requestID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (m_account.accountEpoch != epoch || m_insights.insightRecordingID.get() != recordingID)
        co_return;
    if (failure) {
        m_insights.recordingInsightError.set(failureDescription(failure));
        co_return;
    }
    m_insights.recordingAiMessages.modify([&](std::vector<RemoteAiMessageTurn> &turns) {
        std::erase_if(turns, [&](const RemoteAiMessageTurn &turn) { return turn.id == answered->id; });
        turns.push_back(std::move(*answered));
        if (turns.size() > keptAssistantTurns)
            turns.erase(turns.begin(), turns.end() - std::ptrdiff_t(keptAssistantTurns));
        return true;
    });
}

LanguageCode WorkbenchModel::insightLanguage(const QString &recordingID) const
{
    if (m_insights.insightRecordingID.get() == recordingID) {
        if (const std::optional<RemoteRecordingInsightJob> &job = m_insights.recordingInsight.get()) {
            if (const std::optional<LanguageCode> language = fromRawValue<LanguageCode>(job->language))
                return *language;
        }
    }
    if (const Recording *known = recording(recordingID))
        return known->targetLanguages.empty() ? known->sourceLanguage : known->targetLanguages.front();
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
