#pragma once

#include "app/SupportChatNavigation.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

// What the support chat's web view tells its window. Each is called on the main thread.
struct SupportChatBrowserEvents
{
    // Whether a navigation may load in the view; a refused one stays where it was.
    std::function<bool(const SupportChatNavigationRequest &request)> mayNavigate;
    // The page asked for a new window (a link with a new-window target, window.open): the
    // view never opens one.
    std::function<void(const QUrl &url)> newWindowRequested;
    // A main-frame page finished loading.
    std::function<void()> pageLoaded;
    // A main-frame page could not be loaded: no connection, a time-out, an HTTP status of
    // 400 or more. A navigation that was refused or stopped is not a failure.
    std::function<void()> loadFailed;
};

// One embedded web view with storage of its own (cookies, local storage, cache) that lives
// only as long as it does. Main thread only.
class SupportChatBrowser
{
public:
    virtual ~SupportChatBrowser() = default;

    // The view to lay out; it belongs to the browser, which deletes it.
    [[nodiscard]] virtual QWidget &widget() = 0;
    // The main frame's address now.
    [[nodiscard]] virtual QUrl url() const = 0;
    // Loads `url` as it is: no header of ours goes with it, so no credentials.
    virtual void load(const QUrl &url) = 0;
    // Runs `script` in the main frame's page; its result and errors are dropped.
    virtual void runScript(const QString &script) = 0;
};

// Makes the support chat's web views. The real one lives in a module of its own (Qt
// WebEngine and the browser engine behind it are large), opened only when the support window
// first needs a web view.
class SupportChatWebEngine
{
public:
    [[nodiscard]] virtual std::unique_ptr<SupportChatBrowser> makeBrowser(SupportChatBrowserEvents events) = 0;

    // The module's engine, opened on the first call; null when the module cannot be opened,
    // with the reason logged (once) and in `reason`.
    [[nodiscard]] static SupportChatWebEngine *load(QString *reason = nullptr);

protected:
    ~SupportChatWebEngine() = default; // the module's own object, alive as long as the process
};

extern "C" {
using SupportChatWebEngineEntry = SupportChatWebEngine *(*)();
}
inline constexpr char supportChatWebModuleFile[] = "libvoxtide_support_chat_web.so";
// The module's entry: the only symbol the module exports.
inline constexpr char supportChatWebEntryName[] = "voxtide_support_chat_web";
