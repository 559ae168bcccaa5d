/*
 * Splits a stop in two when the preference asks for confirmation: request() only puts the
 * question, and confirm() checks the live session again before stopping it.
 */
#include "shell/StopRecordingRoute.h"

#include "settings/AppPreferences.h"
#include "workbench/WorkbenchModel.h"

StopRecordingRoute::StopRecordingRoute(WorkbenchModel &model, const AppPreferences &preferences)
    : m_model(model)
    , m_preferences(preferences)
{
}

StopRecordingRoute::Step StopRecordingRoute::request(const std::function<void()> &ask)
{
    // Capturing, paused or reconnecting: a recording runs and no stop of it is finishing.
    if (!m_model.live().session().hasRecordingToStop())
        return Step::nothing;
    if (m_preferences.confirmsBeforeStopping()) {
        // The recording runs on while the question is up; nothing stops on this path.
        ask();
        return Step::asking;
    }
    (void)m_model.live().stopLiveSession();
    return Step::stopped;
}

void StopRecordingRoute::confirm(WorkbenchModel &model)
{
    if (model.live().session().hasRecordingToStop())
        (void)model.live().stopLiveSession();
}
