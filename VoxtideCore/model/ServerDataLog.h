#pragma once

#include <QLoggingCategory>

// What a record left out of what the back end sent, because it was beyond the bounds of
// its format: one line for each value dropped.
Q_DECLARE_LOGGING_CATEGORY(serverDataLog)
