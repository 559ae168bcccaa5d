#include "workbench/WorkbenchModel.h"

#include "audio/AudioCaptureCoordinator.h"
#include "foundation/AfterFirstPaint.h"
#include "foundation/MainThreadRelay.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteSyncCoordinator.h"
#include "realtime/RealtimeSessionController.h"
#include "recordings/PlaybackController.h"
#include "settings/AppPreferences.h"
#include "workspace/NetworkReachability.h"
#include "workspace/SleepWakeMonitor.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchPlatform.h"


WorkbenchModel::WorkbenchModel(QUrl baseURL, std::optional<QString> userID, std::optional<QString> accessToken,
                               HTTPSession urlSession, LocalNoteStore &noteStore, QString anonymousOwnerId,
                               PlaybackController *playback, UserDefaults &defaults, WorkbenchPlatform &platform,
                               QObject *parent)
    : QObject(parent)
    , m_captureSettingsDefaults(defaults)
    , m_platform(platform)
    , m_noteStore(noteStore)
    , m_workspace(std::make_unique<AccountWorkspace>(
          SessionAPIClient{std::move(baseURL), std::move(userID), std::move(accessToken), std::move(urlSession)},
          std::move(anonymousOwnerId)))
    , m_insightsModel(std::make_unique<InsightsModel>(*m_workspace, static_cast<InsightsHost &>(*this), platform.clock()))
    , m_notesModel(std::make_unique<NotesModel>(*m_workspace, static_cast<NotesHost &>(*this), noteStore,
                                                *m_insightsModel, platform.clock()))
    , m_libraryModel(std::make_unique<LibraryModel>(*m_workspace, static_cast<LibraryHost &>(*this), *m_notesModel,
                                                    noteStore, platform.clock()))
    , m_relay(MainThreadRelay::create(this))
    , m_audio(std::make_unique<AudioCaptureCoordinator>(platform.deviceDirectory(), platform.captureBackend(),
                                                        platform.windowSystem()))
    , m_realtime(std::make_unique<RealtimeSessionController>(platform.realtimeSocketFactory(),
                                                            [&clock = platform.clock()] { return clock.now(); }))
    , m_ownPlayback(playback ? nullptr : std::make_unique<PlaybackController>())
    , m_playback(playback ? playback : m_ownPlayback.get())
    , m_recordingsModel(std::make_unique<RecordingsModel>(*m_workspace, static_cast<RecordingsHost &>(*this),
                                                          *m_libraryModel, *m_notesModel, *m_insightsModel, noteStore,
                                                          *m_playback, defaults, platform.clock(), m_timings))
    , m_ownPreferences(std::make_unique<AppPreferences>(defaults))
    , m_preferences(m_ownPreferences.get())
{
    installObservers();
    addRefreshSteps();

    // The stored microphone choice, as it is: copying it in is not the user's pick.
    m_capture.selectedMicrophoneID.store(m_preferences->selectedMicrophoneID());
    applySelectedMicrophone();
    m_capture.m_hasMicrophoneOverride = false;
    m_audio->setPreferredMicrophoneID(m_capture.selectedMicrophoneID.get());

    installCaptureCallbacks();
    installRecordingFailureReport();
    subscribeToRealtime();
    subscribeToConnectionState();
    startNetworkMonitor();
    startWakeObserver();
    // The glossary catalogue loads once, in the background, unless the model is gone by
    // the time it would start. Only the languages popover shows it, so the start's first
    // frame does not wait for the request to be made.
    AfterFirstPaint::run(this, [this] { (void)m_insightsModel->loadGlossaryMetadataIfNeeded(); });

    // Last: the owner's saved languages and subject replace the defaults.
    restoreCaptureSettings();
}

WorkbenchModel::~WorkbenchModel()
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
    m_audio->stop();
    disconnect(m_realtime.get(), nullptr, this, nullptr);
    if (m_networkMonitor)
        disconnect(m_networkMonitor.get(), nullptr, this, nullptr);
    if (m_sleepWake)
        disconnect(m_sleepWake.get(), nullptr, this, nullptr);
    m_session.microphoneNoticeClear.cancel();
    m_session.liveTranscriptSaveTask.cancel();
    m_session.reconnectTask.cancel();
    m_session.reconnectWait.cancel();
    m_clock.clockTask.cancel();
    m_session.sessionConflictResolution.cancel();
    // A caller waiting for the stops to settle learns that the model is gone.
    m_session.resumeStopSettlementWaiters();
}

void WorkbenchModel::setPreferences(AppPreferences &preferences)
{
    if (&preferences == m_preferences)
        return;
    m_preferences = &preferences;
    applyDefaultMicrophoneIfNotOverridden();
    applyDefaultInputKindIfNotOverridden();
}

LanguageCode WorkbenchModel::selectedOutputLanguage() const
{
    return m_capture.selectedOutput.get();
}

std::optional<QString> WorkbenchModel::defaultMicrophoneID() const
{
    return m_preferences->selectedMicrophoneID();
}

void WorkbenchModel::setDefaultMicrophoneID(std::optional<QString> id)
{
    m_preferences->setSelectedMicrophoneID(id);
    applyDefaultMicrophoneIfNotOverridden();
}

AudioInputKind WorkbenchModel::defaultInputKind() const
{
    return m_preferences->defaultInputKind();
}

void WorkbenchModel::setDefaultInputKind(AudioInputKind kind)
{
    m_preferences->setDefaultInputKind(kind);
    applyDefaultInputKindIfNotOverridden();
}

CaptionRowModel &WorkbenchModel::liveCaptionRows()
{
    m_captions.liveCaptionRows.setTranscript(m_captions.transcriptSegments.get(), m_capture.selectedOutput.get());
    return m_captions.liveCaptionRows;
}

void WorkbenchModel::selectInputKind(AudioInputKind kind)
{
    if (!m_session.isRecording.get())
        m_capture.inputKind.set(kind);
}

void WorkbenchModel::selectSourceLanguage(LanguageCode language)
{
    m_capture.sourceLanguage.set(language);
}

void WorkbenchModel::selectSubject(AcademicSubject subject)
{
    m_capture.subject.set(selectableSubject(subject));
}

void WorkbenchModel::selectTargetLanguage(LanguageCode target)
{
    m_capture.targetLanguages.set({target});
    m_capture.selectedOutput.set(target);
}

void WorkbenchModel::dismissMicrophoneFailure()
{
    m_session.microphoneFailure.set(std::nullopt);
}

void WorkbenchModel::selectMicrophone(std::optional<QString> deviceID, bool asDefault)
{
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

void WorkbenchModel::addRefreshSteps()
{
    // The shown owner's recordings (dismissals, local files, the selection, the cloud
    // listing); the courses with the current course's notebooks, then the trash (which lists
    // every course's notebooks); the selected recording's insights; the notes last, with
    // their context settled on the listed courses.
    m_workspace->addRefreshStep([this] { return m_recordingsModel->loadShownRecordings(); });
    m_workspace->addRefreshStep([this] { return m_libraryModel->reloadCourseSpacesWithNotebooks(); });
    m_workspace->addRefreshStep([this] { return m_libraryModel->reloadTrashedContainers(); });
    m_workspace->addRefreshStep([this] { return m_recordingsModel->loadSelectedRecordingInsights(); });
    m_workspace->addRefreshStep([this] { return m_notesModel->refresh(); });
}
