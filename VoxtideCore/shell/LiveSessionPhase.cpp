#include "shell/LiveSessionPhase.h"

#include "model/LiveOutline.h"
#include "workbench/WorkbenchSessionState.h"

LiveSessionPhase liveSessionPhase(LiveSessionFlags flags)
{
    if (flags.isFinishingRecording)
        return LiveSessionPhase::finishing;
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
    return phase == LiveSessionPhase::paused ? QStringLiteral("Paused at ") + clock
                                             : QStringLiteral("Elapsed time ") + clock;
}
