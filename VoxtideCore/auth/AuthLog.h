#pragma once

#include <QLoggingCategory>

// Sign-in and session messages. Never log a token, code, password, verifier or a
// callback URL's query.
Q_DECLARE_LOGGING_CATEGORY(authLog)
