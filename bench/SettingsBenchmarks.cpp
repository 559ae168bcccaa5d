// Reading a setting through the preferences store, as every view update does: each
// read goes to the shared in-memory copy of the user defaults (there is no cache in
// the store). Goal: at most 1 µs per read.
//
//   ReadBoolean: a stored Boolean (showsTimestamps);
//   ReadAbsentBoolean: a key that is not stored, read as its default;
//   ReadOpacity: a stored real number, clamped;
//   ReadEnumeration: a stored enumeration text (textSize);
//   ReadShowsMenuBarIcon: the menu-bar icon, which consults three settings;
//   ReadShortcuts: the shortcut table with all three actions bound, decoded from JSON.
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

void ReadBoolean(benchmark::State &state)
{
    Store store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.preferences.showsTimestamps());
}
BENCHMARK(ReadBoolean);

void ReadAbsentBoolean(benchmark::State &state)
{
    Store store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.preferences.captionsPanelOnAllSpaces());
}
BENCHMARK(ReadAbsentBoolean);

void ReadOpacity(benchmark::State &state)
{
    Store store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.preferences.captionsPanelOpacity());
}
BENCHMARK(ReadOpacity);

void ReadEnumeration(benchmark::State &state)
{
    Store store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.preferences.textSize());
}
BENCHMARK(ReadEnumeration);

void ReadShowsMenuBarIcon(benchmark::State &state)
{
    Store store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.preferences.showsMenuBarIcon());
}
BENCHMARK(ReadShowsMenuBarIcon);

void ReadShortcuts(benchmark::State &state)
{
    Store store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.preferences.shortcuts());
}
BENCHMARK(ReadShortcuts);

} // namespace
