#include "workbench/WorkbenchCommandActions.h"

bool operator==(const WorkbenchCommandActions &a, const WorkbenchCommandActions &b)
{
    return a.scopeID == b.scopeID && a.isRecording == b.isRecording && a.isFinishing == b.isFinishing
           && a.isPaused == b.isPaused && a.canFind == b.canFind && a.canJumpToLatest == b.canJumpToLatest
           && a.isModalPresented == b.isModalPresented && a.restrictionHelp == b.restrictionHelp
           && a.isCaptionsPanelOpen == b.isCaptionsPanelOpen && a.hasWorkbench == b.hasWorkbench;
}

// Placeholders until the command rules land.
QString WorkbenchCommandActions::recordingCommandTitle() const { return {}; }
QString WorkbenchCommandActions::pauseCommandTitle() const { return {}; }
bool WorkbenchCommandActions::canToggleRecording() const { return false; }
bool WorkbenchCommandActions::canTogglePause() const { return false; }
bool WorkbenchCommandActions::canCreateNote() const { return false; }
bool WorkbenchCommandActions::canFindInCaptions() const { return false; }
bool WorkbenchCommandActions::canJumpToLatestCaption() const { return false; }
bool WorkbenchCommandActions::canNavigate() const { return false; }
bool WorkbenchCommandActions::acceptsCommands() const { return false; }
void WorkbenchCommandActions::toggleRecording() const {}
