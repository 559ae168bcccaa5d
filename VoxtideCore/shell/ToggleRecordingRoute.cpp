/*
 * Reads the recording flag once and runs one callback, which must be set: an empty std::function
 * throws.
 */
#include "shell/ToggleRecordingRoute.h"

#include "workbench/WorkbenchModel.h"

ToggleRecordingRoute::ToggleRecordingRoute(const WorkbenchModel &model)
    : m_model(model)
{
}

void ToggleRecordingRoute::toggle(const std::function<void()> &start, const std::function<void()> &stop) const
{
    if (m_model.live().session().isRecording.get())
        stop();
    else
        start();
}
