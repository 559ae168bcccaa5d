/*
 * Keeps no pause state of its own: each call reads the recording flag afresh.
 */
#include "shell/PauseRecordingRoute.h"

#include "workbench/WorkbenchModel.h"

PauseRecordingRoute::PauseRecordingRoute(WorkbenchModel &model)
    : m_model(model)
{
}

void PauseRecordingRoute::toggle()
{
    if (m_model.live().session().isRecording.get())
        m_model.live().togglePause();
}
