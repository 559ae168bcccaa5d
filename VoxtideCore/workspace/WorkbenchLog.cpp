/*
 * Defines the logging category under the name that logging rules match.
 */
#include "workspace/WorkbenchLog.h"

Q_LOGGING_CATEGORY(workbenchLog, "com.voxtide.workbench")
