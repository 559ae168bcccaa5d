#pragma once

class WorkbenchModel;

// The pause and resume command, written once for every surface that offers it: it turns
// the translation's pause over while a recording runs, and does nothing otherwise (the
// model, not the title a menu showed, decides).
//
// Main thread only; the model outlives it.
class PauseRecordingRoute final
{
public:
    explicit PauseRecordingRoute(WorkbenchModel &model);

    void toggle();

private:
    WorkbenchModel &m_model;
};
