/*
 * Routes an incoming link to the newest waiter whose address it matches, or else to
 * unclaimedLink(). Waiters stay in the order they were added, hasWaiter() and deliver() apply the
 * same test, and a served waiter is gone before its receiver runs.
 */
#include "auth/CallbackURLInbox.h"

#include "auth/AuthLog.h"
#include "auth/CallbackAddress.h"

#include <QMetaMethod>

#include <algorithm>

CallbackURLInbox::CallbackURLInbox(QObject *parent)
    : QObject(parent)
{
}

CallbackURLInbox::~CallbackURLInbox() = default;

CallbackURLInbox::WaiterID CallbackURLInbox::addWaiter(QUrl address, Receiver receiver)
{
    // Identifiers count up and are not reused, so a late removeWaiter() cannot hit a newer waiter.
    const WaiterID id = m_nextID++;
    m_waiters.push_back(Waiter{id, std::move(address), std::move(receiver)});
    return id;
}

void CallbackURLInbox::removeWaiter(WaiterID id)
{
    std::erase_if(m_waiters, [id](const Waiter &waiter) { return waiter.id == id; });
}

bool CallbackURLInbox::hasWaiter(const QUrl &url) const
{
    return std::any_of(m_waiters.begin(), m_waiters.end(),
                       [&url](const Waiter &waiter) { return isCallbackTo(url, waiter.address); });
}

bool CallbackURLInbox::deliver(const QUrl &url)
{
    // Searched from the back, where addWaiter() puts the newest.
    const auto newest = std::find_if(m_waiters.rbegin(), m_waiters.rend(),
                                     [&url](const Waiter &waiter) { return isCallbackTo(url, waiter.address); });
    if (newest == m_waiters.rend()) {
        if (isSignalConnected(QMetaMethod::fromSignal(&CallbackURLInbox::unclaimedLink))) {
            Q_EMIT unclaimedLink(url);
        } else {
            // The query may hold an authorization code and a state; they must not reach a log.
            qCInfo(authLog).noquote()
                << "Dropped a link nobody handles:"
                << url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePort | QUrl::RemoveQuery
                                       | QUrl::RemoveFragment);
        }
        return false;
    }
    // Taken out first: the receiver may touch the inbox or destroy whoever registered it.
    Receiver receiver = std::move(newest->receiver);
    // base() of a reverse iterator points one element further on, hence the step first: with
    // waiters A, B, C and B found, base() alone would erase C.
    m_waiters.erase(std::next(newest).base());
    receiver(url);
    return true;
}
