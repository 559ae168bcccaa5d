#pragma once

#include <QLoggingCategory>

// The global shortcuts' messages: what is bound, what the desktop refused. Key codes are
// never written to it.
Q_DECLARE_LOGGING_CATEGORY(shortcutsLog)
