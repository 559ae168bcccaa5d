#pragma once

#include "captions/CaptionRowModel.h"
#include "live/LiveSessionBookkeeping.h"
#include "live/LiveSessionLifecycle.h"
#include "live/WorkbenchCaptionsState.h"
#include "live/WorkbenchCaptureState.h"
#include "live/WorkbenchClockState.h"
#include "live/WorkbenchSessionState.h"
#include "model/CreatedRealtimeSession.h"
#include "model/Note.h"
#include "model/Recording.h"
#include "model/TranscriptSegment.h"
#include "realtime/RealtimeConnectionState.h"
#include "workspace/ResumeGuard.h"
#include "workspace/TaskHandle.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AccountWorkspace;
class LiveSessionHost;
struct WorkbenchTimings;
class AppPreferences;
class AudioCaptureCoordinator;
class LocalNoteStore;
class MainThreadRelay;
class PlaybackController;
class RealtimeSessionController;
class UserDefaults;
class WorkbenchPlatform;

// The live session of the main window: the capture settings and audio sources, starting,
// pausing, reconnecting and stopping a live translation, its clock and its captions, and the
// live page's showing of a past recording. It owns the audio capture, the realtime session and
// the preferences it starts from. All it asks of the other areas (the recordings, the
// insights, the notes and the library) goes through its LiveSessionHost: a start selects its
// recording there, a stop hands the stopped recording over. A change of account restores the
// new owner's capture settings.
//
// Main thread only; owned by the WorkbenchModel. Callbacks that arrive on other threads
// (audio frames) reach it through a queued call that is dropped once the model is gone.
// Everything given to the constructor outlives it.
class LiveSessionModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveSessionModel)
    friend struct ModelTestAccess;

public:
    LiveSessionModel(AccountWorkspace &workspace, LiveSessionHost &host, LocalNoteStore &noteStore,
                     PlaybackController &playback, UserDefaults &defaults, WorkbenchPlatform &platform,
                     const WorkbenchTimings &timings, QObject *parent = nullptr);
    ~LiveSessionModel() override;

    // --- state ----------------------------------------------------------------------
    [[nodiscard]] const WorkbenchCaptureState &capture() const { return m_capture; }
    [[nodiscard]] const WorkbenchSessionState &session() const { return m_session; }
    [[nodiscard]] const WorkbenchClockState &clock() const { return m_clock; }
    [[nodiscard]] const WorkbenchCaptionsState &captions() const { return m_captions; }
    // Where the session stands in its course from start to stop, and the stops finishing
    // behind it.
    [[nodiscard]] const LiveSessionLifecycle &lifecycle() const { return m_lifecycle; }

    // --- owned services -------------------------------------------------------------
    [[nodiscard]] AudioCaptureCoordinator &audio() { return *m_audio; }
    [[nodiscard]] RealtimeSessionController &realtime() { return *m_realtime; }

    // The settings store; the application session puts its own in place (it must outlive
    // the model). A different object re-applies its default microphone and input kind
    // unless the user overrode them; the same object again changes nothing.
    [[nodiscard]] AppPreferences &preferences() { return *m_preferences; }
    void setPreferences(AppPreferences &preferences);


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
    void restoreCaptureSettings();
    void resetInputKindToDefault();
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
    void showSilentInputWarning(const QString &deviceName);
    // `segments` is the session's list after `change`; without a change the recording
    // takes the whole list.
    void updateActiveRecordingTranscript(const std::vector<TranscriptSegment> &segments,
                                         const TranscriptSegmentsChange &change = {});

    // --- live session ---------------------------------------------------------------------
    // Starts a live translation: creates the session on the server, records it as a new
    // local recording, connects the realtime socket, waits until the service is ready and
    // then starts capture into the recording file. Refusals and failures are reported
    // through the published state (banner, session conflict, microphone failure card,
    // account restriction), never thrown; a failed start leaves nothing behind. Without an
    // argument the model's own startCapture() starts the audio.
    [[nodiscard]] QCoro::Task<void> startLiveSession();
    [[nodiscard]] QCoro::Task<void> startLiveSession(CaptureStart startCapture);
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
    // Returns when no stop is settling and no recording is left to stop.
    [[nodiscard]] QCoro::Task<void> waitForStopsToSettle();

    void togglePause();
    void cancelReconnect();
    // Publishes the captured time in the clock area about once a second while recording.
    void startClock();


    // --- what records, and the live page -----------------------------------------------------
    // Capture runs (also while paused, reconnecting or finishing).
    [[nodiscard]] bool isRecording() const;
    // A live recording runs, stops or wraps up.
    [[nodiscard]] bool isLiveRecordingBusy() const;
    // The id the running session records under: from a successful start until the stop has
    // stored the recording.
    [[nodiscard]] std::optional<QString> activeRecordingID() const;
    // The running session's recording; null when the session holds none.
    [[nodiscard]] const Recording *activeRecording() const;
    // The language the captions are shown in.
    [[nodiscard]] LanguageCode selectedOutputLanguage() const;
    // The transcript the live page shows: the running session's, else the selected
    // recording's.
    [[nodiscard]] const CaptionTranscript &shownTranscript() const;
    void showTranscript(CaptionTranscript transcript);
    // Shows a past recording's capture settings (subject, languages, input kind, glossary)
    // on the live page; its input kind is not taken as the user's own choice.
    void applyRecordingSettings(const Recording &recording);

    // --- the live recording, for notes ------------------------------------------------------
    // Where the running recording stands now, with the captions shown at this moment; the
    // recording id is "active-recording" until the session has one.
    [[nodiscard]] NoteAnchor activeRecordingAnchor() const;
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
    // --- steps of the start, the stop and the reconnect -------------------------------------
    // Returns the final save under way: it ends with its failure's cause, or nullopt
    // once the recording is written.
    [[nodiscard]] QCoro::Task<std::optional<QString>> finalizeStoppedRecording(Recording recording, qint64 durationMs);
    [[nodiscard]] QCoro::Task<void> endLiveSessionAfterFailure(std::optional<QString> message);
    // Stops a running session that ended for `message`, which the banner then names.
    [[nodiscard]] QCoro::Task<void> handleSessionEnded(QString message);
    [[nodiscard]] QCoro::Task<void> handleConnectionStateChange(RealtimeConnectionState state);
    void clearSilentInputWarning();
    void saveCaptureSettings();
    void applySelectedMicrophone();
    void resetForNewLiveSession();
    [[nodiscard]] Recording makeLiveRecording(const CreatedRealtimeSession &session) const;
    // Creates the server session for a start; throws what the API client throws.
    [[nodiscard]] QCoro::Task<CreatedRealtimeSession> createServerSession();
    void applyDefaultInputKindIfNotOverridden();
    void applyDefaultMicrophoneIfNotOverridden();
    void beginReconnect(QDateTime lostSince);

    void installObservers();
    void installCaptureCallbacks();
    void subscribeToRealtime();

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
    // The network being usable or the computer waking ends a reconnect's back-off at once;
    // it reloads nothing here (the recordings reload when the network returns).
    void cutReconnectWaitShort();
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

    AccountWorkspace &m_workspace;
    LiveSessionHost &m_host;
    LocalNoteStore &m_noteStore;
    PlaybackController &m_playback;
    UserDefaults &m_captureSettingsDefaults;
    WorkbenchPlatform &m_platform;
    const WorkbenchTimings &m_timings;

    // The areas come first: the services below are wired to them and go before them.
    WorkbenchCaptureState m_capture;
    WorkbenchSessionState m_session;
    WorkbenchClockState m_clock;
    WorkbenchCaptionsState m_captions;
    LiveSessionLifecycle m_lifecycle;
    LiveSessionBookkeeping m_books;

    std::shared_ptr<MainThreadRelay> m_relay;
    std::unique_ptr<AudioCaptureCoordinator> m_audio;
    std::unique_ptr<RealtimeSessionController> m_realtime;
    std::unique_ptr<AppPreferences> m_ownPreferences;
    AppPreferences *m_preferences;
};
