#pragma once

#include <QLoggingCategory>

// Playing recordings: decoding, the audio output.
Q_DECLARE_LOGGING_CATEGORY(playbackLog)
