// The token store on a real Secret Service. These tests write to whatever Secret Service
// the session bus offers, so they only run inside run-with-secret-service.sh, which gives
// them a private bus and a throw-away keyring (ctest runs them that way). The store on a bus
// without one is tested by NoSecretServiceTests.cpp, a program of its own.
#include "auth/KeychainTokenStore.h"
#include "auth/QtKeychainSecretStore.h"
#include "auth/SecretServiceTestSupport.h"
#include "support/RunCoro.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimeZone>
#include <QUuid>

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <gtest/gtest.h>

namespace {

// Drives the token store against a live Secret Service on the session bus: save, load and remove
// first, then what lies on disk, then a locked keyring. The calls go through newly built store
// objects, so a value that comes back has passed through the service and not through an object's
// memory. The fixture removes the stored items before each test, which lets a test assume an empty
// start. Where load could hide a leftover, the tests look up the single items as well.
const QString allAccounts[] = {
    KeychainTokenStore::accessTokenAccount,
    KeychainTokenStore::refreshTokenAccount,
    KeychainTokenStore::expiresAtAccount,
    KeychainTokenStore::identityAccount,
};

// Reads one item without going through KeychainTokenStore, so a test sees what is stored under
// that account even when load returns no session.
std::optional<QString> readItem(const QString &account)
{
    return runCoro(QtKeychainSecretStore(KeychainTokenStore::service).read(account));
}

class SecretServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT returns from SetUp at once, so without the variable the removal below
        // does not run and the session's keyring keeps its items. GoogleTest then skips the test
        // body too.
        ASSERT_TRUE(qEnvironmentVariableIsSet("VOXTIDE_PRIVATE_SECRET_SERVICE"))
            << "run through tests/auth/run-with-secret-service.sh; these tests change the session's keyring";
        ASSERT_TRUE(runCoro(freshStore().remove()));
    }
};

using SecretServiceStore = SecretServiceTest;

TEST_F(SecretServiceStore, SessionSurvivesARestartAndASecondSaveReplacesIt)
{
    const StoredAuthSession first = someSession();
    ASSERT_TRUE(runCoro(freshStore().save(first)));
    EXPECT_EQ(runCoro(freshStore().load()), first);

    // This session has no refresh token and no identity, so saving it must also delete those two
    // items of the first session. Writing only the values present would leave the old refresh
    // token beside the new access token.
    const StoredAuthSession second{uniqueToken("access"), std::nullopt,
                                   QDateTime::fromMSecsSinceEpoch(1'900'000'000'000, QTimeZone::utc()), std::nullopt};
    ASSERT_TRUE(runCoro(freshStore().save(second)));
    EXPECT_EQ(runCoro(freshStore().load()), second);
    // The expiry is stored as text in seconds with a decimal part: 1,900,000,000,000 ms becomes
    // "1900000000.0".
    EXPECT_EQ(readItem(KeychainTokenStore::expiresAtAccount), QStringLiteral("1900000000.0"));
    EXPECT_EQ(readItem(KeychainTokenStore::refreshTokenAccount), std::nullopt);
    EXPECT_EQ(readItem(KeychainTokenStore::identityAccount), std::nullopt);
}

TEST_F(SecretServiceStore, IsAvailableWhereTheBusHasASecretService)
{
    EXPECT_TRUE(runCoro(QtKeychainSecretStore(KeychainTokenStore::service).isAvailable()));
    EXPECT_TRUE(runCoro(freshStore().isAvailable()));
}

TEST_F(SecretServiceStore, RemoveLeavesNoItem)
{
    ASSERT_TRUE(runCoro(freshStore().save(someSession())));
    EXPECT_TRUE(runCoro(freshStore().remove()));
    // Each account is looked up by itself, because a forgotten item need not show in what load
    // returns.
    for (const QString &account : allAccounts)
        EXPECT_EQ(readItem(account), std::nullopt) << account.toStdString();
    EXPECT_EQ(runCoro(freshStore().load()), std::nullopt);
    EXPECT_TRUE(runCoro(freshStore().remove())); // nothing left to remove
}

TEST_F(SecretServiceStore, NoTokenReachesAPlainFile)
{
    const StoredAuthSession session = someSession();
    ASSERT_TRUE(runCoro(freshStore().save(session)));

    const QDir home(QDir::homePath());
    ASSERT_FALSE(home.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty()) << "the keyring wrote nothing";
    int keyrings = 0;
    // Hidden takes in dot files and also lets the walk enter dot directories; without it a keyring
    // kept below one would be passed over.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QLatin1StringView(".keyring")))
            ++keyrings;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray contents = file.readAll();
        // The search is for the UTF-8 bytes of both tokens. someSession sets a refresh token, so
        // the optional can be dereferenced here.
        for (const QString &token : {session.accessToken, *session.refreshToken})
            EXPECT_FALSE(contents.contains(token.toUtf8())) << "a token in the clear in " << path.toStdString();
    }
    EXPECT_GT(keyrings, 0) << "the keyring's own store was not among the files searched";
}

// Stands in for the desktop's prompter on the private bus and refuses every prompt,
// counting what the Secret Service asked of it.
class RefusingPrompter final : public QDBusVirtualObject
{
public:
    int calls = 0;

    QString introspect(const QString &) const override { return {}; }
    // Counts each message that reaches the object, whatever its interface or member, so a call
    // that merely prepares a prompt is noticed too. Returning true tells QtDBus that the message
    // is handled, so it sends no error reply of its own after this one.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        ++calls;
        connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("no prompts in tests")));
        return true;
    }
};

QDBusInterface secretService()
{
    return QDBusInterface(secretsService, QStringLiteral("/org/freedesktop/secrets"),
                          QStringLiteral("org.freedesktop.Secret.Service"));
}

// Follows the alias "default" to the path of the collection, then reads its Locked property. A
// failed property read gives false, so an expectation of true also proves that the service
// answered.
bool defaultCollectionLocked()
{
    const QDBusReply<QDBusObjectPath> collection = secretService().call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    QDBusInterface properties(secretsService, collection.value().path(), QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QDBusVariant> locked = properties.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.Secret.Collection"),
                                                           QStringLiteral("Locked"));
    return locked.isValid() && locked.value().variant().toBool();
}

using SecretServiceLocked = SecretServiceTest;

TEST_F(SecretServiceLocked, LockedKeyringReadsAsAbsentWithoutAPrompt)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    RefusingPrompter prompter;
    // SubPath routes calls to paths below the root to the prompter as well. The object is
    // registered before the name, so whoever finds the name finds the object behind it.
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &prompter, QDBusConnection::SubPath));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter")));

    // Saved while the keyring can still be written, so that a nullopt further down comes from the
    // lock and not from an empty keyring.
    ASSERT_TRUE(runCoro(freshStore().save(someSession())));
    const QDBusReply<QDBusObjectPath> collection = secretService().call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    ASSERT_TRUE(collection.isValid());
    const QDBusMessage lock = secretService().call(QStringLiteral("Lock"),
                                                   QVariant::fromValue(QList<QDBusObjectPath>{collection.value()}));
    ASSERT_EQ(lock.type(), QDBusMessage::ReplyMessage) << lock.errorMessage().toStdString();
    // Lock may answer with a prompt still to be completed, so a reply without an error is not
    // enough and the property is read back.
    ASSERT_TRUE(defaultCollectionLocked());

    EXPECT_EQ(runCoro(freshStore().load()), std::nullopt);
    for (const QString &account : allAccounts)
        EXPECT_EQ(readItem(account), std::nullopt) << account.toStdString();
    // This must be checked before the direct read below, which raises the count.
    EXPECT_EQ(prompter.calls, 0);
    EXPECT_TRUE(defaultCollectionLocked());

    // The same read through QtKeychain alone does ask: the prompter above would have seen
    // any prompt of ours.
    QKeychain::ReadPasswordJob job(KeychainTokenStore::service);
    // The job lives on the stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    // With the fallback off, the answer cannot come from a plain settings file instead of the
    // Secret Service.
    job.setInsecureFallback(false);
    job.setKey(KeychainTokenStore::accessTokenAccount);
    // The wait on the signal is set up before start, so a job that finishes early is not missed.
    // The cast selects the base class that declares the signal.
    auto finished = qCoro(static_cast<QKeychain::Job *>(&job), &QKeychain::Job::finished);
    job.start();
    runCoro(std::move(finished));
    EXPECT_GT(prompter.calls, 0);

    // The prompter is a local object, so its name and its registration are taken off the bus
    // before it goes out of scope.
    bus.unregisterService(QStringLiteral("org.gnome.keyring.SystemPrompter"));
    bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
}

} // namespace
