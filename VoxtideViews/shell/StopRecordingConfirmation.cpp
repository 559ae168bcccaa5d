/*
 * Supplies the wording of the stop question to the shared destructive confirmation, as a dialog
 * over one window or as an application-wide question with a callback.
 */
#include "shell/StopRecordingConfirmation.h"

StopRecordingConfirmation::StopRecordingConfirmation(QWidget &window)
    : DestructiveConfirmation(&window, title(), stopTitle())
{
}

StopRecordingConfirmation::~StopRecordingConfirmation() = default;

QString StopRecordingConfirmation::title()
{
    return QStringLiteral("Stop the recording?");
}

QString StopRecordingConfirmation::stopTitle()
{
    return QStringLiteral("Stop Recording");
}

void StopRecordingConfirmation::askOverApplication(std::function<void()> confirmed, QWidget *host)
{
    (void)confirmDestructiveAction(
        title(), stopTitle(),
        [confirmed = std::move(confirmed)](bool stop) {
            // A refusal is not reported to the caller.
            if (stop)
                confirmed();
        },
        host);
}
