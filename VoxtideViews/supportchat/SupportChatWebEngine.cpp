/*
 * Keeps one function-local LazyModule for the process, so repeated calls to load go through the
 * same module object.
 */
#include "supportchat/SupportChatBrowser.h"

#include "foundation/LazyModule.h"
#include "supportchat/SupportChatLog.h"

SupportChatWebEngine *SupportChatWebEngine::load(QString *reason)
{
    static LazyModule module(QString::fromLatin1(supportChatWebModuleFile), QByteArray(supportChatWebEntryName));
    return module.object<SupportChatWebEngine>(supportChatLog, "The support chat's web view", reason);
}
