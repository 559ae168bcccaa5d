#pragma once

#include "audio/MicrophoneStartFailure.h"
#include "model/SessionConflict.h"
#include "realtime/RealtimeWaiter.h"
#include "workspace/WorkbenchStateArea.h"

#include <QString>

#include <optional>
#include <vector>

// The live session as the main window sees it: whether a session records, pauses,
// reconnects or is being finished, a conflict with another session, a microphone that
// failed, and the glossary the service uses. The live session model changes it; this area
// only holds it and keeps two rules of its own: the end of a recording (isRecording
// turning false) resumes the callers waiting for the stops to settle, and a write that
// turns it over announces the recording's start or end. Its clock is an area of its own,
// WorkbenchClockState, so that its ticks reach only the views that show the time.
//
// Main thread only; owned by the LiveSessionModel.
class WorkbenchSessionState final : public WorkbenchStateArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchSessionState)

public:
    explicit WorkbenchSessionState(QObject *parent = nullptr);

    // --- published ------------------------------------------------------------
    // Also while paused, reconnecting or finishing.
    Published<bool> isRecording{*this, false};
    Published<bool> isFinishingRecording{*this, false};
    Published<bool> isTranslationPaused{*this, false};
    Published<bool> isReconnecting{*this, false};
    // A stop has handed its recording on and still asks for its upload, title or insights;
    // the live session's lifecycle counts them, this says so to the views, whose playback
    // stays off until the last one is done.
    Published<bool> hasStopWrappingUp{*this, false};
    // Another live session of the account is active.
    Published<std::optional<SessionConflict>> sessionConflict{*this};
    Published<bool> isResolvingSessionConflict{*this, false};
    Published<std::optional<MicrophoneStartFailure>> microphoneFailure{*this};
    // Mirrored from the realtime session.
    Published<std::optional<QString>> glossarySnapshotVersion{*this};
    Published<std::optional<qint64>> glossarySelectedTermCount{*this};

    // --- derived --------------------------------------------------------------
    // A recording runs and no stop of it is finishing yet: a stop asked for now stops it.
    [[nodiscard]] bool hasRecordingToStop() const { return isRecording.get() && !isFinishingRecording.get(); }

    // Waits until isRecording next turns false (or the next direct call of
    // resumeStopSettlementWaiters()).
    [[nodiscard]] RealtimeWaiter addStopSettlementWaiter();
    // Takes every waiter out of the list, then resumes them in the order they were added,
    // each once.
    void resumeStopSettlementWaiters();
    [[nodiscard]] bool hasStopSettlementWaiters() const { return !m_stopSettlementWaiters.empty(); }

Q_SIGNALS:
    // Sent as the model records that a recording has started (isRecording written true
    // over false) or ended (false over true), synchronously with that write: a start and a
    // stop within one turn of the event loop are both announced, in order, which a reader
    // comparing values on its next refresh would miss. Sent after `changed`.
    void recordingStarted();
    void recordingEnded();

private:
    std::vector<RealtimeWaiter> m_stopSettlementWaiters;
};
