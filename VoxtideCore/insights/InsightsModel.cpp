// The insights of the main window. A recording's saved insights are its insight job (or,
// without one, the service's word on why) and the assistant's answers, fetched together and
// shown only when both arrived for the load that is still the latest of the account that
// asked; work still pending is then polled. Every later answer (a poll, a new summary, a
// question) is applied only while the recording is still the one shown to that account.

#include "insights/InsightsModel.h"

#include "api/RecordingInsightsFetchResult.h"
#include "api/SessionAPIClient.h"
#include "insights/InsightsHost.h"
#include "insights/RecordingInsightQueries.h"
#include "model/Defaults.h"
#include "model/InsightsAutoStatus.h"
#include "model/Recording.h"
#include "model/RemoteAiMessageTurn.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/FailureDescription.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"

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

InsightsModel::InsightsModel(AccountWorkspace &workspace, InsightsHost &host, WorkbenchClock &clock, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_host(host)
    , m_clock(clock)
    , m_recordingInsightPollInterval(Defaults::WorkbenchModel::recordingInsightPollNanoseconds)
{
    connect(&m_workspace, &AccountWorkspace::accountChanged, this, &InsightsModel::resetForNewOwner);
}

InsightsModel::~InsightsModel()
{
    m_insightPollTask.cancel();
}

qint64 InsightsModel::startShowingInsightsOf(std::optional<QString> recordingID)
{
    // Loads and polls of what was shown compare this generation and drop their answers.
    const qint64 generation = ++m_insightLoadGeneration;
    stopInsightPolling();
    m_state.recordingInsight.set(std::nullopt);
    m_state.recordingInsightAutoStatus.set(std::nullopt);
    m_state.updatingRecordingInsight.set(std::nullopt);
    m_state.recordingAiMessages.set({});
    m_state.recordingInsightError.set(std::nullopt);
    m_state.insightRecordingID.set(std::move(recordingID));
    return generation;
}

void InsightsModel::resetForNewOwner()
{
    (void)startShowingInsightsOf(std::nullopt);
    m_pendingDetailInsightRecordingID.reset();
    m_state.liveSummary.set(std::nullopt);
    m_state.liveOutline.set(std::nullopt);
    m_state.loadingRecordingOutlineIDs.set({});
    m_recordingOutlineChecks.clear();
}

void InsightsModel::setLiveSummary(std::optional<LiveTranslationSummary> summary)
{
    m_state.liveSummary.set(std::move(summary));
}

void InsightsModel::setLiveOutline(std::optional<LiveOutline> outline)
{
    m_state.liveOutline.set(std::move(outline));
}

QCoro::Task<void> InsightsModel::loadRecordingInsights(QString recordingID)
{
    const qint64 generation = startShowingInsightsOf(recordingID);
    if (recordingID.isEmpty() || !m_host.canUseRecordingAI(recordingID))
        co_return;

    const ResumeGuard guard = m_workspace.guard(this);
    m_state.isLoadingRecordingInsight.set(true);

    // Both requests leave at once; nothing is shown until both have answered.
    const SessionAPIClient client = m_workspace.apiClient();
    QCoro::Task<RecordingInsightsFetchResult> fetching = client.fetchRecordingInsights(recordingID);
    QCoro::Task<std::vector<RemoteAiMessageTurn>> listing = client.listAIMessages(recordingID);

    std::optional<RecordingInsightsFetchResult> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.alive())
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
    // A newer load, or another account, owns the state now: this answer is dropped and the
    // newer load keeps its own loading flag.
    if (!guard.current() || m_insightLoadGeneration != generation)
        co_return;

    if (failure) {
        m_state.recordingInsightError.set(failureDescription(failure));
    } else {
        m_state.recordingInsight.set(std::move(fetched->job));
        m_state.recordingInsightAutoStatus.set(fetched->autoStatus);
        m_state.recordingAiMessages.set(std::move(*turns));
    }
    m_state.isLoadingRecordingInsight.set(false);
    // Work still under way is asked about again until it is done.
    if (!failure && shouldPollInsights(m_state.recordingInsight.get(), m_state.recordingInsightAutoStatus.get()))
        startInsightPolling(recordingID, generation);
}

void InsightsModel::loadDetailInsightsIfNeeded(const QString &recordingID)
{
    // Shown or loading, or about to be loaded by the opening of the detail page.
    if (m_state.insightRecordingID.get() == recordingID || m_pendingDetailInsightRecordingID == recordingID)
        return;
    (void)loadRecordingInsights(recordingID);
}

void InsightsModel::detailInsightsNoLongerExpected(const QString &recordingID)
{
    if (m_pendingDetailInsightRecordingID == recordingID)
        m_pendingDetailInsightRecordingID.reset();
}

void InsightsModel::startInsightPolling(const QString &recordingID, qint64 generation)
{
    m_insightPollTask.cancel();
    const TaskHandle poll = TaskHandle::make();
    m_insightPollTask = poll;
    (void)pollRecordingInsights(recordingID, generation, poll);
}

QCoro::Task<void> InsightsModel::pollRecordingInsights(QString recordingID, qint64 generation, TaskHandle poll)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // Whether this poll still speaks for what is shown: a newer load, another recording or
    // another account has taken over otherwise.
    const auto stillCurrent = [&] {
        return guard.current() && !poll.isCancelled() && m_insightLoadGeneration == generation
               && m_state.insightRecordingID.get() == recordingID;
    };
    int requestsMade = 0;
    while (true) {
        const bool waited
            = co_await m_clock.sleep(poll, insightPollWait(m_recordingInsightPollInterval, requestsMade));
        if (!waited || !stillCurrent())
            break;

        ++requestsMade;
        std::optional<RecordingInsightsFetchResult> answer;
        try {
            const SessionAPIClient client = m_workspace.apiClient();
            answer = co_await client.fetchRecordingInsights(recordingID);
        } catch (...) {
            // Silent: the next request comes after a longer wait.
        }
        if (!guard.alive())
            co_return;
        if (!answer)
            continue;
        if (!stillCurrent())
            break;
        applyInsightJobUpdate(answer->job);
        m_state.recordingInsightAutoStatus.set(answer->job ? std::nullopt : answer->autoStatus);
        if (!shouldPollInsights(answer->job, answer->autoStatus))
            break;
    }
    if (guard.alive() && m_insightPollTask == poll)
        m_insightPollTask = TaskHandle();
}

void InsightsModel::resumeInsightPollingIfNeeded(const QString &recordingID)
{
    if (m_state.insightRecordingID.get() != recordingID || m_state.isLoadingRecordingInsight.get())
        return;
    const std::optional<RemoteRecordingInsightJob> &updating = m_state.updatingRecordingInsight.get();
    const std::optional<RemoteRecordingInsightJob> &job = updating ? updating : m_state.recordingInsight.get();
    if (shouldPollInsights(job, m_state.recordingInsightAutoStatus.get()))
        startInsightPolling(recordingID, m_insightLoadGeneration);
}

void InsightsModel::stopInsightPolling()
{
    m_insightPollTask.cancel();
    m_insightPollTask = TaskHandle();
}

void InsightsModel::applyInsightJobUpdate(std::optional<RemoteRecordingInsightJob> job)
{
    const std::optional<RemoteRecordingInsightJob> &shown = m_state.recordingInsight.get();
    if (!shown || !shown->result) {
        m_state.recordingInsight.set(std::move(job));
        m_state.updatingRecordingInsight.set(std::nullopt);
        return;
    }
    // A summary is on screen: only a finished summary replaces it.
    if (job && (job->id == shown->id
                || (job->status == RemoteRecordingInsightJob::Status::completed && job->result))) {
        m_state.recordingInsight.set(std::move(job));
        m_state.updatingRecordingInsight.set(std::nullopt);
    } else if (job && job->isPending()) {
        m_state.updatingRecordingInsight.set(std::move(job));
    } else {
        m_state.updatingRecordingInsight.set(std::nullopt);
        m_state.recordingInsightError.set(previousSummaryKept);
    }
}

QCoro::Task<void> InsightsModel::generateRecordingInsights(QString recordingID, LanguageCode language)
{
    if (!m_host.canUseRecordingAI(recordingID))
        co_return;
    const std::optional<RemoteRecordingInsightJob> &shown = m_state.recordingInsight.get();
    if (m_state.isGeneratingRecordingInsight.get() || (shown && shown->isPending())
        || m_state.updatingRecordingInsight.get())
        co_return;

    const ResumeGuard guard = m_workspace.guard(this);
    m_state.isGeneratingRecordingInsight.set(true);
    m_state.recordingInsightError.set(std::nullopt);

    std::optional<RemoteRecordingInsightJob> job;
    std::exception_ptr failure;
    try {
        const SessionAPIClient client = m_workspace.apiClient();
        job = co_await client.requestRecordingInsights(recordingID, rawValue(language), QStringLiteral("education"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.alive())
        co_return;
    m_state.isGeneratingRecordingInsight.set(false);
    // The answer belongs to the recording and account it was asked for: shown elsewhere it
    // would describe another recording.
    if (!guard.current() || m_state.insightRecordingID.get() != recordingID)
        co_return;
    if (failure) {
        m_state.recordingInsightError.set(failureDescription(failure));
        co_return;
    }
    const bool pending = job->isPending();
    applyInsightJobUpdate(std::move(job));
    m_state.recordingInsightAutoStatus.set(std::nullopt);
    if (pending) {
        // A load still under way answers for the state before this job and is dropped with
        // the generation it started; its loading flag goes with it.
        m_state.isLoadingRecordingInsight.set(false);
        startInsightPolling(recordingID, ++m_insightLoadGeneration);
    }
}

QCoro::Task<bool> InsightsModel::askRecordingQuestion(QString recordingID, QString question)
{
    if (!m_host.canUseRecordingAI(recordingID))
        co_return false;
    const ResumeGuard guard = m_workspace.guard(this);
    const QString requestID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    std::optional<RemoteAiMessageTurn> answered;
    std::exception_ptr failure;
    try {
        const SessionAPIClient client = m_workspace.apiClient();
        answered = co_await client.askAIQuestion(recordingID, question, requestID);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.current() || m_state.insightRecordingID.get() != recordingID)
        co_return false;
    if (failure) {
        m_state.recordingInsightError.set(failureDescription(failure));
        co_return false;
    }
    m_state.recordingAiMessages.modify([&](std::vector<RemoteAiMessageTurn> &turns) {
        std::erase_if(turns, [&](const RemoteAiMessageTurn &turn) { return turn.id == answered->id; });
        turns.push_back(std::move(*answered));
        if (turns.size() > keptAssistantTurns)
            turns.erase(turns.begin(), turns.end() - std::ptrdiff_t(keptAssistantTurns));
        return true;
    });
    co_return true;
}

LanguageCode InsightsModel::insightLanguage(const QString &recordingID) const
{
    if (m_state.insightRecordingID.get() == recordingID) {
        if (const std::optional<RemoteRecordingInsightJob> &job = m_state.recordingInsight.get()) {
            if (const std::optional<LanguageCode> language = fromRawValue<LanguageCode>(job->language))
                return *language;
        }
    }
    if (const Recording *known = m_host.recording(recordingID))
        return known->targetLanguages.empty() ? known->sourceLanguage : known->targetLanguages.front();
    return m_host.selectedOutputLanguage();
}

const RecordingInsightResult *InsightsModel::completedInsightResult(const QString &recordingID) const
{
    return ::completedInsightResult(m_state, recordingID);
}

std::vector<RecordingChapter> InsightsModel::insightChapters(const QString &recordingID) const
{
    return ::insightChapters(m_state, recordingID);
}

std::optional<InsightsModel::RecordingOutlineCheck> InsightsModel::recordingOutlineCheck(const QString &recordingID) const
{
    const auto found = m_recordingOutlineChecks.constFind(recordingID);
    return found != m_recordingOutlineChecks.constEnd() ? std::optional(*found) : std::nullopt;
}

void InsightsModel::loadRecordingOutlineIfNeeded(const QString &recordingID, bool retryFailed)
{
    using Check = RecordingOutlineCheck;
    const std::optional<Check> check = recordingOutlineCheck(recordingID);
    if (check == Check::pending)
        return;
    if (check == Check::answered && !retryFailed)
        return;
    if (!m_host.needsRecordingOutline(recordingID))
        return;
    // A background retry after a listing shows no loading state.
    const bool quiet = !retryFailed && check == Check::failed;
    m_recordingOutlineChecks.insert(recordingID, Check::pending);
    if (!quiet) {
        m_state.loadingRecordingOutlineIDs.modify([&](QSet<QString> &loading) {
            if (loading.contains(recordingID))
                return false;
            loading.insert(recordingID);
            return true;
        });
    }
    (void)requestRecordingOutline(recordingID);
}

QCoro::Task<void> InsightsModel::requestRecordingOutline(QString recordingID)
{
    using Check = RecordingOutlineCheck;
    const ResumeGuard guard = m_workspace.guard(this);
    std::optional<QString> language;
    if (const Recording *known = m_host.recording(recordingID); known && !known->targetLanguages.empty())
        language = rawValue(known->targetLanguages.front());

    std::optional<LiveOutline> outline;
    bool failed = false;
    try {
        const SessionAPIClient client = m_workspace.apiClient();
        QCoro::Task<std::optional<LiveOutline>> fetch = client.fetchRecordingOutline(recordingID, language);
        outline = co_await std::move(fetch);
    } catch (...) {
        qCDebug(workbenchLog) << "a recording's outline could not be fetched";
        failed = true;
    }
    // An answer for the previous account's workspace is dropped whole.
    if (!guard.current())
        co_return;
    m_recordingOutlineChecks.insert(recordingID, failed ? Check::failed : Check::answered);
    if (outline && m_host.needsRecordingOutline(recordingID))
        m_host.applyRecordingOutline(*outline, recordingID);
    m_state.loadingRecordingOutlineIDs.modify([&](QSet<QString> &loading) { return loading.remove(recordingID); });
}

QCoro::Task<void> InsightsModel::loadGlossaryMetadataIfNeeded()
{
    // A second call while the first waits for the network fetches nothing.
    if (m_isLoadingGlossaryMetadata || m_state.glossaryMetadata.get())
        co_return;
    m_isLoadingGlossaryMetadata = true;
    const ResumeGuard guard = m_workspace.guard(this);
    const SessionAPIClient client = m_workspace.apiClient();
    std::optional<RemoteGlossaryMetadata> metadata;
    try {
        metadata = co_await client.fetchGlossaries();
    } catch (const std::exception &error) {
        // The line under the subject picker is a nicety: without the catalogue it stays
        // away, and nothing is said.
        qCInfo(workbenchLog, "glossary catalogue not loaded: %s", error.what());
    } catch (...) {
        qCInfo(workbenchLog, "glossary catalogue not loaded");
    }
    if (!guard.alive())
        co_return;
    m_state.glossaryMetadata.set(std::move(metadata));
    m_isLoadingGlossaryMetadata = false;
}
