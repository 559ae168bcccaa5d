#include "workbench/WorkbenchCommandActions.h"

bool operator==(const WorkbenchCommandActions &a, const WorkbenchCommandActions &b)
{
    return a.scopeID == b.scopeID
        && static_cast<const WorkbenchCommandState &>(a) == static_cast<const WorkbenchCommandState &>(b);
}

QString WorkbenchCommandActions::recordingCommandTitle() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::startStopRecording).face(*this).title;
}

QString WorkbenchCommandActions::pauseCommandTitle() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::pauseResume).face(*this).title;
}

bool WorkbenchCommandActions::canToggleRecording() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::startStopRecording).isEnabledIn(*this);
}

bool WorkbenchCommandActions::canTogglePause() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::pauseResume).isEnabledIn(*this);
}

bool WorkbenchCommandActions::canCreateNote() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::newNote).isEnabledIn(*this);
}

bool WorkbenchCommandActions::canFindInCaptions() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::findInCaptions).isEnabledIn(*this);
}

bool WorkbenchCommandActions::canJumpToLatestCaption() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::jumpToLatestCaption).isEnabledIn(*this);
}

bool WorkbenchCommandActions::canNavigate() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::showLive).isEnabledIn(*this);
}

bool WorkbenchCommandActions::acceptsCommands() const
{
    return WorkbenchCommandTable::of(WorkbenchCommand::toggleFloatingCaptions).isEnabledIn(*this);
}

void WorkbenchCommandActions::toggleRecording() const
{
    // The command is disabled while finishing, so this does not look at it.
    if (isRecording)
        requestStop();
    else
        startRecording();
}
