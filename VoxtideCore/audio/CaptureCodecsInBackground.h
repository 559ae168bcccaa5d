#pragma once

#include "audio/CaptureCodecs.h"

#include <QCoroTask>

// CaptureCodecs::load() for a thread that must not wait for the first open (a hundred
// milliseconds and more of mapping FFmpeg): the module is opened on a pool thread, and the
// awaiting coroutine resumes on its own thread. Once the module is open, it returns at once.
// Kept apart from CaptureCodecs.h, which the module itself builds against, without QCoro.
[[nodiscard]] QCoro::Task<CaptureCodecs *> openCaptureCodecsInBackground();
