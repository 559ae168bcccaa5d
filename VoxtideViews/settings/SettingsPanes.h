#pragma once

#include "settings/SettingsPane.h"
#include "app/MainWindowRequest.h"
#include "settings/MicrophoneAccess.h"
#include "settings/ShortcutsPane.h"

#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class AppSession;
class GlobalShortcutMonitor;
class LoginItemService;
class QWidget;

// What the settings window's panes are built from: the application's session and the
// desktop's services each pane needs. Lives as long as the window.
struct SettingsPaneContext
{
    AppSession &session;
    LoginItemService &loginItem;
    // Raises a main window or opens one, and names the window that is to take a request.
    std::function<MainWindowRequest::Target()> showMainWindow;
    std::function<void(const QUrl &address)> openURL;
    std::function<MicrophoneAuthorization()> readMicrophoneAccess;
    // Where the desktop lets the user change the microphone's permission, if anywhere.
    std::optional<QUrl> microphonePrivacySettings;
    // The app's global shortcuts, which the Shortcuts pane binds, and what its fields need of
    // the desktop.
    GlobalShortcutMonitor &shortcuts;
    ShortcutsPane::Services shortcutServices;
};

// One pane of the window and how it is made.
struct SettingsPaneFactory
{
    SettingsPane pane;
    std::function<QWidget *(SettingsPaneContext &context)> make;
};

// Every pane the window shows, one entry each; the window orders them by SettingsPane.
[[nodiscard]] std::vector<SettingsPaneFactory> settingsPaneFactories();
