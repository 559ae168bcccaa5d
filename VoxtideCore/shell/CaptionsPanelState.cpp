#include "shell/CaptionsPanelState.h"

#include "shell/ShortcutText.h"
#include "workbench/WorkbenchCommandActions.h"

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString captionsLabel(const CaptionsPanelState &state)
{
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
    const QKeySequence recordKeys(Qt::CTRL | Qt::Key_R);
    const QKeySequence pauseKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_P);

    CaptionsPanelControls controls;
    controls.idleStart = {text("Start"), text("record.circle"), state.restrictionHelp.value_or(text("Start recording")),
                          text("Start recording"), canToggleRecording, false};

    controls.showsFinishing = state.phase == LiveSessionPhase::finishing;
    if (idle) {
        controls.startStop = {text("Start"), text("record.circle"),
                              state.restrictionHelp.value_or(helpWithShortcut(text("Start recording"), recordKeys)),
                              text("Start recording"), canToggleRecording, false};
    } else {
        controls.startStop = {text("Stop"), text("stop.fill"), helpWithShortcut(text("Stop recording"), recordKeys),
                              text("Stop recording"), canToggleRecording, true};
    }

    const bool paused = state.phase == LiveSessionPhase::paused;
    controls.pause = {paused ? text("Resume") : text("Pause"),
                      paused ? text("play.fill") : text("pause.fill"),
                      helpWithShortcut(paused ? text("Resume") : text("Pause"), pauseKeys),
                      paused ? text("Resume recording and translation") : text("Pause recording and translation"),
                      actions.canTogglePause(),
                      false};

    // Same rule as a row's time stamp: whole minutes, never folded into hours.
    controls.elapsedText = captionTimestampText(state.elapsedMs);
    controls.elapsedToolTip = paused ? text("Translation is paused")
        : state.phase == LiveSessionPhase::reconnecting ? text("Reconnecting to the translation service")
                                                        : text("Elapsed recording time");
    controls.elapsedAccessibleName = elapsedTimeAccessibilityLabel(state.elapsedMs, state.phase);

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
