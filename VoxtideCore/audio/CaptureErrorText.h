#pragma once

#include <QString>

#include <exception>

// The user-facing text of any capture error: an AudioError, a stream error of the
// sound server, or anything else that was thrown.
[[nodiscard]] QString captureErrorDescription(std::exception_ptr error);

// The text shown when system, application or window audio cannot be captured.
[[nodiscard]] QString systemAudioErrorMessage(std::exception_ptr error);
