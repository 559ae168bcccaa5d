#pragma once

#include <QLoggingCategory>

// The audio log: every capture problem that the user does not see goes here.
Q_DECLARE_LOGGING_CATEGORY(lcAudio)
