#pragma once

#include "workbench/WorkbenchModel.h"

// Whether the recording can be played on this computer now: its audio is in a format this
// computer plays, and no live recording is running, stopping or wrapping up.
[[nodiscard]] inline bool canPlayRecordingNow(const WorkbenchModel &model, const Recording &recording)
{
    return model.recordings().canPlayAudioFormat(recording) && !model.live().isLiveRecordingBusy();
}
