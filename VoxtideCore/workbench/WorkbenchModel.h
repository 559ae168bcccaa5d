#pragma once

#include "api/SessionAPIClient.h"
#include "captions/RecordingChapters.h"
#include "model/AccountRestriction.h"
#include "model/CreatedRealtimeSession.h"
#include "model/LibraryContainerReference.h"
#include "model/LibraryDestination.h"
#include "model/LibraryErrorCode.h"
#include "model/LibraryRestoreOutcome.h"
#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"
#include "model/RemoteRecording.h"
#include "model/TrashGroupState.h"
#include "model/TranscriptSegment.h"
#include "notestore/NoteConflictSnapshot.h"
#include "notestore/PendingAudioUpload.h"
#include "realtime/RealtimeConnectionState.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchTimings.h"
#include "workbench/WorkbenchCaptionsState.h"
#include "workbench/WorkbenchCaptureState.h"
#include "workbench/WorkbenchClockState.h"
#include "workspace/WorkbenchErrorSink.h"
#include "insights/InsightsHost.h"
#include "insights/InsightsModel.h"
#include "notes/NotesHost.h"
#include "notes/NotesModel.h"
#include "library/LibraryHost.h"
#include "library/LibraryModel.h"
#include "recordingsmodel/RecordingsHost.h"
#include "recordingsmodel/RecordingsModel.h"
#include "workbench/WorkbenchSessionState.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppPreferences;
class AudioCaptureCoordinator;
class LocalNoteStore;
class MainThreadRelay;
class NetworkReachability;
class NoteSyncCoordinator;
class PlaybackController;
class RealtimeSessionController;
class SleepWakeMonitor;
class UserDefaults;
class WorkbenchPlatform;

// The main window's model: every page, window and menu reads it and calls it. It builds
// the models of the window's areas and hands them out (the account's workspace with the
// banner, the insights, the notes, the library), owns the long-lived services of the window
// (audio capture, the realtime session, playback, the preferences, the network and wake
// observers), and still holds the areas not yet in a model of their own (capture, live
// session, clock, captions, recordings), each area with its own change signal.
//
// The process has one, built at start-up and kept until the end; building it never
// suspends, never fails and loads nothing (the workspace is loaded afterwards, off the
// main thread). Failures reach the banner, or the sheet that started the operation,
// through a WorkbenchErrorSink; cancellations are never shown.
//
// Main thread only, like every area and service it owns. Callbacks that arrive on other
// threads (audio frames) reach it through a queued call that is dropped once the model is
// gone.
class WorkbenchModel final : public QObject, private InsightsHost, private NotesHost, private LibraryHost,
                             private RecordingsHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchModel)
    friend struct ModelTestAccess;

public:
    // `noteStore`, `playback` (when given), `defaults` and `platform` outlive the model.
    // Without `playback` the model makes its own controller with the system's player.
    WorkbenchModel(QUrl baseURL, std::optional<QString> userID, std::optional<QString> accessToken,
                   HTTPSession urlSession, LocalNoteStore &noteStore, QString anonymousOwnerId,
                   PlaybackController *playback, UserDefaults &defaults, WorkbenchPlatform &platform,
                   QObject *parent = nullptr);
    ~WorkbenchModel() override;

    // --- state ----------------------------------------------------------------------
    [[nodiscard]] WorkbenchCaptureState &capture() { return m_capture; }
    [[nodiscard]] const WorkbenchCaptureState &capture() const { return m_capture; }
    [[nodiscard]] WorkbenchSessionState &session() { return m_session; }
    [[nodiscard]] const WorkbenchSessionState &session() const { return m_session; }
    [[nodiscard]] WorkbenchClockState &clock() { return m_clock; }
    [[nodiscard]] const WorkbenchClockState &clock() const { return m_clock; }
    [[nodiscard]] WorkbenchCaptionsState &captions() { return m_captions; }
    [[nodiscard]] const WorkbenchCaptionsState &captions() const { return m_captions; }
    // The notes, the note being edited, where new notes go, and note sync.
    [[nodiscard]] NotesModel &notes() { return *m_notesModel; }
    [[nodiscard]] const NotesModel &notes() const { return *m_notesModel; }
    // Courses and notebooks, "Recently Deleted", moves, deletions and restores.
    [[nodiscard]] LibraryModel &library() { return *m_libraryModel; }
    [[nodiscard]] const LibraryModel &library() const { return *m_libraryModel; }
    // The library's recordings with their cloud copies, the selected and opened recording,
    // uploads, titles, dismissals and playback requests.
    [[nodiscard]] RecordingsModel &recordings() { return *m_recordingsModel; }
    [[nodiscard]] const RecordingsModel &recordings() const { return *m_recordingsModel; }
    // The live summary and outline, a recording's insights, outlines and the glossary.
    [[nodiscard]] InsightsModel &insights() { return *m_insightsModel; }
    [[nodiscard]] const InsightsModel &insights() const { return *m_insightsModel; }
    // Whose workspace is shown, the API client, the restrictions and the banner.
    [[nodiscard]] AccountWorkspace &account() { return *m_workspace; }
    [[nodiscard]] const AccountWorkspace &account() const { return *m_workspace; }

    // --- owned services -------------------------------------------------------------
    [[nodiscard]] AudioCaptureCoordinator &audio() { return *m_audio; }
    [[nodiscard]] RealtimeSessionController &realtime() { return *m_realtime; }
    [[nodiscard]] PlaybackController &playback() { return *m_playback; }
    [[nodiscard]] LocalNoteStore &noteStore() { return m_noteStore; }
    [[nodiscard]] UserDefaults &captureSettingsDefaults() { return m_captureSettingsDefaults; }

    // The settings store; the application session puts its own in place (it must outlive
    // the model). A different object re-applies its default microphone and input kind
    // unless the user overrode them; the same object again changes nothing.
    [[nodiscard]] AppPreferences &preferences() { return *m_preferences; }
    void setPreferences(AppPreferences &preferences);

    // Created by startNetworkMonitor() near the end of construction.
    [[nodiscard]] NetworkReachability *networkMonitor() const { return m_networkMonitor.get(); }
    // As last reported: none until the first report.
    [[nodiscard]] std::optional<bool> lastNetworkAvailable() const { return m_lastNetworkAvailable; }

    // How long the window's work waits; tests change them through ModelTestAccess.
    [[nodiscard]] const WorkbenchTimings &timings() const { return m_timings; }

    // --- derived --------------------------------------------------------------------
    // The preference's microphone; a write stores it there and follows it unless
    // overridden.
    [[nodiscard]] std::optional<QString> defaultMicrophoneID() const;
    void setDefaultMicrophoneID(std::optional<QString> id);
    // The preference's default input kind; a write stores it there and applies it unless
    // overridden.
    [[nodiscard]] AudioInputKind defaultInputKind() const;
    void setDefaultInputKind(AudioInputKind kind);

    // The caption rows of the live transcript paired for the selected output, brought up to
    // date first: the one model every view of the live captions shows. Views read it in
    // their update, so the first of them pairs what changed and announces it to all; an
    // unchanged transcript costs a revision comparison.
    [[nodiscard]] CaptionRowModel &liveCaptionRows();

    // --- capture settings and audio sources --------------------------------------------
    void saveCaptureSettings();
    void restoreCaptureSettings();
    void applyDefaultInputKindIfNotOverridden();
    void resetInputKindToDefault();
    void applySelectedMicrophone();
    void applyDefaultMicrophoneIfNotOverridden();
    void resetMicrophoneToDefault();
    void resetAudioSourcesToDefaults();
    void refreshMicrophones();
    // With `asDefault`, stores the choice as the preference (none removes it) and follows
    // it unless overridden; otherwise picks it for this window.
    void selectMicrophone(std::optional<QString> deviceID, bool asDefault);
    // The audio source's kind for the next start; nothing while recording (it waits for the
    // stop).
    void selectInputKind(AudioInputKind kind);
    // The settings a session starts with: the spoken language (the targets then shrink to one
    // that differs from it), the subject, and the one language to translate into (the output
    // follows it, which tells a running session the new target).
    void selectSourceLanguage(LanguageCode language);
    void selectSubject(AcademicSubject subject);
    void selectTargetLanguage(LanguageCode target);
    // The one language a session from `source` translates into: the first of `targets`
    // that is not the source, else the first language of the catalogue that is not.
    [[nodiscard]] static LanguageCode singleTargetLanguage(LanguageCode source, const QList<LanguageCode> &targets);
    // The audio source menu's label: the input kind's title, then the microphone's name
    // or the selected target's title when there is one.
    [[nodiscard]] QString audioSourceName() const;
    // Reloads the "Share audio from" list; selects its first entry when nothing is
    // selected and hands the selected entry's target to the coordinator. A listing that
    // fails leaves the list and the selection as they were and says so in the banner.
    // Never throws.
    [[nodiscard]] QCoro::Task<void> refreshScreenAudioTargets();
    // Selects a listed target for the next system-audio start; an id the list does not
    // have, or none, means the whole first display.
    void selectScreenAudioTarget(std::optional<QString> id);
    // How a live session starts its capture: the input kind and the recording file.
    // Throws what the coordinator's start throws.
    using CaptureStart = std::function<QCoro::Task<void>(AudioInputKind kind, QUrl recordingURL)>;
    // Starts the model's capture coordinator; its error is rethrown unchanged.
    [[nodiscard]] QCoro::Task<void> startCapture(AudioInputKind kind, QUrl recordingURL);
    // The same start bound to `coordinator` rather than to the model. Throws
    // CaptureCancelled when the coordinator is gone by the time it runs.
    [[nodiscard]] static CaptureStart captureStartBoundTo(AudioCaptureCoordinator &coordinator);

    // --- error routing and notices ---------------------------------------------------
    // Capture moved to another microphone while recording: names the new one and, with
    // `notify`, says so in the banner for the timings' microphoneNoticeDuration.
    void announceMicrophoneFallback(const QString &from, const QString &to, bool notify);

    // --- reactions to capture, session and system events ----------------------------------
    void clearSilentInputWarning();
    void showSilentInputWarning(const QString &deviceName);
    // `segments` is the session's list after `change`; without a change the recording
    // takes the whole list.
    void updateActiveRecordingTranscript(const std::vector<TranscriptSegment> &segments,
                                         const TranscriptSegmentsChange &change = {});
    // Called once by construction.
    void startNetworkMonitor();
    void handleNetworkPathUpdate(bool satisfied);
    void handleWake();

    // --- live session ---------------------------------------------------------------------
    // Starts a live translation: creates the session on the server, records it as a new
    // local recording, connects the realtime socket, waits until the service is ready and
    // then starts capture into the recording file. Refusals and failures are reported
    // through the published state (banner, session conflict, microphone failure card,
    // account restriction), never thrown; a failed start leaves nothing behind. Without an
    // argument the model's own startCapture() starts the audio.
    [[nodiscard]] QCoro::Task<void> startLiveSession();
    [[nodiscard]] QCoro::Task<void> startLiveSession(CaptureStart startCapture);
    // Creates the server session for a start; throws what the API client throws.
    [[nodiscard]] QCoro::Task<CreatedRealtimeSession> createServerSession();
    void resetForNewLiveSession();
    [[nodiscard]] Recording makeLiveRecording(const CreatedRealtimeSession &session) const;
    // Answers a session conflict in favour of this computer: ends the account's other
    // session, then retries the start for a while. Returns at once. Without an argument the
    // capture start is bound to the model's coordinator.
    void stopOtherSessionAndStart();
    void stopOtherSessionAndStart(CaptureStart startCapture);
    void dismissSessionConflict();
    // The microphone failure card's close button.
    void dismissMicrophoneFailure();

    // Ends the running live session without losing anything: capture, the socket's close,
    // the recording file, the completed and saved recording, its upload queued, the server
    // session ended when the socket could not end it, then the after-stop work. Returns when
    // all of it is done; never throws. A second stop meanwhile returns at once.
    [[nodiscard]] QCoro::Task<void> stopLiveSession();
    // Returns the final save under way: it ends with its failure's cause, or nullopt
    // once the recording is written.
    [[nodiscard]] QCoro::Task<std::optional<QString>> finalizeStoppedRecording(Recording recording, qint64 durationMs);
    // Returns when no stop is settling and no recording is left to stop.
    [[nodiscard]] QCoro::Task<void> waitForStopsToSettle();

    void togglePause();
    void cancelReconnect();
    [[nodiscard]] QCoro::Task<void> endLiveSessionAfterFailure(std::optional<QString> message);
    // Publishes the captured time in the clock area about once a second while recording.
    void startClock();

    // Stops a running session that ended for `message`, which the banner then names.
    [[nodiscard]] QCoro::Task<void> handleSessionEnded(QString message);
    void beginReconnect(QDateTime lostSince);
    [[nodiscard]] QCoro::Task<void> handleConnectionStateChange(RealtimeConnectionState state);

    // --- workspace ------------------------------------------------------------------------
    // Takes every new access token (none: signed out). When it belongs to another owner
    // than the one shown, the notes settle first (the scheduled sync stops, pending saves
    // are written under the old owner) before the token changes; title polls stop, the
    // recordings of the previous owner are cleared, the account workspace's epoch moves on
    // (accountChanged: the notes, the library and the insights clear themselves) and the
    // new owner's capture settings are restored. Either way the recording dismissals of the
    // owner shown then are read again and the note sync gets the token. Reloads nothing
    // else: refreshWorkspace() follows. Never throws.
    [[nodiscard]] QCoro::Task<void> applyAccessToken(std::optional<QString> token);


    // A live recording runs, stops or wraps up.
    [[nodiscard]] bool isLiveRecordingBusy() const override;

    // --- the live recording, for notes ------------------------------------------------------
    // Where the running recording stands now, with the captions shown at this moment; the
    // recording id is "active-recording" until the session has one.
    [[nodiscard]] NoteAnchor activeRecordingAnchor() const override;
    // The finishing recording's length while it finishes, else the capture clock.
    [[nodiscard]] qint64 currentRecordingPositionMs() const;



    // --- quick note --------------------------------------------------------------------------
    // Where a stamp in the quick note of `recordingID` points now: the running recording's
    // position (never below 0) while it records under that id; none for every other
    // recording, while nothing records and while the running one has no id yet.
    [[nodiscard]] std::optional<qint64> quickNoteStampPositionMs(const QString &recordingID) const;
    // The running recording with the live transcript, for anchoring a quick note; built
    // from the capture settings when the model holds no record of it. None unless a
    // recording runs under an id. Not stored.
    [[nodiscard]] std::optional<Recording> liveRecordingSnapshot() const;

Q_SIGNALS:
    // Bring the main window to the front.
    void mainWindowPopupRequested();

private:
    [[nodiscard]] LanguageCode selectedOutputLanguage() const override;
    // What the notes ask of the live session and the library.
    [[nodiscard]] bool isRecording() const override;
    [[nodiscard]] bool libraryListsLoaded() const override;
    [[nodiscard]] const std::vector<RemoteCourseSpace> &courseSpaces() const override;
    [[nodiscard]] bool hasTrashedCourseSpace() const override;
    void containerCreatedOnServer() override;
    [[nodiscard]] std::optional<std::vector<RemoteNotebook>> notebooks(const QString &courseID) const override;
    // What the insights and the library ask of the recordings, answered by the recordings
    // model.
    [[nodiscard]] const Recording *recording(const QString &id) const override;
    [[nodiscard]] bool canUseRecordingAI(const QString &recordingID) const override;
    [[nodiscard]] bool needsRecordingOutline(const QString &recordingID) const override;
    void applyRecordingOutline(const LiveOutline &outline, const QString &recordingID) override;
    [[nodiscard]] bool isCloudRecording(const QString &id) const override;
    [[nodiscard]] bool isActiveRecording(const QString &id) const override;
    [[nodiscard]] Recording recordingFromRemote(const RemoteRecording &remote) const override;
    [[nodiscard]] const QHash<QString, RecordingDismissal> &recordingDismissals() const override;
    void dismissRecording(const QString &id, RecordingDismissal::Reason reason) override;
    void replaceRecordingDismissals(QHash<QString, RecordingDismissal> dismissals, bool persist) override;
    void stampLocalRecordingChange(const std::optional<QString> &id) override;
    void changeShownRecording(const QString &id, const std::function<void(Recording &)> &change) override;
    [[nodiscard]] QCoro::Task<void> removeRecordingFromLists(QString id) override;
    void removeTrashedFromLibrary(const QSet<QString> &ids) override;
    [[nodiscard]] std::optional<QString> selectedRecordingID() const override;
    [[nodiscard]] QCoro::Task<void> showMovedSelection(std::optional<QString> selected) override;
    [[nodiscard]] QCoro::Task<void> applyRestoredRecording(Recording restored, std::optional<RemoteRecording> remote,
                                                           std::optional<QString> courseSpaceID,
                                                           std::optional<QString> notebookID) override;
    [[nodiscard]] QCoro::Task<void> relistRecordings() override;
    void stopPlaybackOf(const QString &id) override;
    [[nodiscard]] QCoro::Task<void> drainAudioUploadOutbox() override;
    [[nodiscard]] QCoro::Task<void> skipPendingUpload(QString recordingID) override;
    // What the recordings ask of the live session.
    [[nodiscard]] std::optional<QString> activeRecordingID() const override;
    [[nodiscard]] const Recording *activeRecording() const override;
    [[nodiscard]] int liveSessionStarts() const override;
    [[nodiscard]] const CaptionTranscript &shownTranscript() const override;
    void showTranscript(CaptionTranscript transcript) override;
    void applyRecordingSettings(const Recording &recording) override;
    void installObservers();
    // The areas' steps of the workspace refresh, in order.
    void addRefreshSteps();
    void installCaptureCallbacks();
    void subscribeToRealtime();
    void startWakeObserver();

    void mirrorTranslations();
    void followPreferredMicrophone();
    void writeInputKindFromPreference();
    void handleCaptureError(const std::exception_ptr &error);
    void subscribeToConnectionState();
    // Runs `work` once every frame captured so far has reached the model (frames captured
    // before a pause or stop still go to the service): capture must not produce frames
    // any more, or belong to the paused or stopped take.
    void afterCapturedFrames(std::function<void()> work);
    // The same as a suspension: resumes once those frames have been handled.
    [[nodiscard]] QCoro::Task<void> capturedFramesHandled();
    // Notes a recording file that could not be written, so that the stop neither calls it
    // saved nor queues it for upload.
    void installRecordingFailureReport();
    [[nodiscard]] QCoro::Task<void> resolveSessionConflict(TaskHandle handle, QString activeSessionID,
                                                           CaptureStart startCapture);
    [[nodiscard]] QCoro::Task<void> reconnectLoop(TaskHandle handle);
    [[nodiscard]] QCoro::Task<void> runClock(TaskHandle handle);
    QCoro::Task<void> clearMicrophoneNoticeLater(TaskHandle handle, QString text);
    QCoro::Task<void> saveLiveTranscriptLater(TaskHandle handle);
    // The key of the current owner's capture settings.
    [[nodiscard]] QString captureSettingsKey() const;
    // Undoes a start that failed with `error` after it had created the server session
    // `sessionID` (none when it failed earlier) and shows why.
    // Ends the server session of a failed start (when there is one) and, when the start
    // had made the id's local files its own, removes them.
    [[nodiscard]] QCoro::Task<void> abandonFailedStart(std::exception_ptr error, std::optional<QString> sessionID,
                                                       bool ownsLocalFiles);
    // Moves a recording already on this computer under the new session's id aside, so
    // that the session's files never replace it; throws when that cannot be done.
    void keepEarlierRecording(const QString &recordingID);

    UserDefaults &m_captureSettingsDefaults;
    WorkbenchTimings m_timings;
    WorkbenchPlatform &m_platform;
    LocalNoteStore &m_noteStore;

    // The account's workspace and the areas come first: the services below are wired to them and go before them.
    WorkbenchCaptureState m_capture;
    WorkbenchSessionState m_session;
    WorkbenchClockState m_clock;
    WorkbenchCaptionsState m_captions;
    std::unique_ptr<AccountWorkspace> m_workspace;
    std::unique_ptr<InsightsModel> m_insightsModel;
    std::unique_ptr<NotesModel> m_notesModel;
    std::unique_ptr<LibraryModel> m_libraryModel;

    std::shared_ptr<MainThreadRelay> m_relay;
    std::unique_ptr<AudioCaptureCoordinator> m_audio;
    std::unique_ptr<RealtimeSessionController> m_realtime;
    std::unique_ptr<PlaybackController> m_ownPlayback;
    PlaybackController *m_playback;
    std::unique_ptr<RecordingsModel> m_recordingsModel;
    std::unique_ptr<AppPreferences> m_ownPreferences;
    AppPreferences *m_preferences;
    std::unique_ptr<NetworkReachability> m_networkMonitor;
    std::optional<bool> m_lastNetworkAvailable;
    std::unique_ptr<SleepWakeMonitor> m_sleepWake;
};
