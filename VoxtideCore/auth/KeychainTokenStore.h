#pragma once

#include "auth/SecretStore.h"
#include "model/StoredAuthSession.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace detail {
struct TokenStoreState;
}

// Keeps the signed-in session across launches as four items of one service in a secret
// store: the access token, the refresh token, the access token's expiry and the account
// identity. It holds nothing in memory and knows nothing of sign-in; the sign-in manager
// decides when to save, load and remove.
//
// A session loads whole or not at all: without an access-token item there is none, and a
// save that fails part-way removes every item rather than leave old and new side by side.
// A damaged expiry or identity item costs only that field.
//
// Operations run strictly one after another in call order, each to its end, even when
// the secret store answers later: a removal asked for during a save runs after it.
//
// Main thread only. The secret store's calls are asynchronous, so nothing here blocks the
// main thread and no worker thread is needed. Copies share the one queue and secret store;
// an operation keeps both alive, so the store may be destroyed while one runs.
class KeychainTokenStore final
{
public:
    static constexpr QLatin1StringView service{"com.voxtide.auth.v2"};

    static constexpr QLatin1StringView accessTokenAccount{"access-token"};
    static constexpr QLatin1StringView refreshTokenAccount{"refresh-token"};
    static constexpr QLatin1StringView expiresAtAccount{"access-token-expires-at"};
    static constexpr QLatin1StringView identityAccount{"account-identity"};

    explicit KeychainTokenStore(std::shared_ptr<SecretStore> secrets);

    // Writes the session; false when the access token is empty (nothing is touched then),
    // when its write fails (the items stay as they were), or when a later item fails (no
    // item is left). An empty refresh token counts as none.
    [[nodiscard]] QCoro::Task<bool> save(StoredAuthSession session) const;

    // The stored session; nullopt when there is no readable, non-empty access token.
    [[nodiscard]] QCoro::Task<std::optional<StoredAuthSession>> load() const;

    // Removes all four items, each attempted; true only when every removal succeeded.
    [[nodiscard]] QCoro::Task<bool> remove() const;

    // Whether the secret store can keep a session on this computer at all; answered at
    // once, outside the queue of operations.
    [[nodiscard]] QCoro::Task<bool> isAvailable() const;

    // The expiry item's text: seconds since 1970-01-01T00:00:00Z as the shortest decimal
    // that reads back to the same double, always with a point and a digit after it
    // ("1800000000.0", "1800000000.25").
    [[nodiscard]] static QString expiryText(const QDateTime &date);
    // The date of an expiry text; nullopt unless the whole text is one finite number
    // (no blanks around it) within the range of dates.
    [[nodiscard]] static std::optional<QDateTime> expiryDate(QStringView text);

    // The identity item's text: compact JSON with the members present.
    [[nodiscard]] static QString identityText(const AccountIdentity &identity);
    [[nodiscard]] static std::optional<AccountIdentity> identityFromText(const QString &text);

private:
    std::shared_ptr<detail::TokenStoreState> m_state;
};
