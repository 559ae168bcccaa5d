#pragma once

// What the tests of the token store on a real message bus share: fresh store objects and
// sessions whose tokens no file could hold by chance.

#include "auth/KeychainTokenStore.h"
#include "auth/QtKeychainSecretStore.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <memory>

inline const QString secretsService = QStringLiteral("org.freedesktop.secrets");

// Each launch of the app makes its store objects afresh; so do these tests, to show that
// nothing is carried in memory from one to the next.
inline KeychainTokenStore freshStore()
{
    return KeychainTokenStore(std::make_shared<QtKeychainSecretStore>(KeychainTokenStore::service));
}

// Tokens no file could hold by chance, so that finding one in a file means it leaked.
inline QString uniqueToken(const char *kind)
{
    return QLatin1StringView(kind) + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

inline StoredAuthSession someSession()
{
    return StoredAuthSession{
        uniqueToken("access"),
        uniqueToken("refresh"),
        QDateTime::fromMSecsSinceEpoch(1'800'000'000'250, QTimeZone::utc()),
        AccountIdentity{QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com")},
    };
}
