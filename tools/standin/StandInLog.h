#pragma once

#include <QLoggingCategory>

// One line per request: method, path without its query, and the outcome. Headers, queries
// and bodies are never logged, as they carry tokens, tickets and codes.
Q_DECLARE_LOGGING_CATEGORY(standInLog)
