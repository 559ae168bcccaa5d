#pragma once

#include "shell/MenuBarMenuModel.h"
#include "settings/ShortcutAction.h"

#include <optional>

class AppSession;
class AppWindows;

// The commands of the tray menu and of the global shortcuts: they start, stop and pause
// recordings and toggle the captions window through the same routes as the windows (the
// start decision; the stop confirmation, which the tray has asked wherever it belongs), and
// open the main window. A throw-away value made for
// each action; it reads the model when it acts, not the menu that was shown.
// Main thread only.
class MenuBarCommands final
{
public:
    enum class StartRoute { start, frontMainWindow };
    struct StopRoute
    {
        enum class Kind { askInMainWindow, frontAskingWindow, stopNow, askInAlert };
        Kind kind;
        std::optional<int> window; // for askInMainWindow and frontAskingWindow

        friend bool operator==(const StopRoute &, const StopRoute &) = default;
    };

    MenuBarCommands(AppSession &session, AppWindows &windows);

    // A main window showing a sheet comes forward and nothing starts; otherwise the start
    // decision: start, or bring up the main window with the sign-in prompt.
    StartRoute startRecording();
    // Nothing unless a recording runs and is not being finished; then stops at once, or
    // asks first (the preference) where the asking belongs: a window already asking comes
    // forward, a main window without a sheet asks, else an alert.
    std::optional<StopRoute> requestStop();
    void openMainWindow();
    // The tray's entries: as chosen from the menu.
    void perform(MenuBarMenuModel::Item::Kind item);
    // A global shortcut: only when the tray's matching entry would be enabled.
    void perform(ShortcutAction action);

private:
    // Where the stop question belongs: a window already asking comes forward, a main window
    // without a sheet asks, else an alert.
    StopRoute askToStop();
    void toggleRecording();
    void togglePause();
    void toggleCaptionsPanel();

    AppSession &m_session;
    AppWindows &m_windows;
};
