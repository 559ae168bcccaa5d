#include "workbench/WorkbenchCommandActions.h"

bool operator==(const WorkbenchCommandActions &a, const WorkbenchCommandActions &b)
{
    return a.scopeID == b.scopeID && a.isRecording == b.isRecording && a.isFinishing == b.isFinishing
           && a.isPaused == b.isPaused && a.canFind == b.canFind && a.canJumpToLatest == b.canJumpToLatest
           && a.isModalPresented == b.isModalPresented && a.restrictionHelp == b.restrictionHelp
           && a.isCaptionsPanelOpen == b.isCaptionsPanelOpen && a.hasWorkbench == b.hasWorkbench;
}

QString WorkbenchCommandActions::recordingCommandTitle() const
{
    // A session that is being stopped can no longer be stopped: the command offers the next
    // start, disabled until the stop has finished.
    return isRecording && !isFinishing ? QStringLiteral("Stop Recording") : QStringLiteral("Start Recording");
}

QString WorkbenchCommandActions::pauseCommandTitle() const
{
    return isPaused && !isFinishing ? QStringLiteral("Resume") : QStringLiteral("Pause");
}

bool WorkbenchCommandActions::canToggleRecording() const
{
    // A restricted account may still stop what runs, but not start anything new.
    return !isFinishing && !isModalPresented && (isRecording || !restrictionHelp.has_value());
}

bool WorkbenchCommandActions::canTogglePause() const
{
    return isRecording && !isFinishing && !isModalPresented;
}

bool WorkbenchCommandActions::canCreateNote() const
{
    return !isModalPresented && hasWorkbench && !restrictionHelp.has_value();
}

bool WorkbenchCommandActions::canFindInCaptions() const
{
    return canFind && !isModalPresented;
}

bool WorkbenchCommandActions::canJumpToLatestCaption() const
{
    return canJumpToLatest && !isModalPresented;
}

bool WorkbenchCommandActions::canNavigate() const
{
    return !isModalPresented && hasWorkbench;
}

bool WorkbenchCommandActions::acceptsCommands() const
{
    return !isModalPresented;
}

void WorkbenchCommandActions::toggleRecording() const
{
    // The command is disabled while finishing, so this does not look at it.
    if (isRecording)
        requestStop();
    else
        startRecording();
}
