#pragma once

#include "settings/KeyRecorderSession.h"
#include "settings/ShortcutAction.h"
#include "settings/ShortcutConflicts.h"
#include "settings/ShortcutScope.h"

#include <QMap>
#include <QWidget>

#include <memory>

class AppPreferences;
class GlobalShortcutMonitor;
class KeyRecorderField;
class SettingsFormSection;
class SettingsFormText;
class WorkbenchButton;

// The settings window's "Shortcuts" pane: a shortcut field per action, bound to the
// preferences' shortcut table, which refuses a combination that the menus, the desktop
// or another action hold (the field keeps its shortcut and the reason shows under it),
// and under them where the shortcuts work on this desktop, with a way to ask the desktop
// again where it refused them.
//
// Main thread only; the preferences and the monitor outlive the pane.
class ShortcutsPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutsPane)

public:
    struct Services
    {
        // The character a key types on the keyboard layout, for the conflicts.
        ShortcutConflicts::LayoutCharacter layoutCharacter;
        // The fields' key monitor and beep.
        KeyRecorderSession::Hooks recorderHooks;
    };

    ShortcutsPane(AppPreferences &preferences, GlobalShortcutMonitor &monitor, Services services,
                  QWidget *parent = nullptr);
    ~ShortcutsPane() override;

    [[nodiscard]] KeyRecorderField &field(ShortcutAction action) const { return *m_fields.value(action); }
    [[nodiscard]] KeyRecorderSession &recorder() const { return *m_recorder; }
    [[nodiscard]] SettingsFormText &scopeText() const { return *m_scopeText; }
    [[nodiscard]] WorkbenchButton &allowButton() const { return *m_allow; }

    // What a field hands over: a recorded combination is saved unless it conflicts,
    // none clears the action's shortcut.
    void setBinding(ShortcutAction action, const std::optional<KeyCombination> &combination);
    // The reason the last refused combination of the action was refused, while it holds.
    [[nodiscard]] std::optional<QString> conflictMessage(ShortcutAction action) const;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    AppPreferences &m_preferences;
    GlobalShortcutMonitor &m_monitor;
    Services m_services;
    std::unique_ptr<KeyRecorderSession> m_recorder;
    QMap<ShortcutAction, KeyCombination> m_refused;
    QMap<ShortcutAction, KeyRecorderField *> m_fields;
    SettingsFormText *m_scopeText;
    WorkbenchButton *m_allow;
};
