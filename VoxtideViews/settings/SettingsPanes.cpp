/*
 * Pairs each settings pane with a function that builds it from the shared context. Nothing is
 * built while the list is made: a lambda runs when its `make` is called, and picks from the
 * context just what its pane takes. The new widget is given no parent, so the caller must take
 * ownership, as SettingsWindow does by adding it to its tabs.
 */
#include "settings/SettingsPanes.h"

#include "app/AppSession.h"
#include "settings/AccountPane.h"
#include "settings/AudioPane.h"
#include "settings/CaptionsPane.h"
#include "settings/GeneralPane.h"
#include "settings/ShortcutsPane.h"
#include "settings/TranslationPane.h"

std::vector<SettingsPaneFactory> settingsPaneFactories()
{
    return {
        {SettingsPane::general,
         [](SettingsPaneContext &c) -> QWidget * { return new GeneralPane(c.session, c.loginItem, c.openURL); }},
        {SettingsPane::translation,
         [](SettingsPaneContext &c) -> QWidget * { return new TranslationPane(c.session.model()); }},
        {SettingsPane::audio,
         [](SettingsPaneContext &c) -> QWidget * {
             return new AudioPane(c.session.model(), {c.readMicrophoneAccess, c.microphonePrivacySettings, c.openURL});
         }},
        {SettingsPane::captions,
         [](SettingsPaneContext &c) -> QWidget * { return new CaptionsPane(c.session.preferences()); }},
        {SettingsPane::shortcuts,
         [](SettingsPaneContext &c) -> QWidget * {
             return new ShortcutsPane(c.session.preferences(), c.shortcuts, c.shortcutServices);
         }},
        {SettingsPane::account,
         [](SettingsPaneContext &c) -> QWidget * {
             return new AccountPane(c.session, c.showMainWindow, c.openURL);
         }},
    };
}
