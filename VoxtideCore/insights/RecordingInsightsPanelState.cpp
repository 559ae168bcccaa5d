/*
 * Derives the whole panel state from the model's insight state in one pass and keeps nothing
 * between calls. The body is picked in a fixed order: loading, then a held result, then the
 * generate card, whose row comes from cardRowOf(). The button and sign-in flags follow from that
 * row, so they keep their false defaults in the other bodies.
 */
#include "insights/RecordingInsightsPanelState.h"

#include "insights/WorkbenchInsightsState.h"

namespace {

RecordingInsightsPanelState::CardRow cardRowOf(std::optional<InsightsAutoStatus> status)
{
    using Row = RecordingInsightsPanelState::CardRow;
    if (!status)
        return Row::notGenerated;
    switch (*status) {
    case InsightsAutoStatus::pending:
        return Row::generating;
    case InsightsAutoStatus::noCaptions:
        return Row::waitingForCaptions;
    case InsightsAutoStatus::tooShort:
        return Row::tooShort;
    case InsightsAutoStatus::failed:
        return Row::failed;
    case InsightsAutoStatus::noAI:
        // Shares the row of a missing status; whether the button then offers sign-in depends on
        // canUseAI, not on this value.
        return Row::notGenerated;
    }
    return Row::notGenerated;
}

} // namespace

RecordingInsightsPanelState recordingInsightsPanelState(const WorkbenchInsightsState &insights,
                                                        const QString &recordingID, bool hasOutline, bool canUseAI)
{
    using State = RecordingInsightsPanelState;
    State state;
    const bool holdsThisRecording = insights.insightRecordingID.get() == recordingID;
    const std::optional<RemoteRecordingInsightJob> &job = insights.recordingInsight.get();

    state.showsAssistantName = holdsThisRecording && job && job->status == RemoteRecordingInsightJob::Status::completed;
    state.showsOutlineLoading = !hasOutline && insights.loadingRecordingOutlineIDs.get().contains(recordingID);
    if (holdsThisRecording)
        state.error = insights.recordingInsightError.get();

    // Insights held for another recording count as loading, so one recording's result is not shown
    // under another.
    if (insights.isLoadingRecordingInsight.get() || !holdsThisRecording) {
        state.body = State::Body::loading;
    } else if (job && job->result) {
        // The result alone decides this, whatever the job's status, so a ready body can appear
        // without the assistant's name.
        state.body = State::Body::ready;
        state.isUpdating = insights.updatingRecordingInsight.get().has_value();
    } else {
        state.body = State::Body::generate;
        state.cardRow = cardRowOf(effectiveInsightsAutoStatus(job, insights.recordingInsightAutoStatus.get(),
                                                               insights.isGeneratingRecordingInsight.get()));
        // With canUseAI false, a failed row gets a button that offers sign-in, while tooShort gets
        // neither.
        state.cardHasButton = state.cardRow == State::CardRow::failed || state.cardRow == State::CardRow::notGenerated;
        state.cardOffersSignIn = state.cardHasButton && !canUseAI;
    }
    return state;
}
