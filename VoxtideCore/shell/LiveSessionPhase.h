#pragma once

#include <QString>

class WorkbenchSessionState;

// The one reading of the live session that every live control of the main window
// agrees on (the inspector, the toolbar clock and status, the captions bar, the stop
// route), so that they never disagree about a pause, a reconnect or a stop being
// finished.
enum class LiveSessionPhase {
    idle,
    capturing,
    paused,
    reconnecting,
    finishing,
};

// The four published flags of the live session the phase is derived from.
struct LiveSessionFlags
{
    bool isRecording = false;
    bool isTranslationPaused = false;
    bool isFinishingRecording = false;
    bool isReconnecting = false;
};

// A stop being finished outranks everything (the other flags may still be set while it
// wraps up); a pause outranks a reconnect.
[[nodiscard]] LiveSessionPhase liveSessionPhase(LiveSessionFlags flags);
[[nodiscard]] LiveSessionPhase liveSessionPhase(const WorkbenchSessionState &session);

// What the elapsed-time clock says to assistive technology: "Paused at 01:01" while
// paused, "Elapsed time 01:01, Reconnecting…" while reconnecting, "Elapsed time 01:01"
// otherwise.
[[nodiscard]] QString elapsedTimeAccessibilityLabel(qint64 elapsedMs, LiveSessionPhase phase);
