// The capture configuration: its observers, the settings saved per owner, and the rules
// that let the preferences choose the audio source until the user picks one here.

#include "live/LiveSessionModel.h"

#include "audio/AudioCaptureCoordinator.h"
#include "live/CaptureSettings.h"
#include "realtime/RealtimeSessionController.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "workspace/AccountWorkspace.h"

#include <QScopeGuard>

#include <algorithm>

void LiveSessionModel::installObservers()
{
    m_capture.sourceLanguage.observe([this](LanguageCode old) {
        const LanguageCode source = m_capture.sourceLanguage.get();
        if (source == old)
            return;
        // The targets shrink to one language that is not the new source.
        const LanguageCode target = singleTargetLanguage(source, m_capture.targetLanguages.get());
        m_capture.targetLanguages.set({target});
        m_capture.selectedOutput.set(target);
        saveCaptureSettings();
    });
    m_capture.targetLanguages.observe([this](const QList<LanguageCode> &old) {
        if (m_capture.targetLanguages.get() != old)
            saveCaptureSettings();
    });
    m_capture.selectedOutput.observe([this](LanguageCode old) {
        const LanguageCode output = m_capture.selectedOutput.get();
        if (output == old)
            return;
        m_realtime->selectTargetLanguage(output);
        saveCaptureSettings();
    });
    m_capture.subject.observe([this](AcademicSubject old) {
        if (m_capture.subject.get() != old)
            saveCaptureSettings();
    });
    m_capture.inputKind.observe([this](AudioInputKind old) {
        if (m_capture.inputKind.get() != old && !m_capture.isSettingInputKind)
            m_capture.m_hasInputKindOverride = true;
    });
    // A pick of the same device again is applied too, by the operations that pick
    // (selectMicrophone(), followPreferredMicrophone()): the area does not announce it.
    m_capture.selectedMicrophoneID.observe([this](const std::optional<QString> &) { applySelectedMicrophone(); });
}

LanguageCode LiveSessionModel::singleTargetLanguage(LanguageCode source, const QList<LanguageCode> &targets)
{
    if (const auto other = std::find_if(targets.begin(), targets.end(),
                                        [source](LanguageCode language) { return language != source; });
        other != targets.end())
        return *other;
    for (const LanguageCode language : allCases<LanguageCode>()) {
        if (language != source)
            return language;
    }
    return source;
}

QString LiveSessionModel::captureSettingsKey() const
{
    return CaptureSettings::key(m_workspace.currentUserID().value_or(m_workspace.anonymousOwnerId()));
}

void LiveSessionModel::saveCaptureSettings()
{
    if (m_capture.isRestoringCaptureSettings)
        return;
    CaptureSettings settings;
    settings.sourceLanguage = m_capture.sourceLanguage.get();
    settings.targetLanguages = m_capture.targetLanguages.get();
    settings.selectedOutput = m_capture.selectedOutput.get();
    settings.subject = m_capture.subject.get();
    settings.inputKind = m_preferences->defaultInputKind();
    settings.version = CaptureSettings::currentVersion;
    m_captureSettingsDefaults.set(captureSettingsKey(), settings.encode());
}

void LiveSessionModel::restoreCaptureSettings()
{
    if (isLiveRecordingBusy())
        return;

    // Only data count; a record that does not decode stays stored until the next save.
    const QVariant stored = m_captureSettingsDefaults.object(captureSettingsKey());
    const std::optional<CaptureSettings> settings = stored.typeId() == QMetaType::QByteArray
                                                        ? CaptureSettings::decode(stored.toByteArray())
                                                        : std::nullopt;
    if (!settings) {
        applyDefaultInputKindIfNotOverridden();
        return;
    }

    m_capture.isRestoringCaptureSettings = true;
    const auto restored = qScopeGuard([this] { m_capture.isRestoringCaptureSettings = false; });

    m_capture.sourceLanguage.set(settings->sourceLanguage);
    QList<LanguageCode> targets = settings->targetLanguages;
    targets.removeAll(settings->sourceLanguage);
    if (!targets.isEmpty()) {
        m_capture.targetLanguages.set(targets);
        m_capture.selectedOutput.set(targets.contains(settings->selectedOutput) ? settings->selectedOutput
                                                                                : targets.first());
    }
    m_capture.subject.set(settings->subject);
    // Records of the first format kept the window's own input kind; a screen source
    // chosen then becomes the preference, unless one was set since.
    if (!settings->version && settings->inputKind != AudioInputKind::microphone)
        m_preferences->seedDefaultInputKindIfUnset(settings->inputKind);
    applyDefaultInputKindIfNotOverridden();
}

void LiveSessionModel::writeInputKindFromPreference()
{
    m_capture.isSettingInputKind = true;
    m_capture.inputKind.set(m_preferences->defaultInputKind());
    m_capture.isSettingInputKind = false;
}

void LiveSessionModel::applyDefaultInputKindIfNotOverridden()
{
    if (m_capture.m_hasInputKindOverride || m_session.isRecording.get() || m_books.activeRecordingID)
        return;
    writeInputKindFromPreference();
}

void LiveSessionModel::resetInputKindToDefault()
{
    m_capture.m_hasInputKindOverride = false;
    if (m_session.isRecording.get() || m_books.activeRecordingID)
        return;
    writeInputKindFromPreference();
}

void LiveSessionModel::applySelectedMicrophone()
{
    if (!m_capture.isFollowingDefaultMicrophone)
        m_capture.m_hasMicrophoneOverride = true;
    m_audio->setPreferredMicrophoneID(m_capture.selectedMicrophoneID.get());
    m_capture.microphoneName.set(m_audio->currentMicrophoneName());
}

void LiveSessionModel::followPreferredMicrophone()
{
    m_capture.isFollowingDefaultMicrophone = true;
    // The same device again is applied again: while recording, the name shown may have
    // moved to a fallback device that the stop must take back.
    if (!m_capture.selectedMicrophoneID.set(m_preferences->selectedMicrophoneID()))
        applySelectedMicrophone();
    m_capture.isFollowingDefaultMicrophone = false;
}

void LiveSessionModel::applyDefaultMicrophoneIfNotOverridden()
{
    // Unlike the input kind, a recording that is only being finished does not hold this.
    if (m_capture.m_hasMicrophoneOverride || m_session.isRecording.get())
        return;
    followPreferredMicrophone();
}

void LiveSessionModel::resetMicrophoneToDefault()
{
    m_capture.m_hasMicrophoneOverride = false;
    if (!m_session.isRecording.get())
        followPreferredMicrophone();
}

void LiveSessionModel::resetAudioSourcesToDefaults()
{
    m_capture.m_hasMicrophoneOverride = false;
    m_capture.m_hasInputKindOverride = false;
    if (m_session.isRecording.get())
        return;
    followPreferredMicrophone();
    if (!m_books.activeRecordingID)
        writeInputKindFromPreference();
}

void LiveSessionModel::refreshMicrophones()
{
    m_capture.microphones.set(m_audio->availableMicrophones());
    const std::optional<MicrophoneDevice> defaultDevice = m_audio->defaultMicrophone();
    m_capture.defaultMicrophoneName.set(defaultDevice ? std::optional(microphoneLabel(*defaultDevice))
                                                      : std::nullopt);
    // While recording the name is the device in use; the fallback notice moves it.
    if (!m_session.isRecording.get())
        m_capture.microphoneName.set(m_audio->currentMicrophoneName());
}
