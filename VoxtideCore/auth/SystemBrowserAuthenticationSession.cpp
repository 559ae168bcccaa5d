#include "auth/SystemBrowserAuthenticationSession.h"

SystemBrowserAuthenticationSession::SystemBrowserAuthenticationSession(QUrl url, QString callbackScheme,
                                                                       QUrl redirectURI, Completion completion,
                                                                       URLOpener opener, CallbackURLInbox &inbox)
    : m_url(std::move(url))
    , m_callbackScheme(std::move(callbackScheme))
    , m_redirectURI(std::move(redirectURI))
    , m_completion(std::move(completion))
    , m_opener(std::move(opener))
    , m_inbox(&inbox)
{
}

SystemBrowserAuthenticationSession::~SystemBrowserAuthenticationSession()
{
    stopWaiting();
}

bool SystemBrowserAuthenticationSession::start()
{
    if (m_phase != Phase::idle || !m_url.isValid() || m_callbackScheme.isEmpty() || !m_opener || !m_inbox)
        return false;
    // A redirect outside the callback scheme would never reach the app: the sign-in could
    // only hang.
    if (!m_redirectURI.isValid() || m_redirectURI.scheme().compare(m_callbackScheme, Qt::CaseInsensitive) != 0)
        return false;
    m_showedPage = m_opener(m_url);
    // Registered only once the session will report true, so that one that reports false
    // can never complete.
    m_phase = Phase::waiting;
    m_waiter = m_inbox->addWaiter(m_redirectURI, [this](QUrl callbackURL) { receive(std::move(callbackURL)); });
    return true;
}

void SystemBrowserAuthenticationSession::cancel()
{
    stopWaiting();
    m_phase = Phase::finished;
    m_completion = nullptr;
}

void SystemBrowserAuthenticationSession::stopWaiting()
{
    if (m_phase == Phase::waiting && m_inbox)
        m_inbox->removeWaiter(m_waiter);
}

void SystemBrowserAuthenticationSession::receive(QUrl callbackURL)
{
    // The inbox has already forgotten this waiter.
    if (m_phase != Phase::waiting)
        return;
    m_phase = Phase::finished;
    // The completion may destroy this session (the manager drops it once it has its answer),
    // so nothing of `this` is touched after the call.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(std::move(callbackURL), nullptr);
}

WebAuthenticationSessionFactory makeSystemBrowserSessionFactory(SystemBrowserAuthenticationSession::URLOpener opener,
                                                                CallbackURLInbox &inbox)
{
    return [opener = std::move(opener), &inbox](QUrl url, QString callbackScheme, QUrl redirectURI,
                                                 WebAuthenticationSession::Completion completion)
               -> std::unique_ptr<WebAuthenticationSession> {
        return std::make_unique<SystemBrowserAuthenticationSession>(std::move(url), std::move(callbackScheme),
                                                                    std::move(redirectURI), std::move(completion),
                                                                    opener, inbox);
    };
}
