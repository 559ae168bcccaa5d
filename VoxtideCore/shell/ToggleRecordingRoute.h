#pragma once

#include <functional>

class WorkbenchModel;

// The start-or-stop command (a main window's record button, the tray's recording entry, the
// global shortcut), written once for every surface that offers it: while a recording runs
// it is the surface's stop, otherwise its start. The model decides when the command acts,
// not the title a menu showed: a recording may have started or ended meanwhile. The start
// and the stop are the surface's own, since each asks for a sign-in or a confirmation where
// it belongs (StartRecordingRoute, StopRecordingRoute).
//
// A throw-away value made for each action. Main thread only; the model outlives it.
class ToggleRecordingRoute final
{
public:
    explicit ToggleRecordingRoute(const WorkbenchModel &model);

    // Calls `stop` while a recording runs (a stop finishing included: the stop route
    // itself then does nothing), else `start`; one of them, before returning.
    void toggle(const std::function<void()> &start, const std::function<void()> &stop) const;

private:
    const WorkbenchModel &m_model;
};
