#pragma once

#include <functional>

class AppPreferences;
class WorkbenchModel;

// The stop command, written once for every surface that offers it (a main window, the
// floating captions, the tray and the global shortcut): it acts only while a recording
// captures, is paused or reconnects, and no stop of it is finishing yet; then it stops at
// once, or, when the user's preference says so, has the question "Stop the recording?"
// asked first. Where the question is asked is the surface's: a window asks over itself,
// the tray finds the window that should. The question's "Stop Recording" comes back here.
//
// A throw-away value made for each action. Main thread only; the model and the preferences
// outlive it.
class StopRecordingRoute final
{
public:
    StopRecordingRoute(WorkbenchModel &model, const AppPreferences &preferences);

    enum class Step {
        nothing, // nothing records, or a stop is finishing
        stopped, // the stop has started
        asking,  // `ask` was called
    };
    // The route: `ask` puts the question up where it belongs; it is called before returning,
    // and only when the route asks.
    Step request(const std::function<void()> &ask);

    // The question's destructive answer: stops unless nothing records any more or a stop is
    // already finishing (the recording may have ended another way while it was up).
    static void confirm(WorkbenchModel &model);

private:
    WorkbenchModel &m_model;
    const AppPreferences &m_preferences;
};
