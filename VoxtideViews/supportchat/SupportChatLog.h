#pragma once

#include <QLoggingCategory>

// "com.voxtide.support": the support window and its web view's module.
Q_DECLARE_LOGGING_CATEGORY(supportChatLog)
