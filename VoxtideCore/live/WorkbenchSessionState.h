#pragma once

#include "audio/MicrophoneStartFailure.h"
#include "model/Defaults.h"
#include "model/Recording.h"
#include "model/SessionConflict.h"
#include "realtime/RealtimeWaiter.h"
#include "workspace/TaskHandle.h"
#include "workspace/WorkbenchStateArea.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// The live session as the main window sees it: whether a session records, pauses,
// reconnects or is being finished, and the bookkeeping that keeps overlapping
// starts and stops apart. The live-session operations change it; this area only holds it
// and keeps two rules of its own: the end of a recording (isRecording turning false)
// resumes the callers waiting for the stops to settle, and a write that turns it over
// announces the recording's start or end. Its clock is an area of its own,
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
    // Another live session of the account is active.
    Published<std::optional<SessionConflict>> sessionConflict{*this};
    Published<bool> isResolvingSessionConflict{*this, false};
    Published<std::optional<MicrophoneStartFailure>> microphoneFailure{*this};
    // Mirrored from the realtime session.
    Published<std::optional<QString>> glossarySnapshotVersion{*this};
    Published<std::optional<qint64>> glossarySelectedTermCount{*this};

    // --- plain ----------------------------------------------------------------
    // Present from a successful start until the stop has stored the recording.
    std::optional<QString> activeRecordingID;
    std::optional<Recording> activeRecording;
    // The recording whose audio file could not be written: its stop keeps the transcript
    // but neither calls the audio saved nor queues the broken file for upload.
    std::optional<QString> failedAudioRecordingID;
    // Why it could not be written, in the system's words ("No space left on device").
    QString audioFailureCause;
    // The live recording whose last transcript save failed; a save that succeeds clears it.
    std::optional<QString> failedTranscriptRecordingID;
    bool isStartingLiveSession = false;
    // Set by the application while a confirmed stop-and-quit runs: no new session starts.
    bool quitInProgress = false;
    // Incremented at every start; late steps compare it so that an older session's
    // result never reaches a newer one.
    int liveSessionStarts = 0;
    bool isStopping = false;
    // Frames numbered below this were captured before a pause or a stop, but reach the
    // model only after it: they still go to the service, ahead of the pause or close
    // message. 0 once they have gone.
    qint64 forwardFramesBelow = 0;
    int stopsWrappingUp = 0;
    int stopsSettling = 0;
    // Callers suspended until the stops have settled; see resumeStopSettlementWaiters().
    std::vector<RealtimeWaiter> stopSettlementWaiters;
    // Awaited by the stop, when set, after the stopped recording's file exists and before
    // its upload is queued.
    std::function<QCoro::Task<void>()> beforeQueueingStoppedUpload;
    std::optional<qint64> finishingDurationMs;
    TaskHandle sessionConflictResolution;
    bool lastStartRefusedForConflict = false;
    std::optional<QDateTime> reconnectingSince;
    TaskHandle reconnectTask;
    // The back-off wait of the reconnect loop; cancelling it makes the loop try at once.
    TaskHandle reconnectWait;
    // Removes the microphone-fallback notice once its time is up.
    TaskHandle microphoneNoticeClear;
    // The silent-input text shown in the banner, so that it can be taken back.
    std::optional<QString> silentInputWarning;
    TaskHandle liveTranscriptSaveTask;

    // --- derived --------------------------------------------------------------
    [[nodiscard]] bool isSettlingStop() const { return stopsSettling > 0; }
    // A recording runs and no stop of it is finishing yet: a stop asked for now stops it.
    [[nodiscard]] bool hasRecordingToStop() const { return isRecording.get() && !isFinishingRecording.get(); }

    // Waits until isRecording next turns false (or the next direct call of
    // resumeStopSettlementWaiters()).
    [[nodiscard]] RealtimeWaiter addStopSettlementWaiter();
    // Takes every waiter out of the list, then resumes them in the order they were added,
    // each once.
    void resumeStopSettlementWaiters();

Q_SIGNALS:
    // Sent as the model records that a recording has started (isRecording written true
    // over false) or ended (false over true), synchronously with that write: a start and a
    // stop within one turn of the event loop are both announced, in order, which a reader
    // comparing values on its next refresh would miss. Sent after `changed`.
    void recordingStarted();
    void recordingEnded();
};
