#pragma once

#include "model/Defaults.h"

#include <array>
#include <chrono>

// How long the main window's work waits, in one place: what a start or a reconnect gives the
// service to get ready, how retries and polls are spaced, and how long a notice stays. The
// app runs on the defaults; tests shorten or lengthen them to reach a case without waiting.
struct WorkbenchTimings
{
    // A start or a reconnect waits this long for the service to say it is ready.
    std::chrono::milliseconds liveSessionReadyTimeout{20000};
    // A session conflict answered for this computer retries the start this often, this long.
    std::chrono::seconds sessionConflictRetryWindow = Defaults::WorkbenchModel::sessionConflictRetryWindow;
    std::chrono::seconds sessionConflictRetryInterval = Defaults::WorkbenchModel::sessionConflictRetryInterval;
    // A connection lost this long ends the session.
    std::chrono::seconds reconnectGiveUpInterval = Defaults::WorkbenchModel::reconnectGiveUpInterval;
    // Reconnect attempt n waits element min(n - 1, 5).
    std::array<std::chrono::seconds, 6> reconnectBackoff = Defaults::WorkbenchModel::reconnectBackoff;
    // The microphone-fallback notice stays this long.
    std::chrono::milliseconds microphoneNoticeDuration{8000};
    // The live transcript is saved this long after it changed; a negative wait counts as none.
    std::chrono::milliseconds liveTranscriptSaveInterval = Defaults::WorkbenchModel::liveTranscriptSaveInterval;
    // A recording's automatic title is asked for this often while it is pending.
    std::chrono::nanoseconds recordingTitlePollInterval = Defaults::WorkbenchModel::recordingTitlePollNanoseconds;
    // The listing cycle reloads the library at most this often.
    std::chrono::seconds periodicLibraryReloadInterval = Defaults::WorkbenchModel::periodicLibraryReloadInterval;
};
