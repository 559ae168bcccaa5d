#pragma once

#include <QLoggingCategory>

// The workbench model's own messages: its system observers and its background work.
Q_DECLARE_LOGGING_CATEGORY(workbenchLog)
