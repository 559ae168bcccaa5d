// The surfaces that offer the same command agree on it: the menu bar and the tray's menu
// carry the same keys, enabled states and reading of the state; the toolbar's buttons and
// the floating captions window's bar show the same words, symbols and keys.

#include "model/AccountRestriction.h"
#include "shell/CaptionsPanelState.h"
#include "shell/LiveSessionPhase.h"
#include "shell/AppCommands.h"
#include "shell/WorkbenchRecordingControls.h"
#include "shell/MenuBarExtra.h"
#include "shell/MenuBarMenuModel.h"
#include "shell/ShortcutText.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

namespace {

// One state of the live session and the account, as every surface is given it.
struct SurfaceState
{
    // Goes to SCOPED_TRACE, so a failed check says which state it belongs to.
    const char *name;
    bool isRecording = false;
    bool isPaused = false;
    bool isFinishing = false;
    bool isRestricted = false;
    bool isCaptionsOpen = false;
};

// The values fill SurfaceState by position and flags left out stay false: {"restricted,
// recording", true, false, false, true} sets isRecording and isRestricted only. A new flag belongs
// at the end of the struct, or the rows below change meaning.
const SurfaceState surfaceStates[] = {
    {"idle"},
    {"recording", true},
    {"paused", true, true},
    {"paused while finishing", true, true, true},
    {"restricted, idle", false, false, false, true},
    {"restricted, recording", true, false, false, true},
    {"captions window open, recording", true, false, false, false, true},
};

const AccountRestriction &suspension()
{
    // Built on the first call and kept for the whole run, which is what lets the function return a
    // reference.
    static const AccountRestriction restriction =
        AccountRestriction::make(AccountRestriction::Kind::suspended, s("Unpaid"));
    return restriction;
}

// A focused main window without a sheet: the menu bar's state.
WorkbenchCommandActions focusedWindow(const SurfaceState &state)
{
    WorkbenchCommandActions actions;
    actions.scopeID = QUuid::createUuid();
    actions.hasWorkbench = true;
    actions.isRecording = state.isRecording;
    actions.isPaused = state.isPaused;
    actions.isFinishing = state.isFinishing;
    actions.isCaptionsPanelOpen = state.isCaptionsOpen;
    // An unrestricted state leaves restrictionHelp at its default, so the text is set only for the
    // restricted rows.
    if (state.isRestricted)
        actions.restrictionHelp = suspension().titleAndReason();
    return actions;
}

// The result points into the given menus, so the list must outlive it and stay unchanged. It is
// nullptr when no menu holds the id.
const MenuCommand *menuBarItem(const QList<MenuCommandMenu> &menus, const QString &id)
{
    for (const MenuCommandMenu &menu : menus) {
        for (const MenuCommand &item : menu.items) {
            if (item.id == id)
                return &item;
        }
    }
    return nullptr;
}

LiveSessionPhase phaseOf(const SurfaceState &state)
{
    // The fourth flag is fixed at false, so the table never varies it.
    return liveSessionPhase(LiveSessionFlags{state.isRecording, state.isPaused, state.isFinishing, false});
}

} // namespace

// Builds both menus from one SurfaceState, then walks the tray's entries and looks up each one's
// partner in the menu bar by command id. Items that only the menu bar has are not looked at.
TEST(CommandSurfaces, TheTrayAndTheMenuBarCarryTheSameKeysEnabledStatesAndReading)
{
    using Kind = MenuBarMenuModel::Item::Kind;
    for (const SurfaceState &state : surfaceStates) {
        SCOPED_TRACE(state.name);
        const WorkbenchCommandActions actions = focusedWindow(state);
        AppCommandsEnvironment environment;
        // Captures a copy of the actions, so the function does not depend on the local variable.
        environment.focusedActions = [actions] { return std::optional<WorkbenchCommandActions>(actions); };
        environment.isCaptionsWindowVisible = [open = state.isCaptionsOpen] { return open; };
        const QList<MenuCommandMenu> menus = AppCommands::menus(environment);

        // The tray takes the state as separate flags while the menu bar takes it as
        // WorkbenchCommandActions. Feeding both from the same row means a mismatch comes from the
        // surfaces, not from the input.
        const MenuBarMenuModel tray(state.isRecording, state.isPaused, state.isFinishing, s("01:05"),
                                    state.isCaptionsOpen, state.isRestricted);
        QList<MenuCommand> trayEntries = MenuBarExtra::entries(tray, {});
        // The loop below pairs trayEntries[i] with tray.items()[i], which works only without
        // separators. The size assertion after this ends the test before an index could run past
        // the shorter list.
        trayEntries.removeIf([](const MenuCommand &entry) { return entry.isSeparator(); });
        ASSERT_EQ(trayEntries.size(), tray.items().size());

        int shared = 0;
        for (qsizetype i = 0; i < trayEntries.size(); ++i) {
            const Kind kind = tray.items()[i].kind;
            // The kind leads to a command and the command to its table entry, whose id and faces
            // serve as the common reference for both surfaces.
            const WorkbenchCommandEntry &command = WorkbenchCommandTable::of(MenuBarMenuModel::command(kind));
            SCOPED_TRACE(command.id.toStdString());
            const MenuCommand &trayEntry = trayEntries[i];
            // Checked before the lookup, so an entry without a partner in the menu bar still has
            // its keys compared with the command's.
            EXPECT_EQ(trayEntry.shortcut, commandShortcut(command.command));
            const MenuCommand *menuEntry = menuBarItem(menus, command.id);
            if (!menuEntry) {
                // Settings open from the tray alone.
                EXPECT_EQ(kind, Kind::settings);
                // Skips the comparisons below, which would read through a null pointer.
                continue;
            }
            ++shared;
            EXPECT_EQ(trayEntry.shortcut, menuEntry->shortcut);
            EXPECT_EQ(trayEntry.isEnabled, menuEntry->isEnabled);
            // Both read the state the same way: the same face, in each surface's words.
            const bool on = command.isOnIn(actions);
            EXPECT_EQ(menuEntry->title, command.face(on).title);
            // The tray's title only has to begin with the face's words and may go on after them,
            // whereas the menu bar's title must match in full.
            EXPECT_TRUE(trayEntry.title.startsWith(command.face(on).trayTitle)) << trayEntry.title.toStdString();
        }
        EXPECT_EQ(shared, 6) << "recording, pause, captions, the main window, the settings and quit";
    }
}

// Compares the values that describe the buttons, without creating either window. The two sides
// name their fields differently: text and help on the toolbar are title and toolTip on the bar.
TEST(CommandSurfaces, TheToolbarAndTheFloatingBarShowTheSameRecordingButtons)
{
    for (const SurfaceState &state : surfaceStates) {
        SCOPED_TRACE(state.name);
        const LiveSessionPhase phase = phaseOf(state);
        // A restriction blocks a start only; a running session is the card's business.
        const std::optional<AccountRestriction> blocking =
            state.isRestricted && !state.isRecording ? std::optional(suspension()) : std::nullopt;
        // Of the two restricted rows, only the idle one passes a restriction here. The recording
        // one passes nullopt, just as the plain recording row does.
        const StartStopButtonLook toolbar = StartStopButtonLook::of(phase, state.isRecording, blocking);

        CaptionsPanelState panelState;
        panelState.phase = phase;
        if (blocking)
            panelState.restrictionHelp = blocking->titleAndReason();
        // For the restricted row that records, these actions still carry restrictionHelp although
        // panelState does not, so the bar is also compared with that combination.
        WorkbenchCommandActions panelActions = focusedWindow(state);
        // focusedWindow describes a main window, so the flag is cleared before the actions are
        // handed to the captions bar.
        panelActions.hasWorkbench = false;
        const CaptionsPanelControls bar = CaptionsPanelControls::make(panelState, panelActions);

        EXPECT_EQ(toolbar.showsFinishing, bar.showsFinishing);
        EXPECT_EQ(toolbar.isEnabled, bar.startStop.isEnabled);
        // While finishing shows, only the flag and the enabled state have to agree; words, symbol
        // and help are compared otherwise.
        if (!toolbar.showsFinishing) {
            EXPECT_EQ(toolbar.text, bar.startStop.title);
            EXPECT_EQ(toolbar.symbol, bar.startStop.symbol);
            EXPECT_EQ(toolbar.help, bar.startStop.toolTip);
            EXPECT_EQ(toolbar.accessibleName, bar.startStop.accessibleName);
            const QString keys = shortcutText(WorkbenchCommand::startStopRecording);
            // A blocked start is exempt, since its help need not end with the keys.
            if (!blocking) {
                EXPECT_TRUE(toolbar.help.endsWith(s("(%1)").arg(keys))) << toolbar.help.toStdString();
            }
        }
        // The pause button shows while a session captures, is paused or reconnects.
        if (phase == LiveSessionPhase::capturing || phase == LiveSessionPhase::paused) {
            const PauseButtonLook pause = PauseButtonLook::of(state.isPaused);
            EXPECT_EQ(pause.text, bar.pause.title);
            EXPECT_EQ(pause.symbol, bar.pause.symbol);
            EXPECT_EQ(pause.help, bar.pause.toolTip);
            EXPECT_EQ(pause.accessibleName, bar.pause.accessibleName);
            // Ties the button to the command table as well: the face is chosen from the same
            // actions the bar was made from.
            EXPECT_EQ(pause.text, WorkbenchCommandTable::of(WorkbenchCommand::pauseResume).face(panelActions).title)
                << "the menus' title for the same state";
        }
    }
}
