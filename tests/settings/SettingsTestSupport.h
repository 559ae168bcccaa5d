/*
 * Gives settings tests preferences that differ from the defaults, and a fixture whose defaults
 * file lives in a temporary folder. A test opens a store with openDefaults, builds AppPreferences
 * on it and can hand those to setEverySetting. The store is held by the caller, and it must
 * outlive preferences built on a reference to it.
 */
#pragma once

#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "support/TestStrings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Writes every setting, each away from its default (the opacity below its range).
inline void setEverySetting(AppPreferences &p)
{
    using Flags = KeyCombination::ModifierFlags;
    p.setLaunchAtLogin(true);
    p.setAppearance(AppearanceChoice::dark);
    p.setConfirmsBeforeStopping(true);
    p.setSelectedMicrophoneID(QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo"));
    p.setDefaultInputKind(AudioInputKind::tab);
    p.setTextSize(CaptionTextSize::xl);
    p.setDisplayMode(CaptionDisplayMode::translationOnly);
    p.setShowsTimestamps(false);
    p.setEnhancedTranslation(false);
    p.setCaptionsPanelOpacity(0.3);
    p.setCaptionsPanelOnAllSpaces(false);
    p.setCaptionsPanelRemembersPosition(false);
    // The screen key holds quotes, a comma and spaces, and the frame a fraction and a negative y,
    // so a plain whole-number frame is not the only kind tried.
    p.setCaptionsPanelFrames({{QStringLiteral("1920x1080@0,0 \"Built-in\""), QRectF(12.5, -40, 520, 180)}});
    p.setShortcuts({
        {ShortcutAction::toggleRecording, KeyCombination{15, Flags::command | Flags::shift}},
        {ShortcutAction::togglePause, KeyCombination{96, Flags::command}},
    });
    p.setSidebarCollapsed(true);
    p.setSidebarWidth(301.25);
    p.setAllRecordingsExpanded(false);
    p.setAllNotesExpanded(false);
    p.setQuickNoteCollapsed(true);
    p.setQuickNoteHeight(140);
}

// A private defaults file in a temporary folder: tests never touch the user's own.
class SettingsTest : public ::testing::Test
{
protected:
    [[nodiscard]] QString defaultsPath() const { return folder.filePath(QStringLiteral("Voxtide/Voxtide.json")); }
    [[nodiscard]] std::unique_ptr<UserDefaults> openDefaults() const
    {
        // Each call makes a new object on the same path, so a test can open the file a second
        // time.
        return std::make_unique<UserDefaults>(defaultsPath());
    }

    // Deletes the folder and its contents when the fixture is destroyed, which gives each test an
    // empty start.
    QTemporaryDir folder;
};
