#pragma once

#include "shell/MenuCommand.h"
#include "workbench/WorkbenchCommandActions.h"

#include <QList>

#include <functional>
#include <optional>

// The floating captions item of the Window menu. With a focused main window it acts
// through that window's actions (and is disabled under its sheets); with none, the
// application opens or closes the captions window itself.
struct CaptionsPanelMenuItem
{
    enum class Target { focusedActions, app };

    // What the command table's title and enabled rule read for the item: the focused
    // window's state, or with none an idle window's that knows whether the captions window
    // is on screen.
    WorkbenchCommandState state;
    Target target = Target::app;

    [[nodiscard]] static CaptionsPanelMenuItem make(const std::optional<WorkbenchCommandActions> &focusedActions,
                                                    bool isCaptionsWindowVisible);

    friend bool operator==(const CaptionsPanelMenuItem &, const CaptionsPanelMenuItem &) = default;
};

// What the menu bar's commands need of the application beyond the focused window.
struct AppCommandsEnvironment
{
    using Action = MenuCommand::Action;

    // The command actions of the window with the keyboard focus; none when no main window
    // has it. Asked when the menus are built and again when an item is chosen.
    std::function<std::optional<WorkbenchCommandActions>()> focusedActions;
    // Whether the floating captions window is on screen now.
    std::function<bool()> isCaptionsWindowVisible;

    // The update check of the directly distributed edition; absent in the store edition,
    // which has no such item.
    struct UpdateCheck
    {
        std::function<bool()> canCheckForUpdates;
        Action checkForUpdates;
    };
    std::optional<UpdateCheck> updates;

    Action quit;                 // the application's quit, which guards a running recording
    Action showMainWindow;       // raises the main window, or opens one
    Action toggleCaptionsWindow; // the captions window's own open/close, without a main window
    Action contactSupport;       // opens the support window
    Action openSettings;         // opens the settings window, or brings it forward
};

// The application's menu-bar commands: the menus, their items, keys (Ctrl where the
// original reads Command, Alt for Option), titles and enabled states from the focused
// window's command actions. Plain value builder; nothing here keeps state.
class AppCommands final
{
public:
    [[nodiscard]] static QList<MenuCommandMenu> menus(const AppCommandsEnvironment &environment);
};
