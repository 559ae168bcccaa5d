#pragma once

#include "model/Recording.h"
#include "workspace/TaskHandle.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// What the live session model keeps besides what it shows: the running recording, what
// failed to be written, the frames still to forward, and the handles of its background
// work. Private to the model.
struct LiveSessionBookkeeping
{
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
    // Frames numbered below this were captured before a pause or a stop, but reach the
    // model only after it: they still go to the service, ahead of the pause or close
    // message. 0 once they have gone.
    qint64 forwardFramesBelow = 0;
    // Awaited by the stop, when set, after the stopped recording's file exists and before
    // its upload is queued.
    std::function<QCoro::Task<void>()> beforeQueueingStoppedUpload;
    // The length of the recording a stop is finishing.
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
};
