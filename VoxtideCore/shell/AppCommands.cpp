/*
 * Builds the whole menu bar as plain values from one snapshot of the focused window's actions.
 * That snapshot settles titles and enabled states, while the callbacks of window items query the
 * focus again when chosen, so a menu built earlier still acts on the window focused by then.
 * Application items call the environment's own routes instead. The captions item is the exception:
 * it switches between the two kinds depending on whether a window is focused at build time.
 */
#include "shell/AppCommands.h"

#include "shell/ShortcutText.h"

namespace {

using Actions = WorkbenchCommandActions;
using ActionField = WorkbenchCommandActions::Action WorkbenchCommandActions::*;

// An item that acts on the focused window: it asks for the focused actions again when
// chosen and does nothing when no window offers them by then.
MenuCommand::Action onFocused(const AppCommandsEnvironment &environment, std::function<void(const Actions &)> act)
{
    // Captures copies of the query and the action, not the environment, because the returned
    // callback is kept in a menu item and may run after the caller's environment is gone.
    return [focused = environment.focusedActions, act = std::move(act)] {
        if (!focused)
            return;
        if (const std::optional<Actions> actions = focused())
            act(*actions);
    };
}

MenuCommand::Action onFocused(const AppCommandsEnvironment &environment, ActionField field)
{
    // The member pointer names which action to run without binding to any window's copy of it; it
    // is applied to the actions fetched at the moment of choosing.
    return onFocused(environment, [field](const Actions &actions) { (actions.*field)(); });
}

// The table's entry for `command` as the menu bar shows it in `state`.
MenuCommand menuBarEntry(WorkbenchCommand command, const WorkbenchCommandState &state, bool enabled,
                         MenuCommand::Action perform)
{
    const WorkbenchCommandEntry &entry = WorkbenchCommandTable::of(command);
    MenuCommand item;
    item.id = entry.id;
    // Of the fields set here, only the title follows the state; the id and the shortcut depend on
    // the command alone. Whether the item is enabled is left to the caller, since window and
    // application commands decide it differently.
    item.title = entry.face(state).title;
    item.shortcut = commandShortcut(command);
    item.isEnabled = enabled;
    item.perform = std::move(perform);
    return item;
}

// Runs `action` when there is one: the application may leave a route unset (tests).
MenuCommand::Action orNothing(MenuCommand::Action action)
{
    // Calling an empty std::function throws, so an unset route becomes a callable that does
    // nothing and the item can still be chosen.
    return action ? std::move(action) : MenuCommand::Action([] {});
}

} // namespace

CaptionsPanelMenuItem CaptionsPanelMenuItem::make(const std::optional<WorkbenchCommandActions> &focusedActions,
                                                  bool isCaptionsWindowVisible)
{
    // Without a focused window the item reads and acts on the captions window itself.
    WorkbenchCommandState state;
    // Only the state part of the actions is kept. The callbacks are left behind, as the item
    // fetches them again through the focus query when it is chosen.
    if (focusedActions)
        state = *focusedActions;
    else
        state.isCaptionsPanelOpen = isCaptionsWindowVisible;
    return CaptionsPanelMenuItem{state, focusedActions ? Target::focusedActions : Target::app};
}

QList<MenuCommandMenu> AppCommands::menus(const AppCommandsEnvironment &environment)
{
    using C = WorkbenchCommand;
    const std::optional<Actions> actions = environment.focusedActions ? environment.focusedActions() : std::nullopt;
    // Without focused actions the titles are those of an idle window.
    const WorkbenchCommandState state = actions ? WorkbenchCommandState(*actions) : WorkbenchCommandState();
    // A command of the focused window: off while no window offers it.
    const auto windowCommand = [&](C command, MenuCommand::Action perform) {
        // The check on actions has to come first: without a window, state is a default idle one,
        // and a rule that allows the command when idle would otherwise enable an item with nothing
        // to act on.
        const bool enabled = actions && WorkbenchCommandTable::of(command).isEnabledIn(state);
        return menuBarEntry(command, state, enabled, std::move(perform));
    };
    // A command of the application, whatever has the focus.
    const auto appCommand = [&](C command, MenuCommand::Action perform) {
        // No focused window is required here, so the table's rule alone decides, read against the
        // idle state when there is none.
        return menuBarEntry(command, state, WorkbenchCommandTable::of(command).isEnabledIn(state),
                            orNothing(std::move(perform)));
    };

    MenuCommandMenu application{QStringLiteral("Voxtide"), {}, u'x'};
    if (environment.updates) {
        const AppCommandsEnvironment::UpdateCheck &updates = *environment.updates;
        MenuCommand check = appCommand(C::checkForUpdates, updates.checkForUpdates);
        // Narrows the table's rule and never widens it; an unset query counts as no. This has to
        // happen before the append, which stores a copy of the item.
        check.isEnabled = check.isEnabled && updates.canCheckForUpdates && updates.canCheckForUpdates();
        application.items.append(check);
        application.items.append(MenuCommand::separator());
    }
    application.items.append(appCommand(C::openSettings, environment.openSettings));
    application.items.append(MenuCommand::separator());
    application.items.append(appCommand(C::quit, environment.quit));

    MenuCommandMenu file{QStringLiteral("File"), {}, u'F'};
    file.items.append(windowCommand(C::newNote, onFocused(environment, &Actions::newNote)));

    MenuCommandMenu edit{QStringLiteral("Edit"), {}, u'E'};
    edit.items.append(windowCommand(C::findInCaptions, onFocused(environment, &Actions::find)));

    MenuCommandMenu view{QStringLiteral("View"), {}, u'V'};
    view.items.append(windowCommand(C::toggleInspector, onFocused(environment, &Actions::toggleInspector)));
    view.items.append(windowCommand(C::jumpToLatestCaption, onFocused(environment, &Actions::jumpToLatest)));
    // Adds a separate action for the key to the item appended just above, so this line must
    // directly follow that append; after the separator, last() would be the wrong item.
    view.items.last().performByKey = onFocused(environment, &Actions::jumpToLatestByKey);
    view.items.append(MenuCommand::separator());
    view.items.append(windowCommand(C::showLive, onFocused(environment, &Actions::showLive)));
    view.items.append(windowCommand(C::showAllRecordings, onFocused(environment, &Actions::showAllRecordings)));
    view.items.append(windowCommand(C::showAllNotes, onFocused(environment, &Actions::showAllNotes)));

    MenuCommandMenu recording{QStringLiteral("Recording"), {}, u'R'};
    recording.items.append(windowCommand(C::startStopRecording,
                                         onFocused(environment, [](const Actions &a) { a.toggleRecording(); })));
    recording.items.append(windowCommand(C::pauseResume, onFocused(environment, &Actions::togglePause)));

    // An unset query counts as a hidden captions window.
    const bool captionsVisible = environment.isCaptionsWindowVisible && environment.isCaptionsWindowVisible();
    const CaptionsPanelMenuItem captions = CaptionsPanelMenuItem::make(actions, captionsVisible);
    MenuCommandMenu window{QStringLiteral("Window"), {}, u'W'};
    window.items.append(appCommand(C::showMainWindow, environment.showMainWindow));
    window.items.append(MenuCommand::separator());
    // Bypasses both helpers because this item reads captions.state instead of state. With no
    // window focused and the captions on screen, captions.state has isCaptionsPanelOpen true, so
    // the title fits the open window and choosing the item runs toggleCaptionsWindow;
    // windowCommand would have disabled it.
    window.items.append(menuBarEntry(C::toggleFloatingCaptions, captions.state,
                                     WorkbenchCommandTable::of(C::toggleFloatingCaptions).isEnabledIn(captions.state),
                                     captions.target == CaptionsPanelMenuItem::Target::focusedActions
                                         ? onFocused(environment, &Actions::toggleCaptionsPanel)
                                         : orNothing(environment.toggleCaptionsWindow)));

    MenuCommandMenu help{QStringLiteral("Help"), {}, u'H'};
    help.items.append(appCommand(C::contactSupport, environment.contactSupport));

    return {application, file, edit, view, recording, window, help};
}
