#pragma once

#include <QLoggingCategory>

// The log of the note store and the note sync. Never logs note content or tokens.
Q_DECLARE_LOGGING_CATEGORY(noteStoreLog)
