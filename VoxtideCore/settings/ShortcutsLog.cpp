/*
 * Defines the logging category behind shortcutsLog(), whose name lets logging rules filter it.
 */
#include "settings/ShortcutsLog.h"

Q_LOGGING_CATEGORY(shortcutsLog, "com.voxtide.shortcuts")
