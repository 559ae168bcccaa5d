#include "standin/StandInLog.h"

// Quiet unless asked for, so test output stays readable; the executable turns it on.
Q_LOGGING_CATEGORY(standInLog, "voxtide.standin", QtWarningMsg)
