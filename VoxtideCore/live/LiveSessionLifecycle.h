#pragma once

#include <QtGlobal>

struct ModelTestAccess;

// Where the live session stands. One session at a time starts, runs and stops; once its stop
// has handed the recording on, the next session may start while that stop finishes behind
// it: first it saves the recording and queues its upload (it settles; a quit waits for
// that), then it asks for the title and insights (it wraps up). Every start moves a counter
// on, so that a step begun before a start can tell that it came later.
//
// A value of the live session model, changed only by its starts and stops.
class LiveSessionLifecycle
{
public:
    enum class Stage : quint8 {
        // No session: a start may begin.
        idle,
        // A start asks for the server session, connects and starts the capture.
        starting,
        // Capture runs, also while paused or reconnecting.
        running,
        // A stop ends the capture and the socket and stores the recording.
        stopping,
    };

    [[nodiscard]] Stage stage() const { return m_stage; }
    [[nodiscard]] bool isStarting() const { return m_stage == Stage::starting; }
    [[nodiscard]] bool isStopping() const { return m_stage == Stage::stopping; }
    // Moves on with every start.
    [[nodiscard]] int starts() const { return m_starts; }
    // A stop has not yet stored its recording and queued the upload.
    [[nodiscard]] bool hasStopSettling() const { return m_stopsSettling > 0; }
    // A stop that has handed its recording on still asks for its title or insights.
    [[nodiscard]] bool hasStopWrappingUp() const { return m_stopsWrappingUp > 0; }

    // A start begins; refused (false, nothing changes) unless the session is idle.
    bool beginStart();
    // The start has ended, running or not. Changes nothing when the session no longer
    // starts.
    void endStart(bool running);
    // A stop begins; refused (false) while one is stopping.
    bool beginStop();
    // The stop has handed its recording on: the session is idle again.
    void handOver();
    // The stop's recording is stored and its upload queued.
    void settle();
    // The stop has finished its last step.
    void wrapUp();

private:
    friend struct ModelTestAccess;

    Stage m_stage = Stage::idle;
    int m_starts = 0;
    int m_stopsSettling = 0;
    int m_stopsWrappingUp = 0;
};
