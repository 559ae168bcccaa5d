/*
 * The single definition of the log category that audio code shares.
 */
#include "audio/AudioLog.h"

Q_LOGGING_CATEGORY(audioLog, "com.voxtide.audio")
