#pragma once

#include "model/SupportChatIdentity.h"

#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppSession;

// What the support window is doing: which load attempt of the chat page it shows, whether
// that attempt failed, and the identity the page of the attempt is handed. Each attempt
// (the first, and every "Retry") asks for the identity anew while its page loads; a failed
// attempt's answer is dropped. Main thread only.
class SupportChatFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportChatFlow)

public:
    // The signed-in user's identity for the chat, or none; never throws.
    using IdentityLoader = std::function<QCoro::Task<std::optional<SupportChatIdentity>>()>;

    SupportChatFlow(QUrl baseURL, IdentityLoader loadIdentity, QObject *parent = nullptr);
    ~SupportChatFlow() override;

    // Asks the session's back end while its sign-in is signed in at the moment of the call;
    // in every other state answers none at once, without a request. The session must outlive
    // what it returns.
    [[nodiscard]] static IdentityLoader identityLoaderFor(AppSession &session);

    [[nodiscard]] const QUrl &pageURL() const { return m_pageURL; }
    [[nodiscard]] const QUrl &webOrigin() const { return m_webOrigin; }
    [[nodiscard]] int attempt() const { return m_attempt; }
    [[nodiscard]] bool failed() const { return m_failed; }
    // The current attempt's answer, once it has come: the identity or none.
    [[nodiscard]] const std::optional<std::optional<SupportChatIdentity>> &identity() const { return m_identity; }

    // Starts the current attempt's identity request; once per attempt, further calls do nothing.
    void beginAttempt();
    // The page could not be loaded: the failure view replaces the chat until retry().
    void reportFailure();
    // A new attempt: not failed, the attempt raised, its identity asked for again.
    void retry();

Q_SIGNALS:
    // attempt() or failed() changed.
    void changed();
    // The current attempt's identity has come (identity() holds it).
    void identityArrived();

private:
    QCoro::Task<void> loadIdentity(int attempt);

    const QUrl m_pageURL;
    const QUrl m_webOrigin;
    IdentityLoader m_loadIdentity;
    int m_attempt = 0;
    bool m_failed = false;
    bool m_begun = false;
    std::optional<std::optional<SupportChatIdentity>> m_identity;
};
