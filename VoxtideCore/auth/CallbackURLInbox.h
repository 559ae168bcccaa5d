#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

// Where "voxtide:" links arrive while the app runs: the desktop hands every link the user
// or the browser opens to a second launch, which passes it to the running instance, which
// delivers it here. The browser's redirect at the end of a hosted sign-in is one of them; a
// link to a recording is another, and may arrive while a sign-in waits.
//
// A browser sign-in registers itself as the waiter for its redirect address for as long as it
// waits, and takes only a link that comes back to that address (isCallbackTo). One waiter
// takes one link: delivery removes the waiter before calling it. When several wait for the
// same address, the most recently added one is served, because an older waiter belongs to a
// sign-in the user has already moved on from. Every link no waiter takes goes on through
// unclaimedLink(), so that a link opened during a sign-in neither ends the sign-in nor is lost;
// when nothing listens there, it is dropped.
//
// Main thread only. A sign-in redirect carries a one-time authorization code: nothing here
// logs more of a link than its scheme, host and path.
class CallbackURLInbox final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallbackURLInbox)

public:
    using Receiver = std::function<void(QUrl url)>;
    using WaiterID = quint64;

    explicit CallbackURLInbox(QObject *parent = nullptr);
    ~CallbackURLInbox() override;

    // Registers `receiver` for links that come back to `address`; its query does not matter.
    [[nodiscard]] WaiterID addWaiter(QUrl address, Receiver receiver);
    // Forgets a waiter; unknown or already served identifiers are ignored.
    void removeWaiter(WaiterID id);
    // Whether a waiter would take `url`.
    [[nodiscard]] bool hasWaiter(const QUrl &url) const;

    // Hands `url` to the newest waiter for its address, and returns true, or else passes it
    // on through unclaimedLink() and returns false. The receiver runs before this returns and
    // may add or remove waiters, or destroy its owner.
    bool deliver(const QUrl &url);

Q_SIGNALS:
    // A link no sign-in waits for, to be handled as a link of its own kind.
    void unclaimedLink(QUrl url);

private:
    struct Waiter
    {
        WaiterID id;
        QUrl address;
        Receiver receiver;
    };

    WaiterID m_nextID = 1;
    std::vector<Waiter> m_waiters; // oldest first
};
