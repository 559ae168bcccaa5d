#pragma once

#include "audio/MicrophoneDevice.h"
#include "audio/ScreenAudioTargetInfo.h"
#include "model/AcademicSubject.h"
#include "model/AudioInputKind.h"
#include "model/Defaults.h"
#include "model/LanguageCode.h"
#include "workspace/WorkbenchStateArea.h"

#include <QList>
#include <QString>

#include <optional>

class LiveSessionModel;

// The capture configuration of the main window: the languages, the subject and the audio
// source of the next (or running) live session. The observers of the languages, subject,
// input kind and microphone are the model's (they save the settings, tell the realtime
// session and move the capture), installed at its construction.
//
// Main thread only; owned by the LiveSessionModel.
class WorkbenchCaptureState final : public WorkbenchStateArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchCaptureState)

public:
    explicit WorkbenchCaptureState(QObject *parent = nullptr)
        : WorkbenchStateArea(parent)
    {
    }

    // --- published ------------------------------------------------------------
    Published<LanguageCode> sourceLanguage{*this, Defaults::WorkbenchModel::sourceLanguage};
    // In the user's order.
    Published<QList<LanguageCode>> targetLanguages{*this, Defaults::WorkbenchModel::targetLanguages()};
    // The target whose translation is shown and followed.
    Published<LanguageCode> selectedOutput{*this, Defaults::WorkbenchModel::selectedOutput};
    Published<AcademicSubject> subject{*this, Defaults::WorkbenchModel::subject};
    Published<AudioInputKind> inputKind{*this, Defaults::WorkbenchModel::inputKind};
    // The microphone in use while recording, else the one that will be used.
    Published<QString> microphoneName{*this, Defaults::WorkbenchModel::microphoneName()};
    // As last listed by the model's refreshMicrophones().
    Published<QList<MicrophoneDevice>> microphones{*this};
    // None when the system has no default input device.
    Published<std::optional<QString>> defaultMicrophoneName{*this};
    // The device id chosen for capture; none means the system default device.
    Published<std::optional<QString>> selectedMicrophoneID{*this};
    Published<QList<ScreenAudioTargetInfo>> screenAudioTargets{*this};
    Published<std::optional<QString>> selectedScreenAudioTargetID{*this};

    // --- plain ----------------------------------------------------------------
    // True only while the model writes inputKind from the preference; such writes never
    // count as the user's choice.
    bool isSettingInputKind = false;
    // True only while the model copies the preference's microphone into
    // selectedMicrophoneID; such writes never count as the user's choice.
    bool isFollowingDefaultMicrophone = false;
    // True while saved settings are applied; saving is suppressed meanwhile.
    bool isRestoringCaptureSettings = false;

    // The user chose an input kind (a microphone) in the main window; the preference no
    // longer replaces it. Changed only by the model's audio-source rules.
    [[nodiscard]] bool hasInputKindOverride() const { return m_hasInputKindOverride; }
    [[nodiscard]] bool hasMicrophoneOverride() const { return m_hasMicrophoneOverride; }

private:
    friend class LiveSessionModel;

    bool m_hasInputKindOverride = false;
    bool m_hasMicrophoneOverride = false;
};
