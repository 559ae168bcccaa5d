#pragma once

#include "foundation/RefreshScheduler.h"

#include <QWidget>

class AppPreferences;
class QLabel;
class QSlider;
class SettingsMenuPicker;
class SettingsSegmentedPicker;
class SettingsSwitch;

// The Captions tab of the settings window: how captions look (text size, what they show,
// timestamps) and how the floating captions window behaves (opacity, on every workspace,
// its remembered place). Every control writes its preference at once, every step of the
// slider included; the caption views read the same store.
//
// Main thread only; the preferences outlive the pane.
class CaptionsPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionsPane)

public:
    // The opacity slider counts whole percent.
    static constexpr int sliderMaximumWidth = 200;
    static constexpr int percentMinimumWidth = 40;

    explicit CaptionsPane(AppPreferences &preferences, QWidget *parent = nullptr);
    ~CaptionsPane() override;

    [[nodiscard]] SettingsSegmentedPicker &textSizePicker() const { return *m_textSize; }
    [[nodiscard]] SettingsMenuPicker &displayModePicker() const { return *m_displayMode; }
    [[nodiscard]] SettingsSwitch &timestampsSwitch() const { return *m_timestamps; }
    [[nodiscard]] QSlider &opacitySlider() const { return *m_opacity; }
    [[nodiscard]] QLabel &opacityPercent() const { return *m_percent; }
    [[nodiscard]] SettingsSwitch &onAllWorkspacesSwitch() const { return *m_onAllWorkspaces; }
    [[nodiscard]] SettingsSwitch &remembersPositionSwitch() const { return *m_remembersPosition; }

private:
    void refresh();

    AppPreferences &m_preferences;
    SettingsSegmentedPicker *m_textSize;
    SettingsMenuPicker *m_displayMode;
    SettingsSwitch *m_timestamps = nullptr;
    QSlider *m_opacity;
    QLabel *m_percent;
    SettingsSwitch *m_onAllWorkspaces = nullptr;
    SettingsSwitch *m_remembersPosition = nullptr;
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
