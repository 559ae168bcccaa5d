/*
 * Reduces four session flags to one phase by testing them in order of rank, the first match
 * winning. The overload for the session state takes a snapshot of the flags and hands it to the
 * plain one, which keeps the ranking in a single place. The clock's spoken label is then chosen
 * from the phase.
 */
#include "shell/LiveSessionPhase.h"

#include "live/WorkbenchSessionState.h"
#include "model/LiveOutline.h"

LiveSessionPhase liveSessionPhase(LiveSessionFlags flags)
{
    // Tested before isRecording, so a session with isRecording already false still reads as
    // finishing.
    if (flags.isFinishingRecording)
        return LiveSessionPhase::finishing;
    // Pause and reconnect count only while recording: isTranslationPaused left true with
    // isRecording false gives idle.
    if (!flags.isRecording)
        return LiveSessionPhase::idle;
    if (flags.isTranslationPaused)
        return LiveSessionPhase::paused;
    if (flags.isReconnecting)
        return LiveSessionPhase::reconnecting;
    return LiveSessionPhase::capturing;
}

LiveSessionPhase liveSessionPhase(const WorkbenchSessionState &session)
{
    return liveSessionPhase(LiveSessionFlags{
        .isRecording = session.isRecording.get(),
        .isTranslationPaused = session.isTranslationPaused.get(),
        .isFinishingRecording = session.isFinishingRecording.get(),
        .isReconnecting = session.isReconnecting.get(),
    });
}

QString elapsedTimeAccessibilityLabel(qint64 elapsedMs, LiveSessionPhase phase)
{
    const QString clock = LiveOutlineParagraph::timeText(elapsedMs);
    switch (phase) {
    case LiveSessionPhase::paused:
        return QStringLiteral("Paused at ") + clock;
    case LiveSessionPhase::reconnecting:
        // The clock's reconnecting mark says nothing to a screen reader: its name does.
        return QStringLiteral("Elapsed time ") + clock + QStringLiteral(", Reconnecting…");
    // Named instead of covered by a default, so a compiler that checks switches can point out a
    // phase added later.
    case LiveSessionPhase::idle:
    case LiveSessionPhase::capturing:
    case LiveSessionPhase::finishing:
        break;
    }
    return QStringLiteral("Elapsed time ") + clock;
}
