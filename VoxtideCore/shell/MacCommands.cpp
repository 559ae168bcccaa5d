/*
 * Turns a set of application callbacks into the seven menus of the menu bar, as plain data.
 * menus() asks once for the focused window's actions and uses that snapshot for titles and enabled
 * states. The commands that act on a window don't keep the snapshot: through onFocused() they ask
 * again when chosen. Commands of the application itself go through orNothing() to a callback of
 * the environment. The floating captions entry can take either way, as CaptionsPanelMenuItem
 * decides.
 */
#include "shell/MacCommands.h"

namespace {

using Actions = WorkbenchCommandActions;
using ActionField = WorkbenchCommandActions::Action WorkbenchCommandActions::*;

// An item that acts on the focused window: it asks for the focused actions again when
// chosen and does nothing when no window offers them by then.
MenuCommand::Action onFocused(const MacCommandsEnvironment &environment, std::function<void(const Actions &)> act)
{
    // Copies the callback out of the environment instead of capturing the reference, so a menu
    // entry can outlive the environment it was built from.
    return [focused = environment.focusedActions, act = std::move(act)] {
        if (!focused)
            return;
        // The focus may have moved since the menu was built, so the actions run are those of the
        // window focused now.
        if (const std::optional<Actions> actions = focused())
            act(*actions);
    };
}

MenuCommand::Action onFocused(const MacCommandsEnvironment &environment, ActionField field)
{
    // The field is a pointer to a data member that holds a callable: it is looked up in the
    // freshly fetched actions and then called.
    return onFocused(environment, [field](const Actions &actions) { (actions.*field)(); });
}

MenuCommand command(QString id, QString title, QKeySequence shortcut, bool enabled, MenuCommand::Action perform)
{
    // performByKey stays unset here, so an entry that behaves differently by key must set it
    // afterwards.
    MenuCommand item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.shortcut = std::move(shortcut);
    item.isEnabled = enabled;
    item.perform = std::move(perform);
    return item;
}

// Runs `action` when there is one: the application may leave a route unset (tests).
MenuCommand::Action orNothing(MenuCommand::Action action)
{
    // Calling an empty std::function throws, so an unset route is replaced by one that does
    // nothing.
    return action ? std::move(action) : MenuCommand::Action([] {});
}

} // namespace

CaptionsPanelMenuItem CaptionsPanelMenuItem::make(const std::optional<WorkbenchCommandActions> &focusedActions,
                                                  bool isCaptionsWindowVisible)
{
    // A focused window's own flag wins over the visibility passed in: with isCaptionsPanelOpen
    // false and isCaptionsWindowVisible true the title is "Floating Captions".
    const bool open = focusedActions ? focusedActions->isCaptionsPanelOpen : isCaptionsWindowVisible;
    CaptionsPanelMenuItem item;
    item.title = open ? QStringLiteral("Hide Floating Captions") : QStringLiteral("Floating Captions");
    // A modal blocks the entry only through the focused window; with no focused actions the entry
    // stays enabled and goes to the application.
    item.isEnabled = focusedActions ? !focusedActions->isModalPresented : true;
    item.target = focusedActions ? Target::focusedActions : Target::app;
    return item;
}

QList<MenuCommandMenu> MacCommands::menus(const MacCommandsEnvironment &environment)
{
    // One snapshot for the whole build, so the titles and enabled states of all menus agree with
    // each other.
    const std::optional<Actions> actions = environment.focusedActions ? environment.focusedActions() : std::nullopt;
    // Without focused actions every rule reads false. The lambda refers to the local snapshot, so
    // it must not be stored in an entry.
    const auto when = [&actions](bool (Actions::*rule)() const) { return actions && ((*actions).*rule)(); };

    MenuCommandMenu application{QStringLiteral("Voxtide"), {}};
    // Without an update check the entry and its separator are both left out, and the menu begins
    // with Quit.
    if (environment.updates) {
        const MacCommandsEnvironment::UpdateCheck &updates = *environment.updates;
        // Enabled only when canCheckForUpdates is set and returns true; the answer is the one at
        // build time.
        application.items.append(command(QStringLiteral("check-for-updates"), QStringLiteral("Check for Updates…"),
                                         {},
                                         updates.canCheckForUpdates && updates.canCheckForUpdates(),
                                         orNothing(updates.checkForUpdates)));
        application.items.append(MenuCommand::separator());
    }
    application.items.append(command(QStringLiteral("quit"), QStringLiteral("Quit Voxtide"),
                                     QKeySequence(Qt::CTRL | Qt::Key_Q), true, orNothing(environment.quit)));

    MenuCommandMenu file{QStringLiteral("File"), {}};
    // The enabled state comes from the snapshot while the action is resolved on choosing, a split
    // that the other window commands below share.
    file.items.append(command(QStringLiteral("new-note"), QStringLiteral("New Note"),
                              QKeySequence(Qt::CTRL | Qt::Key_N), when(&Actions::canCreateNote),
                              onFocused(environment, &Actions::newNote)));

    MenuCommandMenu edit{QStringLiteral("Edit"), {}};
    edit.items.append(command(QStringLiteral("find-in-captions"), QStringLiteral("Find in Captions"),
                              QKeySequence(Qt::CTRL | Qt::Key_F), when(&Actions::canFindInCaptions),
                              onFocused(environment, &Actions::find)));

    MenuCommandMenu view{QStringLiteral("View"), {}};
    // Shares the canNavigate rule with the three "show" entries below, so these four are enabled
    // and disabled together.
    view.items.append(command(QStringLiteral("toggle-inspector"), QStringLiteral("Toggle Inspector"),
                              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), when(&Actions::canNavigate),
                              onFocused(environment, &Actions::toggleInspector)));
    view.items.append(command(QStringLiteral("jump-to-latest-caption"), QStringLiteral("Jump to Latest Caption"),
                              QKeySequence(Qt::CTRL | Qt::Key_Down), when(&Actions::canJumpToLatestCaption),
                              onFocused(environment, &Actions::jumpToLatest)));
    // Applies to the entry appended just before, so this line must come ahead of the next append.
    // A key press then runs jumpToLatestByKey, a click jumpToLatest.
    view.items.last().performByKey = onFocused(environment, &Actions::jumpToLatestByKey);
    view.items.append(MenuCommand::separator());
    view.items.append(command(QStringLiteral("show-live"), QStringLiteral("Live Translation"),
                              QKeySequence(Qt::CTRL | Qt::Key_1), when(&Actions::canNavigate),
                              onFocused(environment, &Actions::showLive)));
    view.items.append(command(QStringLiteral("show-all-recordings"), QStringLiteral("All Recordings"),
                              QKeySequence(Qt::CTRL | Qt::Key_2), when(&Actions::canNavigate),
                              onFocused(environment, &Actions::showAllRecordings)));
    view.items.append(command(QStringLiteral("show-all-notes"), QStringLiteral("All Notes"),
                              QKeySequence(Qt::CTRL | Qt::Key_3), when(&Actions::canNavigate),
                              onFocused(environment, &Actions::showAllNotes)));

    // Without focused actions the titles are those of an idle window.
    const Actions idle;
    MenuCommandMenu recording{QStringLiteral("Recording"), {}};
    // The title falls back to the idle actions, but the enabled rule does not: with no focused
    // window the entry shows the idle title and is disabled.
    recording.items.append(command(QStringLiteral("start-stop-recording"),
                                   (actions ? *actions : idle).recordingCommandTitle(),
                                   QKeySequence(Qt::CTRL | Qt::Key_R), when(&Actions::canToggleRecording),
                                   onFocused(environment, [](const Actions &a) { a.toggleRecording(); })));
    recording.items.append(command(QStringLiteral("pause-resume"), (actions ? *actions : idle).pauseCommandTitle(),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), when(&Actions::canTogglePause),
                                   onFocused(environment, &Actions::togglePause)));

    // An unset visibility callback counts as a hidden captions window.
    const bool captionsVisible = environment.isCaptionsWindowVisible && environment.isCaptionsWindowVisible();
    const CaptionsPanelMenuItem captions = CaptionsPanelMenuItem::make(actions, captionsVisible);
    MenuCommandMenu window{QStringLiteral("Window"), {}};
    window.items.append(command(QStringLiteral("show-main-window"), QStringLiteral("Voxtide"), {}, true,
                                orNothing(environment.showMainWindow)));
    window.items.append(MenuCommand::separator());
    // The route is fixed when the menu is built. If a window was focused then and none is when the
    // entry is chosen, onFocused() does nothing and the application's route is not tried instead.
    window.items.append(command(QStringLiteral("toggle-floating-captions"), captions.title,
                                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), captions.isEnabled,
                                captions.target == CaptionsPanelMenuItem::Target::focusedActions
                                    ? onFocused(environment, &Actions::toggleCaptionsPanel)
                                    : orNothing(environment.toggleCaptionsWindow)));

    MenuCommandMenu help{QStringLiteral("Help"), {}};
    help.items.append(command(QStringLiteral("contact-support"), QStringLiteral("Contact Support"), {}, true,
                              orNothing(environment.contactSupport)));

    // The list order is the order of the menus. No mnemonic is set here, so barTitle() marks no
    // letter until a caller fills one in.
    return {application, file, edit, view, recording, window, help};
}
