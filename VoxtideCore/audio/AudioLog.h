#pragma once

#include <QLoggingCategory>

// The log of everything audio: capture, normalisation, the recording file, and what FFmpeg
// says while it encodes or decodes.
Q_DECLARE_LOGGING_CATEGORY(audioLog)
