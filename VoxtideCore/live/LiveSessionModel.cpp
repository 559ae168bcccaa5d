/*
 * Sets up and tears down the live session model, and takes the user's choices of microphone, input
 * kind, languages and subject. Choices go into the capture state, where observers installed by the
 * constructor react to them. Defaults go to the preferences instead and reach this window only
 * while the user has not overridden them. The order in the constructor and destructor matters,
 * because the audio and realtime services call back into the model.
 */
#include "live/LiveSessionModel.h"

#include "audio/AudioCaptureCoordinator.h"
#include "foundation/MainThreadRelay.h"
#include "notestore/LocalNoteStore.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/PlaybackController.h"
#include "settings/AppPreferences.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchPlatform.h"
#include "workspace/WorkbenchTimings.h"

// The realtime controller's time source captures the platform's clock, not the model. The model
// starts with preferences of its own, which m_preferences points to until setPreferences names
// another store.
LiveSessionModel::LiveSessionModel(AccountWorkspace &workspace, LiveSessionHost &host, LocalNoteStore &noteStore,
                                   PlaybackController &playback, UserDefaults &defaults, WorkbenchPlatform &platform,
                                   const WorkbenchTimings &timings, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_host(host)
    , m_noteStore(noteStore)
    , m_playback(playback)
    , m_captureSettingsDefaults(defaults)
    , m_platform(platform)
    , m_timings(timings)
    , m_relay(MainThreadRelay::create(this))
    , m_audio(std::make_unique<AudioCaptureCoordinator>(platform.deviceDirectory(), platform.captureBackend(),
                                                        platform.windowSystem()))
    , m_realtime(std::make_unique<RealtimeSessionController>(platform.realtimeSocketFactory(),
                                                            [&clock = platform.clock()] { return clock.now(); }))
    , m_ownPreferences(std::make_unique<AppPreferences>(defaults))
    , m_preferences(m_ownPreferences.get())
{
    installObservers();

    // The stored microphone choice, as it is: copying it in is not the user's pick.
    m_capture.selectedMicrophoneID.store(m_preferences->selectedMicrophoneID());
    applySelectedMicrophone();
    // Cleared after the microphone is applied, since applying one counts as the user's pick. Left
    // set, it would keep later changes of the default microphone from reaching this window.
    m_capture.m_hasMicrophoneOverride = false;
    m_audio->setPreferredMicrophoneID(m_capture.selectedMicrophoneID.get());

    installCaptureCallbacks();
    installRecordingFailureReport();
    subscribeToRealtime();
    subscribeToConnectionState();
    connect(&m_workspace, &AccountWorkspace::networkAvailable, this, &LiveSessionModel::cutReconnectWaitShort);
    connect(&m_workspace, &AccountWorkspace::woke, this, &LiveSessionModel::cutReconnectWaitShort);
    // A new owner's saved languages and subject replace the previous owner's.
    connect(&m_workspace, &AccountWorkspace::accountChanged, this, &LiveSessionModel::restoreCaptureSettings);

    // Last: the owner's saved languages and subject replace the defaults.
    restoreCaptureSettings();
}

LiveSessionModel::~LiveSessionModel()
{
    // Nothing queued for the model may run from here on, and no service may call back
    // into it while the members go.
    m_relay->close();
    m_audio->setOnFrame({});
    m_audio->setOnCaptureError({});
    m_audio->setOnSilentInput({});
    m_audio->setOnMicrophoneMoved({});
    m_audio->setOnInputDevicesChanged({});
    m_audio->setOnRecordingFailure({});
    // Stopped only once the callbacks are empty, so that nothing the capture reports while ending
    // can reach a model being destroyed.
    m_audio->stop();
    disconnect(m_realtime.get(), nullptr, this, nullptr);
    // Cancels the background work that would otherwise go on using the model's members after they
    // are gone.
    m_books.microphoneNoticeClear.cancel();
    m_books.liveTranscriptSaveTask.cancel();
    m_books.reconnectTask.cancel();
    m_books.reconnectWait.cancel();
    m_clock.clockTask.cancel();
    m_books.sessionConflictResolution.cancel();
    // A caller waiting for the stops to settle learns that the model is gone.
    m_session.resumeStopSettlementWaiters();
}

void LiveSessionModel::setPreferences(AppPreferences &preferences)
{
    if (&preferences == m_preferences)
        return;
    // Switched before the two calls below, so that they take their defaults from the new store.
    // The pointer does not own it; the model's own preferences stay alive in m_ownPreferences.
    m_preferences = &preferences;
    applyDefaultMicrophoneIfNotOverridden();
    applyDefaultInputKindIfNotOverridden();
}

std::optional<QString> LiveSessionModel::defaultMicrophoneID() const
{
    return m_preferences->selectedMicrophoneID();
}

void LiveSessionModel::setDefaultMicrophoneID(std::optional<QString> id)
{
    // Stored even when this window has an override: the preference changes, while the window keeps
    // its own microphone.
    m_preferences->setSelectedMicrophoneID(id);
    applyDefaultMicrophoneIfNotOverridden();
}

AudioInputKind LiveSessionModel::defaultInputKind() const
{
    return m_preferences->defaultInputKind();
}

void LiveSessionModel::setDefaultInputKind(AudioInputKind kind)
{
    m_preferences->setDefaultInputKind(kind);
    applyDefaultInputKindIfNotOverridden();
}

CaptionRowModel &LiveSessionModel::liveCaptionRows()
{
    // Runs on every read, so callers need not track changes. The returned reference is to a member
    // and lasts as long as the model.
    m_captions.liveCaptionRows.setTranscript(m_captions.transcriptSegments.get(), m_capture.selectedOutput.get());
    return m_captions.liveCaptionRows;
}

void LiveSessionModel::selectInputKind(AudioInputKind kind)
{
    if (!m_session.isRecording.get())
        m_capture.inputKind.set(kind);
}

void LiveSessionModel::selectSourceLanguage(LanguageCode language)
{
    m_capture.sourceLanguage.set(language);
}

void LiveSessionModel::selectSubject(AcademicSubject subject)
{
    // What is stored is the answer of selectableSubject, which need not be the subject passed in.
    m_capture.subject.set(selectableSubject(subject));
}

void LiveSessionModel::selectTargetLanguage(LanguageCode target)
{
    // Replaces the whole list: with two targets set, picking mandarin leaves just mandarin. The
    // list is set before the output, so whatever reacts to the new output already finds the
    // matching target.
    m_capture.targetLanguages.set({target});
    m_capture.selectedOutput.set(target);
}

void LiveSessionModel::dismissMicrophoneFailure()
{
    m_session.microphoneFailure.set(std::nullopt);
}

void LiveSessionModel::selectMicrophone(std::optional<QString> deviceID, bool asDefault)
{
    // This branch does not write the window's selection itself; it leaves that to the override
    // check, so an earlier pick for this window survives a new default.
    if (asDefault) {
        m_preferences->setSelectedMicrophoneID(deviceID);
        applyDefaultMicrophoneIfNotOverridden();
        return;
    }
    // The observer applies a new pick; the same device picked again is applied again and
    // counts as the user's pick all the same.
    if (!m_capture.selectedMicrophoneID.set(std::move(deviceID)))
        applySelectedMicrophone();
}
