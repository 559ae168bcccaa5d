/*
 * Compares published command values and answers the recording commands from the command table, so
 * the enabled rules are not repeated here.
 */
#include "workbench/WorkbenchCommandActions.h"

bool operator==(const WorkbenchCommandActions &a, const WorkbenchCommandActions &b)
{
    // The cast selects the base's comparison; without it this operator would call itself without
    // end.
    return a.scopeID == b.scopeID
        && static_cast<const WorkbenchCommandState &>(a) == static_cast<const WorkbenchCommandState &>(b);
}

bool WorkbenchCommandActions::canToggleRecording() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::startStopRecording).isEnabledIn(*this);
}

bool WorkbenchCommandActions::canTogglePause() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::pauseResume).isEnabledIn(*this);
}

void WorkbenchCommandActions::toggleRecording() const
{
    // The command is disabled while finishing, so this does not look at it.
    if (isRecording)
        requestStop();
    else
        startRecording();
}
