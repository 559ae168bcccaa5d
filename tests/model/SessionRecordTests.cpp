/*
 * Checks equality of StoredAuthSession by changing copies of one fixed session, mostly by emptying
 * an optional field, and comparing them with a fresh one.
 */
#include "model/StoredAuthSession.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

StoredAuthSession session()
{
    return StoredAuthSession{
        QStringLiteral("access"),
        QStringLiteral("refresh"),
        QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC),
        AccountIdentity{QStringLiteral("Ada"), QStringLiteral("ada@example.com")},
    };
}

TEST(StoredAuthSession, EqualityComparesEveryField)
{
    EXPECT_EQ(session(), session());

    StoredAuthSession withoutExpiry = session();
    withoutExpiry.expiresAt.reset();
    EXPECT_NE(session(), withoutExpiry);

    StoredAuthSession otherRefresh = session();
    otherRefresh.refreshToken.reset();
    EXPECT_NE(session(), otherRefresh);

    StoredAuthSession otherEmail = session();
    otherEmail.identity->email.reset();
    EXPECT_NE(session(), otherEmail);

    // Both sides empty is a case of its own: two sessions without an identity are equal, while one
    // without and one with an identity are not.
    StoredAuthSession a = session();
    StoredAuthSession b = session();
    a.identity.reset();
    b.identity.reset();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, session());
}

TEST(StoredAuthSession, ExpiryComparesAsAnInstant)
{
    StoredAuthSession elsewhere = session();
    // The offset is 2 * 3600 = 7200 seconds, so 11:30 there is 09:30 UTC, the expiry of session().
    // Date, time and zone may differ as long as the moment is the same.
    elsewhere.expiresAt = QDateTime(QDate(2025, 3, 1), QTime(11, 30), QTimeZone(2 * 3600));
    EXPECT_EQ(session(), elsewhere);

    elsewhere.expiresAt = elsewhere.expiresAt->addSecs(1);
    EXPECT_NE(session(), elsewhere);
}

} // namespace
