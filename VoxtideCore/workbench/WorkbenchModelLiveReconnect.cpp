// Carrying a live session through interruptions: pause and resume, a lost connection and
// its reconnect, a session that ended or whose capture failed, and the session clock.

#include "workbench/WorkbenchModel.h"

#include "audio/CaptureErrorText.h"
#include "workbench/WorkbenchLog.h"

void WorkbenchModel::handleCaptureError(const std::exception_ptr &error)
{
    if (!m_session.isRecording.get() || m_session.isStopping)
        return;
    qCWarning(workbenchLog, "capture failed during a session: %s", qUtf8Printable(captureErrorDescription(error)));
}

void WorkbenchModel::subscribeToConnectionState() {}

void WorkbenchModel::togglePause() {}

void WorkbenchModel::cancelReconnect() {}

QCoro::Task<void> WorkbenchModel::endLiveSessionAfterFailure(std::optional<QString> message)
{
    Q_UNUSED(message);
    co_return;
}

void WorkbenchModel::startClock() {}

QCoro::Task<void> WorkbenchModel::runClock(TaskHandle handle)
{
    Q_UNUSED(handle);
    co_return;
}

QCoro::Task<void> WorkbenchModel::reconnectLoop(TaskHandle handle)
{
    Q_UNUSED(handle);
    co_return;
}

QCoro::Task<void> WorkbenchModel::handleSessionEnded(QString message)
{
    Q_UNUSED(message);
    co_return;
}

void WorkbenchModel::beginReconnect(QDateTime lostSince)
{
    Q_UNUSED(lostSince);
}

QCoro::Task<void> WorkbenchModel::handleConnectionStateChange(RealtimeConnectionState state)
{
    Q_UNUSED(state);
    co_return;
}
