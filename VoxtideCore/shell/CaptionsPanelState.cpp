/*
 * Derives everything the floating captions window's controls show from its state and the window's
 * command actions, keeping nothing between calls. Wording and symbols for recording and pausing
 * come from the shared command table and their enabled states from the actions, so these controls
 * agree with the commands elsewhere. Pin, close and the elapsed time's tooltip have their own
 * texts here.
 */
#include "shell/CaptionsPanelState.h"

#include "shell/ShortcutText.h"
#include "workbench/WorkbenchCommandActions.h"

namespace {

// Decodes as UTF-8 because some literals end in "…", one character stored as three bytes.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString captionsLabel(const CaptionsPanelState &state)
{
    // The phase is spoken only while there are no captions: a paused session with two pairs reads
    // out the second pair, not "Paused".
    if (state.pairs.empty()) {
        switch (state.phase) {
        case LiveSessionPhase::paused:
            return text("Paused");
        case LiveSessionPhase::reconnecting:
            return text("Reconnecting…");
        case LiveSessionPhase::finishing:
            return text("Finishing…");
        case LiveSessionPhase::idle:
        case LiveSessionPhase::capturing:
            break;
        }
        return text("Listening…");
    }
    return captionAccessibilityLabel(state.pairs.back(), state.sourceLanguage, state.targetLanguage,
                                     state.style.showsSource, state.style.showsTimestamps);
}

} // namespace

CaptionsPanelControls CaptionsPanelControls::make(const CaptionsPanelState &state,
                                                  const WorkbenchCommandActions &actions)
{
    // The window's own rules for its record and pause commands.
    const bool canToggleRecording = actions.canToggleRecording();
    const bool idle = state.phase == LiveSessionPhase::idle;
    const WorkbenchCommandEntry &record = WorkbenchCommandTable::of(WorkbenchCommand::startStopRecording);
    const WorkbenchCommandEntry &pauseCommand = WorkbenchCommandTable::of(WorkbenchCommand::pauseResume);
    const WorkbenchCommandFace &start = record.face(false);

    CaptionsPanelControls controls;
    // Filled in every phase, not just when idle. Its help leaves out the shortcut, unlike
    // startStop's below; a restriction text replaces the help in both.
    controls.idleStart = {start.buttonTitle, start.symbol, state.restrictionHelp.value_or(start.help),
                          start.accessibleName, canToggleRecording, false};

    controls.showsFinishing = state.phase == LiveSessionPhase::finishing;
    if (idle) {
        controls.startStop = {start.buttonTitle, start.symbol,
                              state.restrictionHelp.value_or(helpWithShortcut(start.help, record.command)),
                              start.accessibleName, canToggleRecording, false};
    } else {
        // Also while finishing, when the finishing indicator stands in for it.
        const WorkbenchCommandFace &stop = record.face(true);
        // The restriction text is not consulted here: it explains why a start is refused, while
        // this face stops a running session.
        controls.startStop = {stop.buttonTitle, stop.symbol, helpWithShortcut(stop.help, record.command),
                              stop.accessibleName, canToggleRecording, true};
    }

    const bool paused = state.phase == LiveSessionPhase::paused;
    const WorkbenchCommandFace &pause = pauseCommand.face(paused);
    controls.pause = {pause.buttonTitle, pause.symbol, helpWithShortcut(pause.help, pauseCommand.command),
                      pause.accessibleName, actions.canTogglePause(), false};

    // Same rule as a row's time stamp: whole minutes, never folded into hours.
    controls.elapsedText = captionTimestampText(state.elapsedMs);
    // Phases other than paused and reconnecting, finishing included, fall through to the plain
    // elapsed time text.
    controls.elapsedToolTip = paused ? text("Translation is paused")
        : state.phase == LiveSessionPhase::reconnecting ? text("Reconnecting to the translation service")
                                                        : text("Elapsed recording time");
    controls.elapsedAccessibleName = elapsedTimeAccessibilityLabel(state.elapsedMs, state.phase);

    // The empty first field leaves the button without a title. The symbol shows the present state
    // while the texts name what a press will do: when pinned, "pin.fill" goes with "Unpin from
    // top".
    controls.pin = {{},
                    state.isPinned ? text("pin.fill") : text("pin.slash"),
                    state.isPinned ? text("Stop keeping the captions on top") : text("Keep the captions on top"),
                    state.isPinned ? text("Unpin from top") : text("Pin on top"),
                    state.canPin,
                    false};
    controls.close = {{}, text("xmark"), text("Close the floating captions; a recording keeps running"),
                      text("Close floating captions"), true, false};
    controls.captionsAccessibleName = captionsLabel(state);
    return controls;
}
