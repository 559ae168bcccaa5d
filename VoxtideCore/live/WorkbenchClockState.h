#pragma once

#include "workspace/TaskHandle.h"
#include "workspace/WorkbenchStateArea.h"

#include <QtGlobal>

// The clock of the running recording, in an area of its own: it ticks once a second
// while a recording captures, and only the views that show the time follow it, so that
// a tick repaints the clocks and nothing else. The live-session operations start,
// stop and reset it.
//
// Main thread only; owned by the LiveSessionModel.
class WorkbenchClockState final : public WorkbenchStateArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchClockState)

public:
    explicit WorkbenchClockState(QObject *parent = nullptr)
        : WorkbenchStateArea(parent)
    {
    }

    // --- published ------------------------------------------------------------
    // The captured time of the running recording, moved on in whole seconds; while a stop
    // runs, the time captured when it began. 0 without a recording.
    Published<qint64> elapsedMs{*this, 0};

    // --- plain ----------------------------------------------------------------
    // The loop that publishes elapsedMs; see LiveSessionModel::startClock().
    TaskHandle clockTask;
};
