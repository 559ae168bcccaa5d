#pragma once

#include "auth/CallbackURLInbox.h"
#include "auth/WebAuthenticationSession.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

// The browser round trip of the hosted sign-in on Linux: the sign-in page opens in the
// user's own browser (so its cookies are shared and a user already signed in with the
// provider passes straight through), and the identity service's redirect to the callback
// scheme comes back through the desktop's scheme handler, a second launch of the app and the
// single-instance handover into the CallbackURLInbox, where this session waits for it.
//
// Every "voxtide:" link the app is handed reaches the inbox, the browser's redirect and a
// link to a recording alike, so the session waits for the redirect address itself (scheme and
// host without regard to case, the exact path) rather than for the whole scheme. The first
// such URL completes the session with that URL; the session then stops waiting. Other links
// pass it by. The completion is never called with an error: a browser gives no word when
// its tab is closed, so the session cannot notice that the user gave up. The user abandons
// the sign-in through the sign-in manager's cancelSignIn(), which calls cancel() here.
//
// Main thread only. The inbox should outlive the session; if it does not, the session simply
// never completes. The sign-in URL and the callback URL carry the PKCE challenge, the state
// and the authorization code: neither is logged.
class SystemBrowserAuthenticationSession final : public WebAuthenticationSession
{
public:
    // Opens a URL in the user's browser; false when it could not. The app passes
    // QDesktopServices::openUrl.
    using URLOpener = std::function<bool(QUrl url)>;

    SystemBrowserAuthenticationSession(QUrl url, QString callbackScheme, QUrl redirectURI, Completion completion,
                                       URLOpener opener, CallbackURLInbox &inbox);
    ~SystemBrowserAuthenticationSession() override;

    SystemBrowserAuthenticationSession(const SystemBrowserAuthenticationSession &) = delete;
    SystemBrowserAuthenticationSession &operator=(const SystemBrowserAuthenticationSession &) = delete;

    // Opens the page and starts waiting. False, without waiting, when the URL or the scheme is
    // unusable, the redirect address is not of the callback scheme, the inbox is gone, or the
    // session was started before. When the opener fails it waits all the same, for the page
    // opened by hand (showedPage() is then false): a browser elsewhere on this computer
    // still comes back through the desktop's link.
    [[nodiscard]] bool start() override;
    [[nodiscard]] bool showedPage() const override { return m_showedPage; }
    void cancel() override;

private:
    void stopWaiting();
    void receive(QUrl callbackURL);

    enum class Phase { idle, waiting, finished };

    QUrl m_url;
    QString m_callbackScheme;
    QUrl m_redirectURI;
    Completion m_completion;
    URLOpener m_opener;
    QPointer<CallbackURLInbox> m_inbox;
    Phase m_phase = Phase::idle;
    bool m_showedPage = false;
    CallbackURLInbox::WaiterID m_waiter = 0;
};

// A factory for the sign-in manager that makes system-browser sessions bound to `opener` and
// `inbox`. The inbox must outlive the factory and every session it makes.
[[nodiscard]] WebAuthenticationSessionFactory makeSystemBrowserSessionFactory(
    SystemBrowserAuthenticationSession::URLOpener opener, CallbackURLInbox &inbox);
