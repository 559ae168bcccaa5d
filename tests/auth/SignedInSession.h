#pragma once

#include "auth/KeychainTokenStore.h"
#include "auth/QtKeychainSecretStore.h"
#include "auth/TestJwt.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QDateTime>

#include <exception>
#include <memory>

namespace AuthTest {

// Keeps in the keyring of this process's session bus a session Ada signed in to earlier as
// `subject`, good for another hour, whose token `backend` accepts: an app started against
// that keyring and that stand-in starts signed in. False when the keyring refused it.
inline bool storeSignedInSession(StandInBackend &backend, const QString &subject, const QString &refreshToken)
{
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QString token = backend.acceptToken(
        subject, jwt(QJsonObject{{QStringLiteral("sub"), subject}, {QStringLiteral("exp"), expiry.toSecsSinceEpoch()}}));
    const KeychainTokenStore store(std::make_shared<QtKeychainSecretStore>(QString(KeychainTokenStore::service)));
    try {
        return runCoro(store.save(StoredAuthSession{token, refreshToken, expiry,
                                                    AccountIdentity::make(QStringLiteral("Ada"),
                                                                          QStringLiteral("ada@example.test"))}));
    } catch (const std::exception &) {
        return false;
    }
}

// Leaves no stored session in that keyring: an app started against it starts as a new user
// would. False when the keyring refused.
inline bool forgetStoredSession()
{
    const KeychainTokenStore store(std::make_shared<QtKeychainSecretStore>(QString(KeychainTokenStore::service)));
    try {
        return runCoro(store.remove());
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace AuthTest
