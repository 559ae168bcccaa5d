/*
 * Defines the logging category under which sign-in messages can be filtered.
 */
#include "auth/AuthLog.h"

Q_LOGGING_CATEGORY(authLog, "com.voxtide.auth")
