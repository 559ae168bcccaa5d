/*
 * Defines the logging category that the support chat's code writes to.
 */
#include "supportchat/SupportChatLog.h"

Q_LOGGING_CATEGORY(supportChatLog, "com.voxtide.support")
