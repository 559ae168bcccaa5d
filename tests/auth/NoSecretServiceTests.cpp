// The token store on a session bus that offers no Secret Service and can start none (ctest
// runs it under dbus-run-session with bus-without-services.conf). A program of its own: the
// tests on a real Secret Service need another bus, and one process has one session bus.
#include "auth/KeychainTokenStore.h"
#include "auth/QtKeychainSecretStore.h"
#include "auth/SecretServiceTestSupport.h"
#include "support/RunCoro.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace {

// Without a Secret Service on the bus, and none the bus could start, the store says so
// when asked, and every operation answers from that alone: nothing is read, nothing is
// kept, and a removal finds nothing to remove. A name that appears on the bus later is
// seen at the next question.
TEST(NoSecretService, TheStoreFindsOutFromTheBusAndAnswersWithoutIt)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("VOXTIDE_BUS_WITHOUT_SECRET_SERVICE"))
        << "run by ctest on a private bus without services (bus-without-services.conf)";
    QtKeychainSecretStore secrets{QString(KeychainTokenStore::service)};
    EXPECT_FALSE(runCoro(secrets.isAvailable()));
    EXPECT_EQ(runCoro(secrets.read(KeychainTokenStore::accessTokenAccount)), std::nullopt);
    EXPECT_FALSE(runCoro(secrets.write(KeychainTokenStore::accessTokenAccount, QStringLiteral("secret"))));
    EXPECT_TRUE(runCoro(secrets.remove(KeychainTokenStore::accessTokenAccount)));

    const KeychainTokenStore tokens = freshStore();
    EXPECT_FALSE(runCoro(tokens.isAvailable()));
    EXPECT_FALSE(runCoro(tokens.save(someSession())));
    EXPECT_EQ(runCoro(tokens.load()), std::nullopt);

    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService(secretsService));
    EXPECT_TRUE(runCoro(secrets.isAvailable()));
    ASSERT_TRUE(bus.unregisterService(secretsService));
    EXPECT_FALSE(runCoro(secrets.isAvailable()));
}

} // namespace
