/*
 * Defines the logging category object, which Qt's logging rules can filter by name.
 */
#include "model/ServerDataLog.h"

Q_LOGGING_CATEGORY(serverDataLog, "com.voxtide.serverdata")
