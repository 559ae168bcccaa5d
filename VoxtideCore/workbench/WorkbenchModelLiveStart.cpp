// Starting a live session, and answering a session conflict in favour of this computer.

#include "workbench/WorkbenchModel.h"

// Holds the entry points for starting a live session and for settling a session conflict. The
// coroutines contain no `co_await`, so they finish without suspending, and the plain methods
// return at once. No member of the model is read or changed. The methods that return a session or
// a recording give a default-constructed value, whatever their arguments.
QCoro::Task<void> WorkbenchModel::startLiveSession()
{
    co_return;
}

QCoro::Task<void> WorkbenchModel::startLiveSession(CaptureStart startCapture)
{
    Q_UNUSED(startCapture);
    co_return;
}

QCoro::Task<CreatedRealtimeSession> WorkbenchModel::createServerSession()
{
    co_return CreatedRealtimeSession{};
}

void WorkbenchModel::resetForNewLiveSession() {}

Recording WorkbenchModel::makeLiveRecording(const CreatedRealtimeSession &session) const
{
    Q_UNUSED(session);
    return {};
}

void WorkbenchModel::stopOtherSessionAndStart() {}

void WorkbenchModel::stopOtherSessionAndStart(CaptureStart startCapture)
{
    Q_UNUSED(startCapture);
}

void WorkbenchModel::dismissSessionConflict() {}

QCoro::Task<void> WorkbenchModel::resolveSessionConflict(TaskHandle handle, QString activeSessionID,
                                                         CaptureStart startCapture)
{
    Q_UNUSED(handle);
    Q_UNUSED(activeSessionID);
    Q_UNUSED(startCapture);
    co_return;
}

QCoro::Task<void> WorkbenchModel::reloadTrashedContainers()
{
    co_return;
}
