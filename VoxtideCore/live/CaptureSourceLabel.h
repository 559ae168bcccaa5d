#pragma once

#include "model/AudioInputKind.h"

#include <QString>

#include <optional>

// The label of the audio source menu: "Microphone", "System audio" or "Browser tab", then
// " · " and the microphone's name (for the microphone) or the target's name (for the
// others), trimmed; the title alone when that detail is blank.
[[nodiscard]] QString captureSourceLabel(AudioInputKind kind, const QString &microphoneName,
                                         const std::optional<QString> &targetName);
