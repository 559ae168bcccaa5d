#pragma once

#include <exception>

// Small tests of a failure that the workbench operations share. Never throw.

// The service says the recording was deleted for good: an HTTP 403 or 410 whose JSON
// body's "code" (or, without one, "error") is "recording_purged".
[[nodiscard]] bool isRecordingPurgedError(const std::exception_ptr &error);

// The service is deleting the recording for good right now: an API refusal whose JSON
// body's "code" (or, without one, "error") is "purge_in_progress". Worth trying later.
[[nodiscard]] bool isPurgeInProgressError(const std::exception_ptr &error);

// The service does not know what was asked for: an HTTP 404 of the back end.
[[nodiscard]] bool isNotFoundError(const std::exception_ptr &error);

// The work was called off rather than failing, so nothing is shown: a cancelled task
// (TaskCancelled, and the capture and realtime waits' own cancellations) or a request
// that was cancelled (not one that timed out or failed otherwise).
[[nodiscard]] bool isCancellationError(const std::exception_ptr &error);
