#pragma once

#include "model/InsightsAutoStatus.h"
#include "model/RemoteRecordingInsightJob.h"

#include <QString>

#include <optional>

class WorkbenchInsightsState;

// Where a recording's insights stand, as the insights panel shows them: the panel reads
// only this, so that every state the panel can take is decided here, without a screen.
struct RecordingInsightsPanelState
{
    // The main block of the body.
    enum class Body {
        loading, // "Loading saved insights…"
        ready,   // the held result
        generate, // the generate card, in one of its rows
    };
    // The rows of the generate card.
    enum class CardRow {
        generating,
        waitingForCaptions,
        tooShort,
        failed,
        notGenerated,
    };

    Body body = Body::loading;
    CardRow cardRow = CardRow::notGenerated; // meaningful for the generate card only
    // The card's button: Generate or Try again when the recording may use the assistant,
    // else Sign in; none in the rows without a button.
    bool cardHasButton = false;
    bool cardOffersSignIn = false;
    // The header's "Tovi": the held job of this recording is completed.
    bool showsAssistantName = false;
    // A newer job is being prepared while the held result stays (ready only).
    bool isUpdating = false;
    // The outline is being fetched and none is given yet.
    bool showsOutlineLoading = false;
    // The error line, for this recording's insights only.
    std::optional<QString> error;

    friend bool operator==(const RecordingInsightsPanelState &, const RecordingInsightsPanelState &) = default;
};

// The panel's state for `recordingID` from the model's insight state; `hasOutline` tells
// whether the recording's saved outline is given, `canUseAI` whether the model may ask the
// service about the recording (signed in).
[[nodiscard]] RecordingInsightsPanelState recordingInsightsPanelState(const WorkbenchInsightsState &insights,
                                                                      const QString &recordingID, bool hasOutline,
                                                                      bool canUseAI);
