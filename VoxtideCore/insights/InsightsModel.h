#pragma once

#include "captions/RecordingChapters.h"
#include "insights/WorkbenchInsightsState.h"
#include "model/LanguageCode.h"
#include "model/LiveOutline.h"
#include "model/LiveTranslationSummary.h"
#include "model/RecordingInsightResult.h"
#include "workspace/TaskHandle.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

class AccountWorkspace;
class InsightsHost;
class WorkbenchClock;

// The insights of the main window: the live session's summary and outline, a recording's
// saved insights with the assistant's answers (loaded, polled while work is pending, made
// anew, asked), recording outlines from the service, and the glossary catalogue. Every
// answer is applied only while it still speaks for what is shown, to the account that asked.
// A change of account clears it all.
//
// Main thread only; owned by the WorkbenchModel. `workspace`, `host` and `clock` outlive it.
class InsightsModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightsModel)
    friend struct ModelTestAccess;

public:
    InsightsModel(AccountWorkspace &workspace, InsightsHost &host, WorkbenchClock &clock, QObject *parent = nullptr);
    ~InsightsModel() override;

    [[nodiscard]] const WorkbenchInsightsState &state() const { return m_state; }

    // --- the live session's -------------------------------------------------------------
    void setLiveSummary(std::optional<LiveTranslationSummary> summary);
    void setLiveOutline(std::optional<LiveOutline> outline);

    // --- a recording's saved insights ----------------------------------------------------
    // Shows the recording's insight job (or the service's word on why there is none) and the
    // assistant's answers once both have arrived, for the newest load of the account that
    // asked; pending work is then polled. Clears what was shown first.
    [[nodiscard]] QCoro::Task<void> loadRecordingInsights(QString recordingID);
    // Loads the recording's insights unless they are shown, loading, or about to be loaded
    // by the opening of its page.
    void loadDetailInsightsIfNeeded(const QString &recordingID);
    // The opening of a recording's page loads its insights once its transcript is in.
    void expectDetailInsights(const QString &recordingID) { m_pendingDetailInsightRecordingID = recordingID; }
    void detailInsightsNoLongerExpected(const QString &recordingID);
    [[nodiscard]] bool expectsDetailInsights() const { return m_pendingDetailInsightRecordingID.has_value(); }
    // Polls again, for the load already shown, when the recording's insights are shown, not
    // loading and still pending. For the insights panel when it comes on screen.
    //
    // A poll asks the service again and again for the recording's insights while their work
    // is pending, waiting the poll interval times 1.6 to the number of requests made, at most
    // 7.5 times the interval (2, 3.2, 5.12, 8.192, 13.1072 s, then 15 s by default). Each
    // answer updates the job shown; failed requests are retried silently. The poll ends once
    // nothing is pending, or when its load is no longer the newest, the recording is no longer
    // the one shown, the account changed or stopInsightPolling() ran.
    void resumeInsightPollingIfNeeded(const QString &recordingID);
    // Ends the running insight poll, if any. For the insights panel when it leaves the screen.
    void stopInsightPolling();
    [[nodiscard]] bool isPollingInsights() const { return m_insightPollTask.isValid(); }
    // Asks the service for a new insight job of the recording in `language`; nothing while a
    // request is under way or a job is still being made, nor without the right to use the AI.
    // A pending job is then polled. Failures reach recordingInsightError. Never throws.
    [[nodiscard]] QCoro::Task<void> generateRecordingInsights(QString recordingID, LanguageCode language);
    // Sends the question to the assistant under a new client request id; the answered turn
    // replaces a turn of the same id and ends the conversation, which keeps its last 30 turns.
    // Failures reach recordingInsightError. True once the answer is shown: a question that
    // was refused, failed or answered for a recording no longer shown gives false, so that
    // the asker can give the question back. Never throws.
    [[nodiscard]] QCoro::Task<bool> askRecordingQuestion(QString recordingID, QString question);
    // The language to generate the recording's insights in: the shown job's when known, else
    // the recording's first target language or its source language, else the selected output.
    [[nodiscard]] LanguageCode insightLanguage(const QString &recordingID) const;
    // The summary of the recording's completed job when its insights are shown; null
    // otherwise. Points into the state: read it before the state changes.
    [[nodiscard]] const RecordingInsightResult *completedInsightResult(const QString &recordingID) const;
    // The chapters of that summary; none without one.
    [[nodiscard]] std::vector<RecordingChapter> insightChapters(const QString &recordingID) const;

    // --- recording outlines ---------------------------------------------------------------
    // How far the outline lookup of one recording got: pending lookups are not repeated,
    // failed ones only when asked.
    enum class RecordingOutlineCheck {
        pending,
        failed,
        answered,
    };

    // How far the outline lookup of the recording got; none before the first.
    [[nodiscard]] std::optional<RecordingOutlineCheck> recordingOutlineCheck(const QString &recordingID) const;
    // Fetches a finished cloud recording's outline when it has none, at most one request at a
    // time per recording; a failed or empty answer is asked again only when allowed
    // (`retryFailed`; a failed one is retried quietly after a listing).
    void loadRecordingOutlineIfNeeded(const QString &recordingID, bool retryFailed);

    // --- the glossary catalogue ------------------------------------------------------------
    // Fetches the catalogue unless it is loaded or loading; a failure leaves none and shows
    // nothing. The window's construction starts it once; nothing else does.
    [[nodiscard]] QCoro::Task<void> loadGlossaryMetadataIfNeeded();
    [[nodiscard]] bool isLoadingGlossaryMetadata() const { return m_isLoadingGlossaryMetadata; }

    // --- the outcome of an export ---------------------------------------------------------
    // An export starts: its previous failure goes, the file prepared before stays until the
    // outcome is known.
    void beginExport() { m_state.exportError.set(std::nullopt); }
    // An export ended with `file` ready for sharing, or with `failure` (the file then none).
    void finishExport(std::optional<QUrl> file, std::optional<QString> failure)
    {
        m_state.preparedExportURL.set(std::move(file));
        m_state.exportError.set(std::move(failure));
    }

    // How long the first wait of an insight poll is; later waits grow from it.
    [[nodiscard]] std::chrono::nanoseconds recordingInsightPollInterval() const { return m_recordingInsightPollInterval; }

private:
    void resetForNewOwner();
    // Clears what the insights show and shows those of `recordingID` (none: of no recording)
    // from now on; returns the new load's generation.
    qint64 startShowingInsightsOf(std::optional<QString> recordingID);
    void startInsightPolling(const QString &recordingID, qint64 generation);
    [[nodiscard]] QCoro::Task<void> pollRecordingInsights(QString recordingID, qint64 generation, TaskHandle poll);
    // Takes a job the service reported (none: it has none): it replaces the job shown unless a
    // summary is on screen; then a pending job waits beside it as the update, a finished one
    // with a result replaces it, and a failed one (or none) leaves it with the message that the
    // previous summary is still shown.
    void applyInsightJobUpdate(std::optional<RemoteRecordingInsightJob> job);
    [[nodiscard]] QCoro::Task<void> requestRecordingOutline(QString recordingID);

    AccountWorkspace &m_workspace;
    InsightsHost &m_host;
    WorkbenchClock &m_clock;
    WorkbenchInsightsState m_state;

    bool m_isLoadingGlossaryMetadata = false;
    std::optional<QString> m_pendingDetailInsightRecordingID;
    // Moves on with every load; answers of an older load are dropped.
    qint64 m_insightLoadGeneration = 0;
    TaskHandle m_insightPollTask;
    std::chrono::nanoseconds m_recordingInsightPollInterval;
    QHash<QString, RecordingOutlineCheck> m_recordingOutlineChecks;
};
