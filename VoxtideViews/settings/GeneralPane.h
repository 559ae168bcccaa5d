#pragma once

#include "app/LoginItemToggleModel.h"
#include "kit/ConfirmationDialog.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class AppSession;
class LoginItemService;
class SettingsFormText;
class SettingsMenuPicker;
class SettingsSwitch;
class WorkbenchButton;

// The General tab of the settings window: launch at login (through the desktop's login item
// first, the preference then following what the desktop reports), the tray icon, the
// appearance, the stop confirmation, and "Reset all settings…" behind a confirmation.
//
// Main thread only; the session and the login item outlive the pane.
class GeneralPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralPane)

public:
    using URLOpener = std::function<void(const QUrl &address)>;

    GeneralPane(AppSession &session, LoginItemService &loginItem, URLOpener openURL, QWidget *parent = nullptr);
    ~GeneralPane() override;

    [[nodiscard]] const LoginItemToggleModel &loginItem() const { return m_loginItem; }
    [[nodiscard]] SettingsSwitch &launchAtLoginSwitch() const { return *m_launchAtLogin; }
    [[nodiscard]] SettingsSwitch &menuBarIconSwitch() const { return *m_menuBarIcon; }
    [[nodiscard]] SettingsMenuPicker &appearancePicker() const { return *m_appearance; }
    [[nodiscard]] SettingsSwitch &confirmsBeforeStoppingSwitch() const { return *m_confirmsBeforeStopping; }
    [[nodiscard]] WorkbenchButton &resetButton() const { return *m_reset; }
    [[nodiscard]] WorkbenchButton &openLoginItemsButton() const { return *m_openLoginItems; }
    // The reset's confirmation while it is open.
    [[nodiscard]] ConfirmationDialog *resetConfirmation() const { return m_resetConfirmation; }

    // Brings the switch and the preference in line with the desktop; run when the pane is
    // shown and whenever the application becomes active.
    void refreshLoginItem();
    // What "Reset" in the confirmation does.
    void resetAllSettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void chooseLaunchAtLogin(bool on);
    void askToReset();

    AppSession &m_session;
    LoginItemService &m_loginItemService;
    URLOpener m_openURL;
    LoginItemToggleModel m_loginItem;
    SettingsSwitch *m_launchAtLogin = nullptr;
    QWidget *m_loginItemMessageRow = nullptr;
    SettingsFormText *m_loginItemMessage = nullptr;
    WorkbenchButton *m_openLoginItems = nullptr;
    SettingsSwitch *m_menuBarIcon = nullptr;
    SettingsFormText *m_menuBarIconNote = nullptr;
    SettingsMenuPicker *m_appearance = nullptr;
    SettingsSwitch *m_confirmsBeforeStopping = nullptr;
    WorkbenchButton *m_reset = nullptr;
    QPointer<ConfirmationDialog> m_resetConfirmation;
};
