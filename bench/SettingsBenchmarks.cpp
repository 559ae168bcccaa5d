// Reading a setting through the preferences store, as every view update does: each
// read goes to the shared in-memory copy of the user defaults (there is no cache in
// the store). Goal: at most 1 µs per read.
//
//   Read/Boolean: a stored Boolean (showsTimestamps);
//   Read/AbsentBoolean: a key that is not stored, read as its default;
//   Read/Opacity: a stored real number, clamped;
//   Read/Enumeration: a stored enumeration text (textSize);
//   Read/ShowsMenuBarIcon: the menu-bar icon, which consults three settings;
//   Read/Shortcuts: the shortcut table with all three actions bound (stored as JSON).
// The defaults hold every setting plus 200 other keys, as a long-used installation does.
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using Flags = KeyCombination::ModifierFlags;

struct Store
{
    Store()
        : defaults(folder.filePath(QStringLiteral("Voxtide/Voxtide.json")))
        , preferences(defaults)
    {
        for (int i = 0; i < 200; ++i)
            defaults.set(QStringLiteral("other.setting.%1").arg(i), i);
        preferences.setShowsTimestamps(false);
        preferences.setCaptionsPanelOpacity(0.8);
        preferences.setTextSize(CaptionTextSize::l);
        preferences.setShowsMenuBarIcon(false);
        preferences.setShortcuts({
            {ShortcutAction::toggleCaptionsPanel, KeyCombination{8, Flags::command | Flags::shift}},
            {ShortcutAction::toggleRecording, KeyCombination{15, Flags::command | Flags::shift}},
            {ShortcutAction::togglePause, KeyCombination{96, Flags::command}},
        });
    }

    QTemporaryDir folder;
    UserDefaults defaults;
    AppPreferences preferences;
};

template <typename Value>
void Read(benchmark::State &state, Value (AppPreferences::*read)() const)
{
    Store store;
    for (auto _ : state)
        benchmark::DoNotOptimize((store.preferences.*read)());
}

BENCHMARK_CAPTURE(Read, Boolean, &AppPreferences::showsTimestamps);
BENCHMARK_CAPTURE(Read, AbsentBoolean, &AppPreferences::captionsPanelOnAllSpaces);
BENCHMARK_CAPTURE(Read, Opacity, &AppPreferences::captionsPanelOpacity);
BENCHMARK_CAPTURE(Read, Enumeration, &AppPreferences::textSize);
BENCHMARK_CAPTURE(Read, ShowsMenuBarIcon, &AppPreferences::showsMenuBarIcon);
BENCHMARK_CAPTURE(Read, Shortcuts, &AppPreferences::shortcuts);

} // namespace
