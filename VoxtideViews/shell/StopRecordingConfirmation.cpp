#include "shell/StopRecordingConfirmation.h"

StopRecordingConfirmation::StopRecordingConfirmation(QWidget &window)
    : DestructiveConfirmation(&window, title(), QStringLiteral("Stop Recording"))
{
}

StopRecordingConfirmation::~StopRecordingConfirmation() = default;

QString StopRecordingConfirmation::title()
{
    return QStringLiteral("Stop the recording?");
}
