#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

// Where "voxtide:" URLs arrive while the app runs: the browser's redirect at the end of a
// hosted sign-in reaches us as the argument of a second launch, which hands it to the
// running instance, which delivers it here. A browser sign-in registers itself as the waiter
// for its callback scheme for as long as it waits.
//
// One waiter takes one URL: delivery removes the waiter before calling it. When several
// wait for the same scheme, the most recently added one is served, because an older waiter
// belongs to a sign-in the user has already moved on from. A URL nobody waits for is dropped.
//
// Main thread only. The URLs carry one-time authorization codes: nothing here logs more of
// a URL than its scheme, host and path.
class CallbackURLInbox final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallbackURLInbox)

public:
    using Receiver = std::function<void(QUrl url)>;
    using WaiterID = quint64;

    explicit CallbackURLInbox(QObject *parent = nullptr);
    ~CallbackURLInbox() override;

    // Registers `receiver` for URLs whose scheme equals `scheme` without regard to case.
    [[nodiscard]] WaiterID addWaiter(const QString &scheme, Receiver receiver);
    // Forgets a waiter; unknown or already served identifiers are ignored.
    void removeWaiter(WaiterID id);
    [[nodiscard]] bool hasWaiter(const QString &scheme) const;

    // Hands `url` to the newest waiter for its scheme. True when one took it. The receiver
    // runs before this returns and may add or remove waiters, or destroy its owner.
    bool deliver(const QUrl &url);

private:
    struct Waiter
    {
        WaiterID id;
        QString scheme; // lower case
        Receiver receiver;
    };

    WaiterID m_nextID = 1;
    std::vector<Waiter> m_waiters; // oldest first
};
