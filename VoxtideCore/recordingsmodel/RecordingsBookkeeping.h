#pragma once

#include "workspace/TaskHandle.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

struct RecordingAudioDownloadJob;

// What the recordings model keeps besides what it shows: the listing numbers an older answer
// loses to, what the cloud listing reported, the running title polls, play requests and
// downloads, and the upload drain with its back-off. Private to the model.
struct RecordingsBookkeeping
{
    std::optional<QString> lastOpenedDetailRecordingID;
    // Guard of the full recordings and library reload, set and read by that reload only.
    bool isRefreshingWorkspace = false;
    // The newest cloud listing applied, and the local changes of recordings (the last one
    // and per recording) that a listing asked for before them must not undo.
    qint64 appliedActiveRecordingListing = 0;
    qint64 lastRecordingMutation = 0;
    QHash<QString, qint64> recordingMutationByID;
    // Recordings the last cloud listing reported.
    QSet<QString> remoteRecordingIDs;
    QHash<QString, bool> remoteRecordingHasAudio;
    QSet<QString> hydratedRecordingIDs;
    // Per recording, the sequence number of its last local rename.
    QHash<QString, qint64> recordingTitleChangeByID;
    // The running title poll of each recording; a new poll cancels the old one.
    QHash<QString, TaskHandle> recordingTitlePollTasks;
    qint64 playbackRequestGeneration = 0;
    // The audio downloads under way, by recording id: a play request of a recording whose
    // audio is already coming waits for that download instead of starting another.
    QHash<QString, std::shared_ptr<RecordingAudioDownloadJob>> audioDownloads;
    // A copied recording is kept only while this serial and the account epoch are unchanged.
    qint64 recordingCopySerial = 0;
    // A drain of the audio upload outbox is under way.
    bool isUploadingAudio = false;
    // When each upload that failed may be tried again, by operation id, on the model's
    // monotonic clock. Kept in memory only: after a restart every queued upload is tried
    // once more at the first drain. The wait doubles with each failed attempt the row has
    // recorded, from audioUploadFirstRetry up to audioUploadLongestRetry.
    QHash<QString, std::chrono::steady_clock::time_point> audioUploadRetryAt;
    static constexpr std::chrono::milliseconds audioUploadFirstRetry{std::chrono::seconds(30)};
    static constexpr std::chrono::milliseconds audioUploadLongestRetry{std::chrono::minutes(30)};
};
