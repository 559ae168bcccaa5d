/*
 * Exports the entry that returns the module's one engine, which makes a new web view per call.
 */
#include "supportchat/WebEngineSupportChatBrowser.h"

namespace {

class WebEngineSupportChat final : public SupportChatWebEngine
{
public:
    WebEngineSupportChat() { prepareSupportChatWebEngine(); }

    std::unique_ptr<SupportChatBrowser> makeBrowser(SupportChatBrowserEvents events) override
    {
        return std::make_unique<WebEngineSupportChatBrowser>(std::move(events));
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) SupportChatWebEngine *voxtide_support_chat_web()
{
    // Built on the first call, so the preparation runs once, before any browser.
    static WebEngineSupportChat engine;
    return &engine;
}
