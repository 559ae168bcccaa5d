#pragma once

#include "captions/CaptionRowModel.h"
#include "model/Defaults.h"
#include "model/Recording.h"
#include "recordings/RecordingDismissal.h"
#include "workspace/TaskHandle.h"
#include "workspace/WorkbenchStateArea.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

struct RecordingAudioDownloadJob;

// The recordings of the library and of the detail page, what is known of their cloud
// copies, and playback as the main window shows it (mirrored from the playback
// controller). The recording operations change it.
//
// Main thread only; owned by the WorkbenchModel.
class WorkbenchRecordingsState final : public WorkbenchStateArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchRecordingsState)

public:
    explicit WorkbenchRecordingsState(QObject *parent = nullptr);

    // --- published ------------------------------------------------------------
    Published<std::vector<Recording>> recordings{*this};
    // Recordings opened in the detail page that are not in `recordings`.
    Published<QHash<QString, Recording>> detailRecordings{*this};
    // Recording id to the file extension of its audio on the service.
    Published<QHash<QString, QString>> remoteAudioFileExtensions{*this};
    Published<std::optional<QString>> selectedRecordingID{*this};
    Published<bool> hasListedCloudRecordings{*this, false};
    Published<bool> isPlayingRecording{*this, false};
    // The recording loaded in the player while it plays; none otherwise.
    Published<std::optional<QString>> playingRecordingID{*this};
    // Waits for its audio to be downloaded before it plays.
    Published<std::optional<QString>> pendingPlaybackRecordingID{*this};
    // How far that download has come, 0 to 1; none while its size is unknown or nothing
    // downloads.
    Published<std::optional<double>> pendingPlaybackDownloadProgress{*this};
    // Recording id to why it left the library.
    Published<QHash<QString, RecordingDismissal>> recordingDismissals{*this};

    // --- plain ----------------------------------------------------------------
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
    // The recording detail page's rows, over the recording's transcript; never the live rows.
    CaptionRowModel detailCaptionRows;

Q_SIGNALS:
    // Recordings whose detail copy went away, after the area's change.
    void detailRecordingsRemoved(const QSet<QString> &ids);
};
