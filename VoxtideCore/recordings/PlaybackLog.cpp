/*
 * Holds the single definition behind the header's declaration, so all includers share one
 * category.
 */
#include "recordings/PlaybackLog.h"

Q_LOGGING_CATEGORY(playbackLog, "com.voxtide.recordings")
