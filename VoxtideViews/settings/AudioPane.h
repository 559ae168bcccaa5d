#pragma once

#include "foundation/RefreshScheduler.h"
#include "settings/MicrophoneAccess.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class SettingsFormText;
class SettingsMenuPicker;
class WorkbenchButton;
class WorkbenchModel;

// The Audio tab of the settings window: the microphone and the audio source new recordings
// start with, which the main window follows at once unless the user chose otherwise there or
// a recording runs; and whether the application may use the microphone.
//
// Main thread only; the model outlives the pane.
class AudioPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioPane)

public:
    struct MicrophonePrivacy
    {
        // The desktop's answer of the moment; never asks the user.
        std::function<MicrophoneAuthorization()> read;
        // Where the desktop lets the user change it; none hides the button.
        std::optional<QUrl> settingsURL;
        std::function<void(const QUrl &address)> openURL;
    };

    AudioPane(WorkbenchModel &model, MicrophonePrivacy privacy, QWidget *parent = nullptr);
    ~AudioPane() override;

    [[nodiscard]] SettingsMenuPicker &microphonePicker() const { return *m_microphone; }
    [[nodiscard]] SettingsMenuPicker &inputKindPicker() const { return *m_inputKind; }
    [[nodiscard]] SettingsFormText &accessText() const { return *m_access; }
    [[nodiscard]] WorkbenchButton &openPrivacySettingsButton() const { return *m_openPrivacy; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void readAccess();
    void chooseMicrophone(int index);

    WorkbenchModel &m_model;
    MicrophonePrivacy m_privacy;
    MicrophoneAccess m_accessState = MicrophoneAccess::notAsked;
    SettingsMenuPicker *m_microphone;
    SettingsMenuPicker *m_inputKind;
    SettingsFormText *m_access;
    WorkbenchButton *m_openPrivacy;
    // The microphones' ids in the picker's order after the system default.
    QStringList m_microphoneIDs;
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
