#pragma once

#include "model/LiveOutline.h"
#include "model/LiveTranslationSummary.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

// What the live session asks of the areas around it: the recordings, which list, select and
// show the running recording and take it over once it stops; the insights, which show what
// the service summarises live and load a stopped recording's; and the notes and library,
// where the server is to file a new recording. The main window's model implements it.
//
// Main thread only.
class LiveSessionHost
{
public:
    virtual ~LiveSessionHost() = default;

    // --- the recordings ------------------------------------------------------------------
    // Lists and selects the recording a start has just created.
    virtual void selectLiveRecording(const QString &recordingID) = 0;
    // The listed recording `recordingID` was moved aside as `keptID` (read back as `kept`,
    // when it could be) so that a new session of that id does not replace it.
    virtual void relabelListedRecording(const QString &recordingID, const QString &keptID,
                                        std::optional<Recording> kept) = 0;
    // The recording belongs to the account whose workspace is shown.
    [[nodiscard]] virtual bool belongsToShownWorkspace(const Recording &recording) const = 0;
    // Shows a stopped recording as stored.
    virtual void showStoppedRecording(Recording recording) = 0;
    // Drops a playback whose audio is still downloading.
    virtual void cancelPendingPlayback() = 0;
    [[nodiscard]] virtual std::optional<QString> selectedRecordingID() const = 0;
    // After a stop: uploads the queued audio, reconciles the transcripts with the cloud and
    // asks for the stopped recording's title.
    [[nodiscard]] virtual QCoro::Task<void> drainAudioUploadOutbox() = 0;
    [[nodiscard]] virtual QCoro::Task<void> reconcileTranscript() = 0;
    virtual void startTitlePolling(const QString &recordingID) = 0;

    // --- the insights ----------------------------------------------------------------------
    // What the service summarises and outlines of the running session, none between sessions.
    virtual void setLiveSummary(std::optional<LiveTranslationSummary> summary) = 0;
    virtual void setLiveOutline(std::optional<LiveOutline> outline) = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadRecordingInsights(QString recordingID) = 0;

    // --- the notes and the library -----------------------------------------------------------
    // The course space and notebook new notes are filed in.
    [[nodiscard]] virtual std::optional<QString> notesCourseSpaceID() const = 0;
    [[nodiscard]] virtual std::optional<QString> notesNotebookID() const = 0;
    // The course spaces the library lists, and the notebooks of one (none before they load).
    [[nodiscard]] virtual const std::vector<RemoteCourseSpace> &courseSpaces() const = 0;
    [[nodiscard]] virtual std::optional<std::vector<RemoteNotebook>> notebooks(const QString &courseID) const = 0;
    // Reloads what is in the trash, which tells a container the server refuses.
    [[nodiscard]] virtual QCoro::Task<void> reloadTrashedContainers() = 0;
};
