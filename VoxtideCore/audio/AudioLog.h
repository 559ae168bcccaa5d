#pragma once

#include <QLoggingCategory>

// The log of everything audio: capture, normalisation and the recording file.
Q_DECLARE_LOGGING_CATEGORY(audioLog)
