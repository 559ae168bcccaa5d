#include "audio/AudioLog.h"

Q_LOGGING_CATEGORY(lcAudio, "com.voxtide.apple.audio")
