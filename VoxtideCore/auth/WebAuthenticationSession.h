#pragma once

#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The browser round trip of the hosted sign-in: shows the sign-in page at a URL in a
// browser that shares the user's cookies, waits for the redirect to the callback scheme and
// reports either that redirect's URL or an error. A user who gives up is reported as
// SignInError::webSessionCancelled().
//
// Main thread only. The completion runs at most once, on the main thread, and never after
// cancel() or after the session was destroyed.
class WebAuthenticationSession
{
public:
    using Completion = std::function<void(std::optional<QUrl> callbackURL, std::exception_ptr error)>;

    virtual ~WebAuthenticationSession() = default;

    // Shows the page and waits for the redirect. False when it cannot wait for one; the
    // completion is then never called.
    [[nodiscard]] virtual bool start() = 0;
    // Once started: whether the page is on screen. False when no browser could be opened
    // for it: the session still waits, for the page opened by hand at its address.
    [[nodiscard]] virtual bool showedPage() const { return true; }
    // Abandons the round trip without calling the completion.
    virtual void cancel() = 0;
};

// Makes a session for the sign-in page `url` that waits for a redirect to `callbackScheme`.
// `redirectURI` is the address the page sends the browser back to; a session that cannot
// tell the redirect from other links of the scheme by itself waits for that address only.
using WebAuthenticationSessionFactory = std::function<std::unique_ptr<WebAuthenticationSession>(
    QUrl url, QString callbackScheme, QUrl redirectURI, WebAuthenticationSession::Completion completion)>;
