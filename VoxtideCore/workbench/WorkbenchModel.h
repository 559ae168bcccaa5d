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
#include "workbench/WorkbenchRecordingsState.h"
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
struct ListingMergeInput;
class LocalNoteStore;
class MainThreadRelay;
class NetworkReachability;
class NoteSyncCoordinator;
class PlaybackController;
class RealtimeSessionController;
struct RecordingAudioDownloadJob;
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
class WorkbenchModel final : public QObject, private InsightsHost, private NotesHost, private LibraryHost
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
    [[nodiscard]] WorkbenchRecordingsState &recordings() { return m_recordings; }
    [[nodiscard]] const WorkbenchRecordingsState &recordings() const { return m_recordings; }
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
    // The library's listing cycle; the network's return starts a non-periodic one.
    [[nodiscard]] QCoro::Task<void> reloadRecordings(bool periodic);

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

    // --- automatic titles -----------------------------------------------------------------
    // Asks for the recording's automatic title every ten seconds, twelve times at most, until
    // it is no longer pending; a second poll of a recording replaces the first. Signed out,
    // nothing is asked.
    void startTitlePolling(const QString &recordingID);
    // Writes the title fields into the lists and, unless it is the running session's, into
    // the recording's file, changing nothing else there.
    void applyRemoteRecordingTitle(const RecordingTitleFields &fields, const QString &recordingID);

    // --- recording sync -------------------------------------------------------------------
    // Uploads the signed-in account's queued recording audio: one page of the outbox, one
    // upload at a time, each row deleted once the cloud has the audio. A row is dropped
    // only when the service says the recording is gone for good (or it was dismissed other
    // than into the cloud trash); any other failure stays on the row, which waits out a
    // back-off of its own while the drain goes on with the next, and the banner says the
    // recording remains local. An account refusal records the restriction and ends the
    // drain. A drain while another runs returns at once. Never throws.
    [[nodiscard]] QCoro::Task<void> drainAudioUploadOutbox() override;
    // Sends the final transcript segments of each ended, unsynced recording of the
    // signed-in account to the service, one recording after another, and marks it synced
    // (transcriptSyncedAt, and the model's outline when its file has none) in its metadata
    // file and in the published list. Without `recordings`, every local recording. A
    // failure leaves the recording unsynced for a later pass and, unless the service is
    // merely purging the recording, ends the pass. Never throws.
    [[nodiscard]] QCoro::Task<void> reconcileTranscript(std::optional<std::vector<Recording>> recordings = std::nullopt);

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
    // Loads the shown owner's workspace: its recording dismissals, then its local
    // recordings that are not dismissed, newest first, with the selection and its
    // transcript unless a live session is busy; then, signed in, the cloud listing merged
    // in and the selected recording's transcript joined with the service's; then the course
    // spaces with the current course's notebooks, and the trash listings; then, unless a
    // live session is busy, the selected recording's insights; then the notes (each time
    // with their trash): shown, the note context ensured, shown again, synced, shown again
    // with their conflicts, and the queued changes counted (that count ends after the
    // refresh).
    // Never throws.
    [[nodiscard]] QCoro::Task<void> refreshWorkspace();

    // --- the cloud recordings listing --------------------------------------------------------
    // Every listing request and every local change of a recording takes the next number of
    // the workspace's one counter (AccountWorkspace::takeListingNumber()); an answer is
    // applied only when no newer listing was applied and no local change was made after it
    // was asked for (then it may only add what is missing).
    void stampRecordingChange(const QString &recordingID);
    // A listing entry as a recording of the library: no audio file, transcript or outline
    // yet; unknown languages, kinds and subjects read as the defaults.
    [[nodiscard]] Recording recordingFromRemote(const RemoteRecording &remote) const override;
    // Merges listing number `sequence` with `local`, the shown owner's recordings on this
    // computer: the listing wins placement, trash state and titles, the local copy its audio,
    // transcript and outline; recordings only here stay, dismissed ones go; the selection is
    // kept, else the active recording's or the newest. Older answers change nothing.
    void applyRecordingListing(const std::vector<RemoteRecording> &listing, std::vector<Recording> local,
                               qint64 sequence);
    // The same with the merge itself on a pool thread, for the listing cycle: a large
    // library's merge would cost the main thread several frames. The checks and the
    // publishing stay here; an answer overtaken meanwhile by a newer listing is dropped, and
    // one overtaken by a local change only adds.
    [[nodiscard]] QCoro::Task<void> applyRecordingListingInBackground(std::vector<RemoteRecording> listing,
                                                                      std::vector<Recording> local, qint64 sequence);
    // Adds the listed recordings the library lacks, touching none it shows.
    void addCloudOnlyRecordings(const std::vector<RemoteRecording> &listing, qint64 sequence);
    // One more listing and its merge, outside the cycle; failures are dropped.
    [[nodiscard]] QCoro::Task<void> relistRecordings() override;
    // A title the service accepted: listings and title answers asked for before it lose.
    void noteRecordingTitleChange(const QString &recordingID);
    // The selected recording's transcript joined with the service's copy, shown on the live
    // page and written to its file; nothing happens once a session starts or another
    // recording is selected meanwhile.
    [[nodiscard]] QCoro::Task<void> loadTranscriptSegments(Recording recording);
    // The same for a recording opened in the detail page; the running session's file is
    // never written from here.
    [[nodiscard]] QCoro::Task<void> loadDetailTranscript(QString recordingID);
    // The transcript of recording(id); empty when the id is unknown.
    [[nodiscard]] QList<TranscriptSegment> recordingTranscriptSegments(const QString &recordingID) const;
    // Puts a recording restored from "Recently Deleted" back into the library, filed where
    // the service's record (`remote`), else the chosen destination, says; without the
    // record a listing follows.
    [[nodiscard]] QCoro::Task<void> applyRestoredRecording(Recording restored, std::optional<RemoteRecording> remote,
                                                           std::optional<QString> courseSpaceID,
                                                           std::optional<QString> notebookID) override;

    // --- playback requests --------------------------------------------------------------
    // Plays the recording from `fromMs` (none: from where the player stands), downloading
    // its audio first when this computer has none. Every request moves
    // playbackRequestGeneration on, so an older request still waiting for its download no
    // longer plays. A dismissed recording is ignored. Failures reach the banner.
    void playRecording(const Recording &recording, std::optional<qint64> fromMs);
    // Pauses while playing; otherwise resumes the loaded recording unless a live
    // recording runs, stops or wraps up. Loads nothing.
    void togglePlayback();
    // Drops a play request that waits for its audio; its download still stores the file.
    void cancelPendingPlayback();
    // Learns, from the response head alone, the file format of a cloud recording's audio
    // that this computer does not have yet. Silent; never throws.
    [[nodiscard]] QCoro::Task<void> fetchRecordingAudio(Recording recording);
    // Whether this computer can play the recording's audio (webm, ogg and opus it cannot).
    [[nodiscard]] bool canPlayAudioFormat(const Recording &recording) const;
    // Downloads the recording's audio into the recordings folder, records the file on the
    // recording and plays it while `generation` is still the current request.
    [[nodiscard]] QCoro::Task<void> downloadRecordingAudioThenPlay(Recording recording, qint64 generation,
                                                                   std::optional<qint64> fromMs);
    // Loads the local file into the player and plays from `fromMs`; nothing while a live
    // recording is busy.
    void startLocalPlayback(const Recording &recording, const QUrl &file, std::optional<qint64> fromMs);
    void stopPlayback();

    // --- recording detail --------------------------------------------------------------------
    // Keeps the recording (its listed copy when there is one) as the detail page's, selects
    // it unless a live session is busy, and starts its outline, transcript and then
    // insight loads. Returns at once.
    void openRecordingDetail(const Recording &recording);
    // Shows a past recording on the live page with its capture settings; nothing while a
    // live session is busy.
    void selectRecording(const Recording &recording);
    void applyRecordingSettings(const Recording &recording);

    // --- recording outlines (what the insights ask of the recordings) --------------------------
    [[nodiscard]] bool needsRecordingOutline(const QString &recordingID) const override;
    void applyRecordingOutline(const LiveOutline &outline, const QString &recordingID) override;

    // --- recording rename -----------------------------------------------------------------------
    // Why the recording cannot take a new name now; none when it can.
    [[nodiscard]] std::optional<QString> recordingRenameBlockReason(const Recording &recording) const;
    // Renames the recording here and, for a cloud recording, on the service (an empty name
    // hands the title back to the service or the date). True when the title was applied;
    // failures reach the banner. Never throws.
    [[nodiscard]] QCoro::Task<bool> renameRecording(QString id, QString name);

    // --- recording lookups ----------------------------------------------------------------
    // The listing's copy, else the detail page's; null when neither has the id. Valid
    // until the next change of the recordings area.
    [[nodiscard]] const Recording *recording(const QString &id) const override;
    // recording(id), else the live session's recording when it has the id.
    [[nodiscard]] const Recording *knownRecording(const QString &id) const;
    [[nodiscard]] bool isLiveRecordingBusy() const override;
    [[nodiscard]] bool canUseRecordingAI(const Recording &recording) const;
    [[nodiscard]] bool canUseRecordingAI(const QString &recordingID) const override;
    // Only recordings the cloud listing reported have cloud data.
    [[nodiscard]] bool isCloudRecording(const QString &id) const override;
    // `recording` with the outline the model's copy has, when it has none of its own.
    [[nodiscard]] Recording recordingKeepingKnownOutline(Recording recording) const;

    // --- recording dismissals ------------------------------------------------------------------
    // Why recordings left the library, stored per owner in the user defaults under
    // recordingDismissalsKey(): the signed-in account's user id, else the anonymous owner
    // id. The list of dismissed ids that earlier versions kept under
    // legacyDismissedRecordingsKey() is taken over once, then removed.
    [[nodiscard]] QString recordingDismissalsKey() const;
    [[nodiscard]] QString legacyDismissedRecordingsKey() const;
    // Reads the current owner's dismissals; an entry that does not decode is skipped, the
    // others stay. Writes them back when an earlier list was merged in.
    void loadRecordingDismissals();
    // Stores the whole map under the current owner's key.
    void persistRecordingDismissals();
    [[nodiscard]] bool isRecordingDismissed(const QString &id) const;
    // No dismissal, or one for the cloud trash: the transcript may still be reconciled.
    [[nodiscard]] bool isRecordingKeptOrCloudTrashed(const QString &id) const;
    // Brings back what was removed from this computer only, dismissed by an earlier
    // version, or trashed here without the cloud trash having shown it; then refreshes the
    // workspace. Nothing to bring back: nothing is saved or refreshed.
    [[nodiscard]] QCoro::Task<void> showHiddenRecordings();
    // The service no longer holds the recording: dismisses it as deleted, takes it out of
    // the trash and the lists, and deletes its files on this computer.
    [[nodiscard]] QCoro::Task<void> removeLocalRecordingCopy(QString recordingID);
    // Clears the trash dates, group and purge flag of the recording's metadata file; a
    // file that is missing or cannot be read or written is left as it is.
    void clearLocalRecordingTrashState(const QString &recordingID);
    // Takes the recording out of the listing, the detail pages and the cloud ids; a
    // selected one hands the selection to the first recording left. Files, dismissals and
    // the trash are not touched.
    [[nodiscard]] QCoro::Task<void> removeRecordingFromLists(QString id) override;
    // Drops the recording's queued audio uploads of the signed-in owner; nothing in the
    // anonymous workspace. A store failure is shown in the banner.
    [[nodiscard]] QCoro::Task<void> skipPendingUpload(QString recordingID) override;
    // The recording carries traces of a signed-in account: a synced transcript, a title
    // status, or an owner other than the local and anonymous ones.
    [[nodiscard]] bool isAccountRecording(const Recording &recording) const;

    // --- the live recording, for notes ------------------------------------------------------
    // Where the running recording stands now, with the captions shown at this moment; the
    // recording id is "active-recording" until the session has one.
    [[nodiscard]] NoteAnchor activeRecordingAnchor() const override;
    // The finishing recording's length while it finishes, else the capture clock.
    [[nodiscard]] qint64 currentRecordingPositionMs() const;

    // Some dismissal calls for the "Show recordings removed from this Mac" button.
    [[nodiscard]] bool hasRecordingsRemovedFromThisMac() const;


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
    // What the library asks of the recordings.
    [[nodiscard]] bool isActiveRecording(const QString &id) const override;
    [[nodiscard]] const QHash<QString, RecordingDismissal> &recordingDismissals() const override;
    void dismissRecording(const QString &id, RecordingDismissal::Reason reason) override;
    void replaceRecordingDismissals(QHash<QString, RecordingDismissal> dismissals, bool persist) override;
    void stampLocalRecordingChange(const std::optional<QString> &id) override;
    void changeShownRecording(const QString &id, const std::function<void(Recording &)> &change) override;
    void removeTrashedFromLibrary(const QSet<QString> &ids) override;
    [[nodiscard]] std::optional<QString> selectedRecordingID() const override;
    [[nodiscard]] QCoro::Task<void> showMovedSelection(std::optional<QString> selected) override;
    void stopPlaybackOf(const QString &id) override;
    void installObservers();
    void installCaptureCallbacks();
    void subscribeToRealtime();
    void subscribeToPlayback();
    void startWakeObserver();

    void mirrorTranslations();
    void mirrorPlayback();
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
    void resetWorkspaceForNewOwner();
    // A full merge's start: the listing numbers checked (an old answer refused, one overtaken
    // by a local change reduced to additions, both ending here), the trash dismissals
    // settled, and what the merge needs taken.
    struct FullMerge
    {
        std::shared_ptr<ListingMergeInput> input;
        std::optional<QString> previousSelection;
    };
    [[nodiscard]] std::optional<FullMerge> beginRecordingListing(const std::vector<RemoteRecording> &listing,
                                                                 std::vector<Recording> local, qint64 sequence);
    // Shows a merged list and keeps or moves the selection.
    void publishMerge(std::vector<Recording> merged, QSet<QString> remoteIDs,
                      const std::optional<QString> &previousSelection);
    // The local recordings of the owner shown when the listing ends; none when the folder
    // cannot be listed.
    [[nodiscard]] QCoro::Task<std::vector<Recording>> loadShownLocalRecordings();
    // Selects `remembered` when it is listed, else the newest recording, and shows its
    // transcript, read from its file (listed copies carry none).
    [[nodiscard]] QCoro::Task<void> selectRememberedOrNewest(std::optional<QString> remembered);
    // The cloud listing merged with `local`, then the selected recording's transcript
    // joined with the service's; signed out, nothing.
    [[nodiscard]] QCoro::Task<void> mergeCloudListing(std::vector<Recording> local);
    // The listed recording the selection names; null when there is none.
    [[nodiscard]] const Recording *selectedListedRecording() const;
    // startTitlePolling()'s loop, on `poll`, for the account `guard` was taken for.
    [[nodiscard]] QCoro::Task<void> pollRecordingTitle(QString recordingID, TaskHandle poll, ResumeGuard guard);
    // The recording whose play request waits for its audio, and no download progress yet.
    void setPendingPlayback(std::optional<QString> recordingID);
    // The one download of a recording's audio that every play request made while it runs
    // waits for: the bytes requested, written into the recordings folder and the file named
    // on the recording (in the lists and its metadata file); `job` ends with the outcome.
    [[nodiscard]] QCoro::Task<void> runRecordingAudioDownload(QString recordingID,
                                                              std::shared_ptr<RecordingAudioDownloadJob> job);
    // The newest copy of the recording to write whole: the listed one, else the detail
    // page's, with the transcript and outline the model knows; none when neither has it.
    [[nodiscard]] std::optional<Recording> recordingCopyToSave(const QString &recordingID) const;
    // Writes `fields` (members of the metadata file, in its coding) into the recording's
    // file, keeping the rest of it as it is; without a file, recordingCopyToSave() is
    // written. A failure is logged and otherwise ignored. Never throws.
    [[nodiscard]] QCoro::Task<void> writeRecordingFields(QString recordingID, QJsonObject fields);
    // The detail page's loads after an opening: the transcript (from the file when the
    // detail copy came without one, then the service's), then the insights unless another
    // recording was opened meanwhile.
    [[nodiscard]] QCoro::Task<void> loadOpenedRecordingDetail(QString recordingID);
    // selectRecording()'s loads: the transcript of the file when the recording came
    // without one, the service's transcript, then the insights.
    [[nodiscard]] QCoro::Task<void> loadSelectedRecording(Recording recording);
    // After each listing applied: the outline of the detail page shown, quietly.
    void loadOpenedRecordingOutlineAfterListing();
    void finishTitlePolling(const QString &recordingID, const TaskHandle &poll);
    // One queued upload, for the account of the drain's `guard`; false when the drain must
    // end there.
    [[nodiscard]] QCoro::Task<bool> uploadQueuedAudio(PendingAudioUpload row, ResumeGuard guard, bool *retrying);
    // Notes a failure on the row and when it may be tried again.
    [[nodiscard]] QCoro::Task<void> deferAudioUpload(PendingAudioUpload row, QString failure);
    // Marks the recording's transcript synced at `at` in its file and in the published
    // list; false when its file is gone. Throws what the file's patch throws.
    [[nodiscard]] QCoro::Task<bool> markTranscriptSynced(QString recordingID, QDateTime at);
    // Owned by the shown owner: the signed-in account's, or in the signed-out workspace the
    // recordings without an owner, "local-user" and its anonymous owner id.
    [[nodiscard]] bool ownedByShownWorkspace(const Recording &recording) const;
    // Owned by the shown owner and not dismissed.
    [[nodiscard]] bool belongsToShownWorkspace(const Recording &recording) const;

    UserDefaults &m_captureSettingsDefaults;
    WorkbenchTimings m_timings;
    WorkbenchPlatform &m_platform;
    LocalNoteStore &m_noteStore;

    // The account's workspace and the areas come first: the services below are wired to them and go before them.
    WorkbenchCaptureState m_capture;
    WorkbenchSessionState m_session;
    WorkbenchClockState m_clock;
    WorkbenchCaptionsState m_captions;
    WorkbenchRecordingsState m_recordings;
    std::unique_ptr<AccountWorkspace> m_workspace;
    std::unique_ptr<InsightsModel> m_insightsModel;
    std::unique_ptr<NotesModel> m_notesModel;
    std::unique_ptr<LibraryModel> m_libraryModel;

    std::shared_ptr<MainThreadRelay> m_relay;
    std::unique_ptr<AudioCaptureCoordinator> m_audio;
    std::unique_ptr<RealtimeSessionController> m_realtime;
    std::unique_ptr<PlaybackController> m_ownPlayback;
    PlaybackController *m_playback;
    std::unique_ptr<AppPreferences> m_ownPreferences;
    AppPreferences *m_preferences;
    std::unique_ptr<NetworkReachability> m_networkMonitor;
    std::optional<bool> m_lastNetworkAvailable;
    std::unique_ptr<SleepWakeMonitor> m_sleepWake;
};
