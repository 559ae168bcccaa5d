#include "auth/CallbackURLInbox.h"

#include "auth/AuthLog.h"

#include <algorithm>

CallbackURLInbox::CallbackURLInbox(QObject *parent)
    : QObject(parent)
{
}

CallbackURLInbox::~CallbackURLInbox() = default;

CallbackURLInbox::WaiterID CallbackURLInbox::addWaiter(const QString &scheme, Receiver receiver)
{
    const WaiterID id = m_nextID++;
    m_waiters.push_back(Waiter{id, scheme.toLower(), std::move(receiver)});
    return id;
}

void CallbackURLInbox::removeWaiter(WaiterID id)
{
    std::erase_if(m_waiters, [id](const Waiter &waiter) { return waiter.id == id; });
}

bool CallbackURLInbox::hasWaiter(const QString &scheme) const
{
    const QString wanted = scheme.toLower();
    return std::any_of(m_waiters.begin(), m_waiters.end(),
                       [&wanted](const Waiter &waiter) { return waiter.scheme == wanted; });
}

bool CallbackURLInbox::deliver(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const auto newest = std::find_if(m_waiters.rbegin(), m_waiters.rend(),
                                     [&scheme](const Waiter &waiter) { return waiter.scheme == scheme; });
    if (scheme.isEmpty() || newest == m_waiters.rend()) {
        // The query holds the authorization code and the state; they must not reach a log.
        qCInfo(authLog).noquote()
            << "Dropped a callback URL nobody waits for:"
            << url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePort | QUrl::RemoveQuery | QUrl::RemoveFragment);
        return false;
    }
    // Taken out first: the receiver may touch the inbox or destroy whoever registered it.
    Receiver receiver = std::move(newest->receiver);
    m_waiters.erase(std::next(newest).base());
    receiver(url);
    return true;
}
