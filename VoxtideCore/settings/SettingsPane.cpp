/*
 * Turns a settings pane into the caption and the symbol name for its tab. Both lookups are plain
 * switches with no shared state, so a new pane needs a case in each.
 */
#include "settings/SettingsPane.h"

QString settingsPaneTitle(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return QStringLiteral("General");
    case SettingsPane::translation:
        return QStringLiteral("Translation");
    case SettingsPane::audio:
        return QStringLiteral("Audio");
    case SettingsPane::captions:
        return QStringLiteral("Captions");
    case SettingsPane::shortcuts:
        return QStringLiteral("Shortcuts");
    case SettingsPane::account:
        return QStringLiteral("Account");
    }
    // Reached only by a value outside the enum; with no default label, a compiler that warns about
    // unhandled enumerators can point out a forgotten pane.
    return {};
}

QString settingsPaneSymbol(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return QStringLiteral("gearshape");
    case SettingsPane::translation:
        return QStringLiteral("globe");
    case SettingsPane::audio:
        return QStringLiteral("mic");
    case SettingsPane::captions:
        return QStringLiteral("captions.bubble");
    case SettingsPane::shortcuts:
        return QStringLiteral("keyboard");
    case SettingsPane::account:
        return QStringLiteral("person.crop.circle");
    }
    return {};
}
