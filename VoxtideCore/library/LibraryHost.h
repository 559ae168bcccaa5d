#pragma once

#include "model/Recording.h"
#include "model/RemoteRecording.h"
#include "recordings/RecordingDismissal.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// What the library asks of the recordings: whether a recording is in the cloud or being
// recorded, why recordings left the library, and the changes a move, a deletion, a restore or
// the trash makes to the recordings shown. The recordings' side implements it.
//
// Main thread only.
class LibraryHost
{
public:
    virtual ~LibraryHost() = default;

    // --- what the recordings are ------------------------------------------------------------
    // The cloud listing reported it.
    [[nodiscard]] virtual bool isCloudRecording(const QString &id) const = 0;
    // A live recording runs, stops or wraps up.
    [[nodiscard]] virtual bool isLiveRecordingBusy() const = 0;
    // The live session records under this id.
    [[nodiscard]] virtual bool isActiveRecording(const QString &id) const = 0;
    // A listing entry as a recording of the library.
    [[nodiscard]] virtual Recording recordingFromRemote(const RemoteRecording &remote) const = 0;

    // --- why recordings left the library ------------------------------------------------------
    [[nodiscard]] virtual const QHash<QString, RecordingDismissal> &recordingDismissals() const = 0;
    // Records why the recording left the library and saves the dismissals.
    virtual void dismissRecording(const QString &id, RecordingDismissal::Reason reason) = 0;
    // Takes the whole map, saving it when `persist`.
    virtual void replaceRecordingDismissals(QHash<QString, RecordingDismissal> dismissals, bool persist) = 0;

    // --- changes to the recordings shown ------------------------------------------------------
    // A local change of the recording (or of every recording, for none): listings asked for
    // before it lose.
    virtual void stampLocalRecordingChange(const std::optional<QString> &id) = 0;
    // Applies `change` to the listed and the detail page's copies of the recording.
    virtual void changeShownRecording(const QString &id, const std::function<void(Recording &)> &change) = 0;
    // Takes the recording out of the lists; a selected one hands the selection on.
    [[nodiscard]] virtual QCoro::Task<void> removeRecordingFromLists(QString id) = 0;
    // Takes the recordings out of the listing and the cloud ids; a selected one gives way to
    // the first left (none: no selection, no captions) unless a live session is busy.
    virtual void removeTrashedFromLibrary(const QSet<QString> &ids) = 0;
    [[nodiscard]] virtual std::optional<QString> selectedRecordingID() const = 0;
    // Shows the selected recording again after the selection moved: its captions from its
    // file, then its insights.
    [[nodiscard]] virtual QCoro::Task<void> showMovedSelection(std::optional<QString> selected) = 0;
    // Puts a restored recording back into the library.
    [[nodiscard]] virtual QCoro::Task<void> applyRestoredRecording(Recording restored, std::optional<RemoteRecording> remote,
                                                                   std::optional<QString> courseSpaceID,
                                                                   std::optional<QString> notebookID) = 0;
    // One more cloud listing and its merge; failures are dropped.
    [[nodiscard]] virtual QCoro::Task<void> relistRecordings() = 0;
    // Playback of the recording stops.
    virtual void stopPlaybackOf(const QString &id) = 0;

    // --- the upload queue ---------------------------------------------------------------------
    // Uploads the recording's queued audio now, whatever wait an earlier failure left on it:
    // the user asked for something that needs the cloud copy. Never throws.
    [[nodiscard]] virtual QCoro::Task<void> uploadRecordingAudioNow(QString recordingID) = 0;
    // Drops the recording's queued audio uploads of the signed-in owner.
    [[nodiscard]] virtual QCoro::Task<void> skipPendingUpload(QString recordingID) = 0;
};
