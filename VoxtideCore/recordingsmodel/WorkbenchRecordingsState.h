#pragma once

#include "captions/CaptionRowModel.h"
#include "model/Defaults.h"
#include "model/Recording.h"
#include "recordings/RecordingDismissal.h"
#include "workspace/WorkbenchStateArea.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The recordings of the library and of the detail page, what is known of their cloud
// copies, and playback as the main window shows it (mirrored from the playback
// controller). Only the recordings model writes it.
//
// Main thread only; owned by the RecordingsModel.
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

    // The recording detail page's rows, over the recording's transcript; never the live rows.
    CaptionRowModel detailCaptionRows;

Q_SIGNALS:
    // Recordings whose detail copy went away, after the area's change.
    void detailRecordingsRemoved(const QSet<QString> &ids);
};
