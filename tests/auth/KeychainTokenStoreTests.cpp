/*
 * Checks how a sign-in session is kept as four text items in a secret store, and what remains when
 * an operation fails or overlaps another. The text tests call the conversion functions directly.
 * The fixture tests set up items, failures or a held write on an in-memory secret store, run save,
 * load or remove, and then compare both the items left and the log of calls. The last tests cover
 * how an AccountIdentity is built from raw fields and from token claims.
 */
#include "auth/InMemorySecretStore.h"
#include "auth/KeychainTokenStore.h"
#include "model/AccountIdentity.h"
#include "support/RunCoro.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>

namespace {

using Operation = InMemorySecretStore::Operation;
using Items = std::map<QString, QString>;

// The keys come from the class under test, while the expected logs further down spell the names
// out as literals.
const QString accessItem = KeychainTokenStore::accessTokenAccount;
const QString refreshItem = KeychainTokenStore::refreshTokenAccount;
const QString expiresItem = KeychainTokenStore::expiresAtAccount;
const QString identityItem = KeychainTokenStore::identityAccount;

QDateTime utcMsecs(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
}

// Every field is set and differs from its counterpart in oldItems(), so a mix of two sessions
// shows up in a comparison. The expiry ends in 250 ms to prove that the fraction survives storage.
StoredAuthSession fullSession()
{
    return StoredAuthSession{
        QStringLiteral("new-access"),
        QStringLiteral("new-refresh"),
        utcMsecs(1'800'000'000'250),
        AccountIdentity{QStringLiteral("Ada"), QStringLiteral("ada@example.com")},
    };
}

// The items of an earlier session, all four present.
Items oldItems()
{
    return {
        {accessItem, QStringLiteral("old-access")},
        {refreshItem, QStringLiteral("old-refresh")},
        {expiresItem, QStringLiteral("1700000000.0")},
        {identityItem, QStringLiteral(R"({"name":"Old"})")},
    };
}

TEST(KeychainTokenStoreTexts, ExpiryIsTheShortestDecimalWithAPoint)
{
    struct Case
    {
        qint64 msecs;
        const char *text;
    };
    // Each row is checked in both directions. Milliseconds keep their leading zeros and lose
    // trailing ones: 10 ms is ".01" and 500 ms is ".5". Before 1970 the sign covers the whole
    // number, so -86400250 ms is "-86400.25", not a floored second plus a positive fraction.
    const Case cases[] = {
        {1'800'000'000'000, "1800000000.0"},
        {1'800'000'000'500, "1800000000.5"},
        {1'800'000'000'123, "1800000000.123"},
        {1'800'000'000'010, "1800000000.01"},
        {0, "0.0"},
        {-86'400'250, "-86400.25"},
        {1, "0.001"},
    };
    for (const Case &c : cases) {
        const QDateTime date = utcMsecs(c.msecs);
        EXPECT_EQ(KeychainTokenStore::expiryText(date), QLatin1StringView(c.text)) << c.msecs;
        EXPECT_EQ(KeychainTokenStore::expiryDate(QString::fromLatin1(c.text)), date) << c.text;
    }
    // The text tells the instant, whatever zone the date was made in.
    EXPECT_EQ(KeychainTokenStore::expiryText(utcMsecs(1'800'000'000'000).toTimeZone(QTimeZone(3600))),
              QStringLiteral("1800000000.0"));
}

TEST(KeychainTokenStoreTexts, ExpiryReadsOnlyATextThatIsWhollyANumber)
{
    struct Case
    {
        const char16_t *text;
        std::optional<qint64> msecs;
    };
    // Exponents and a leading plus are accepted, but surrounding white space is not. The two huge
    // values fail for different reasons: 1e400 does not fit a double, whereas 1e300 does but is
    // far beyond a 64-bit count of milliseconds.
    const Case cases[] = {
        {u"1800000000", 1'800'000'000'000},
        {u"1.8e9", 1'800'000'000'000},
        {u"+12.5", 12'500},
        {u"1800000000.0001", 1'800'000'000'000}, // finer than a millisecond rounds
        {u"", std::nullopt},
        {u"soon", std::nullopt},
        {u" 1800000000.0", std::nullopt},
        {u"1800000000.0 ", std::nullopt},
        {u"1800000000.0\n", std::nullopt},
        {u"1800000000,5", std::nullopt},
        {u"0x10", std::nullopt},
        {u"+-5", std::nullopt},
        {u"nan", std::nullopt},
        {u"inf", std::nullopt},
        {u"1e400", std::nullopt},
        {u"1e300", std::nullopt},
        {u"\u0661\u0662", std::nullopt}, // digits of another script
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const std::optional<QDateTime> expected = c.msecs ? std::optional(utcMsecs(*c.msecs)) : std::nullopt;
        EXPECT_EQ(KeychainTokenStore::expiryDate(text), expected) << text.toStdString();
    }
}

TEST(KeychainTokenStoreTexts, IdentityIsCompactJsonOfThePresentMembers)
{
    // An absent member is left out rather than written as null, so an identity without any members
    // becomes an empty object.
    EXPECT_EQ(KeychainTokenStore::identityText(AccountIdentity{QStringLiteral("Ada"), std::nullopt}),
              QStringLiteral(R"({"name":"Ada"})"));
    EXPECT_EQ(KeychainTokenStore::identityText(AccountIdentity{}), QStringLiteral("{}"));

    struct Case
    {
        const char *text;
        std::optional<AccountIdentity> identity;
    };
    // A member of the wrong type spoils the whole identity here, unlike in
    // AccountIdentity::fromClaims, which passes over it and uses what else it finds.
    const Case cases[] = {
        {R"({"email":"ada@example.com","name":"Ada"})", AccountIdentity{QStringLiteral("Ada"), QStringLiteral("ada@example.com")}},
        {R"({"name":" Ada "})", AccountIdentity{QStringLiteral(" Ada "), std::nullopt}}, // not trimmed
        {"{}", AccountIdentity{}},
        {R"({"name":1})", std::nullopt},
        {R"(["Ada"])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeychainTokenStore::identityFromText(QString::fromUtf8(c.text)), c.identity) << c.text;
}

// The test keeps its own pointer to the secret store so that it can arrange and inspect what the
// token store works on. The order of the members matters: store is built from secrets, so secrets
// must be declared first.
class KeychainTokenStoreTest : public ::testing::Test
{
protected:
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    KeychainTokenStore store{secrets};

    // These helpers run one operation to its result before returning. Tests that need operations
    // to overlap call the store directly and keep the tasks.
    bool save(StoredAuthSession session) { return runCoro(store.save(std::move(session))); }
    std::optional<StoredAuthSession> load() { return runCoro(store.load()); }
    bool remove() { return runCoro(store.remove()); }
};

TEST_F(KeychainTokenStoreTest, SavesFourItemsAccessTokenFirstAndLoadsThemBack)
{
    ASSERT_TRUE(save(fullSession()));
    EXPECT_EQ(secrets->items, (Items{
                                  {accessItem, QStringLiteral("new-access")},
                                  {refreshItem, QStringLiteral("new-refresh")},
                                  {expiresItem, QStringLiteral("1800000000.25")},
                                  {identityItem, QStringLiteral(R"({"email":"ada@example.com","name":"Ada"})")},
                              }));
    // The order is part of the contract: with the access token written first, a failure of that
    // write can leave the earlier session as it was.
    EXPECT_EQ(secrets->log(), (QStringList{
                                  QStringLiteral("write access-token"),
                                  QStringLiteral("write refresh-token"),
                                  QStringLiteral("write access-token-expires-at"),
                                  QStringLiteral("write account-identity"),
                              }));
    EXPECT_EQ(load(), fullSession());
}

// Fields the new session lacks must have their items removed. Otherwise the next load would pair
// the new access token with the old refresh token, expiry and identity.
TEST_F(KeychainTokenStoreTest, OnlyAnAccessTokenRemovesTheOtherItems)
{
    secrets->items = oldItems();
    const StoredAuthSession bare{QStringLiteral("new-access"), std::nullopt, std::nullopt, std::nullopt};
    ASSERT_TRUE(save(bare));
    EXPECT_EQ(secrets->items, (Items{{accessItem, QStringLiteral("new-access")}}));
    EXPECT_EQ(load(), bare);
}

// The check comes before the first call to the secret store, hence the empty log and the untouched
// earlier session.
TEST_F(KeychainTokenStoreTest, EmptyAccessTokenIsRefusedWithoutTouchingAnything)
{
    secrets->items = oldItems();
    StoredAuthSession session = fullSession();
    session.accessToken.clear();
    EXPECT_FALSE(save(session));
    EXPECT_EQ(secrets->items, oldItems());
    EXPECT_TRUE(secrets->log().isEmpty());
}

TEST_F(KeychainTokenStoreTest, WithoutAnAccessTokenNothingLoads)
{
    // Two rounds: first the access token item is missing, then it is present but holds an empty
    // string. Both count as no session, even though the other three items are intact.
    for (const std::optional<QString> &accessText : {std::optional<QString>(), std::optional(QString())}) {
        secrets->items = oldItems();
        secrets->items.erase(accessItem);
        if (accessText)
            secrets->items[accessItem] = *accessText;
        // Both rounds share one fixture, so the read logged by the first would otherwise show up
        // in the second.
        secrets->clearLog();
        EXPECT_EQ(load(), std::nullopt);
        // The other items are not even read.
        EXPECT_EQ(secrets->log(), QStringList{QStringLiteral("read access-token")});
    }
}

TEST_F(KeychainTokenStoreTest, DamagedExpiryOrIdentityCostsOnlyThatField)
{
    struct Case
    {
        QString account;
        const char *text;
    };
    const Case cases[] = {
        {expiresItem, "soon"},
        {expiresItem, " 1800000000.0"},
        {identityItem, "not json"},
        {identityItem, R"({"email":["ada@example.com"]})"},
    };
    // Each round starts from four good items and damages one. With "soon" as the expiry, the
    // tokens and the identity still load and only expiresAt is empty.
    for (const Case &c : cases) {
        secrets->items = oldItems();
        secrets->items[c.account] = QString::fromUtf8(c.text);
        const std::optional<StoredAuthSession> loaded = load();
        // Stops the test here, because the lines below dereference the result.
        ASSERT_TRUE(loaded) << c.text;
        EXPECT_EQ(loaded->accessToken, QStringLiteral("old-access"));
        EXPECT_EQ(loaded->refreshToken, QStringLiteral("old-refresh"));
        EXPECT_EQ(loaded->expiresAt.has_value(), c.account != expiresItem) << c.text;
        EXPECT_EQ(loaded->identity.has_value(), c.account != identityItem) << c.text;
    }

    // An empty object is an identity that knows nothing, not a damaged one.
    secrets->items = oldItems();
    secrets->items[identityItem] = QStringLiteral("{}");
    // An empty optional does not equal an AccountIdentity without members, so this tells the two
    // apart.
    EXPECT_EQ(load()->identity, AccountIdentity{});
}

TEST_F(KeychainTokenStoreTest, RemoveAttemptsEveryItemInOrder)
{
    // Removing an item that does not exist counts as success, so a removal can be repeated.
    EXPECT_TRUE(remove()); // nothing stored
    EXPECT_EQ(secrets->log(), (QStringList{
                                  QStringLiteral("remove access-token"),
                                  QStringLiteral("remove refresh-token"),
                                  QStringLiteral("remove access-token-expires-at"),
                                  QStringLiteral("remove account-identity"),
                              }));

    secrets->items = oldItems();
    // The failure is on the second of four items. The two after it must still go, and the result
    // must still be false.
    secrets->failingRemoves = {refreshItem};
    EXPECT_FALSE(remove());
    EXPECT_EQ(secrets->items, (Items{{refreshItem, QStringLiteral("old-refresh")}}));
}

// A session loads whole or not at all: a save that fails after the new access token is
// stored leaves no item, rather than the new access token beside old items.
TEST_F(KeychainTokenStoreTest, SaveFailingPartWayLeavesNoItems)
{
    // The access token is left out of this list because a failure of its write has the opposite
    // outcome, tested next.
    for (const QString &failing : {refreshItem, expiresItem, identityItem}) {
        secrets->items = oldItems();
        // Assigning replaces the earlier set, so exactly one item fails in each round. When
        // identityItem fails, the three new items already written have to be removed again, along
        // with the old identity.
        secrets->failingWrites = {failing};
        EXPECT_FALSE(save(fullSession())) << failing.toStdString();
        EXPECT_TRUE(secrets->items.empty()) << failing.toStdString();
        EXPECT_EQ(load(), std::nullopt);
    }
}

// The access token is replaced in one step: when its write fails, the earlier session
// stays whole instead of losing its access token.
TEST_F(KeychainTokenStoreTest, FailedAccessTokenWriteKeepsTheEarlierSession)
{
    secrets->items = oldItems();
    secrets->failingWrites = {accessItem};
    EXPECT_FALSE(save(fullSession()));
    EXPECT_EQ(secrets->items, oldItems());
    // A single entry shows that the save stops at once: no other item is written, and no clean-up
    // runs that would remove the earlier session.
    EXPECT_EQ(secrets->log(), QStringList{QStringLiteral("write access-token")});
}

TEST_F(KeychainTokenStoreTest, EmptyRefreshTokenRemovesTheEarlierOne)
{
    secrets->items = oldItems();
    StoredAuthSession session = fullSession();
    // This is a present but empty token, not an absent one. The save treats both alike and removes
    // the stored item.
    session.refreshToken = QString();
    ASSERT_TRUE(save(session));
    EXPECT_FALSE(secrets->items.contains(refreshItem));
    // Loading reports the missing item as no value, so the expected session has to change from
    // empty to absent before the comparison.
    session.refreshToken.reset();
    EXPECT_EQ(load(), session);
}

// Without the queue, a load or removal asked for while a save waits on the secret store
// would read the new access token beside the old refresh token, or remove items that the
// save then writes back.
TEST_F(KeychainTokenStoreTest, OperationsRunOneAfterAnotherInCallOrder)
{
    secrets->items = oldItems();
    // The save will stop at its second write, when the new access token is already stored beside
    // the old refresh token. That is the moment at which another operation could do harm.
    secrets->holdNext(Operation::write, refreshItem);
    // A QCoro task starts running when it is called, so the save has reached the held write before
    // the next line.
    QCoro::Task<bool> saving = store.save(fullSession());
    ASSERT_TRUE(secrets->isHolding());
    QCoro::Task<std::optional<StoredAuthSession>> loading = store.load();
    QCoro::Task<bool> removing = store.remove();
    // Only the save's two writes are logged, so neither the load nor the removal has reached the
    // secret store yet.
    EXPECT_EQ(secrets->log(), (QStringList{QStringLiteral("write access-token"), QStringLiteral("write refresh-token")}));

    secrets->release();
    EXPECT_TRUE(runCoro(std::move(saving)));
    // The load sees the complete new session: it ran after the last write of the save and before
    // the first removal.
    EXPECT_EQ(runCoro(std::move(loading)), fullSession());
    EXPECT_TRUE(runCoro(std::move(removing)));
    EXPECT_TRUE(secrets->items.empty());
    EXPECT_EQ(secrets->log(), (QStringList{
                                  QStringLiteral("write access-token"),
                                  QStringLiteral("write refresh-token"),
                                  QStringLiteral("write access-token-expires-at"),
                                  QStringLiteral("write account-identity"),
                                  QStringLiteral("read access-token"),
                                  QStringLiteral("read refresh-token"),
                                  QStringLiteral("read access-token-expires-at"),
                                  QStringLiteral("read account-identity"),
                                  QStringLiteral("remove access-token"),
                                  QStringLiteral("remove refresh-token"),
                                  QStringLiteral("remove access-token-expires-at"),
                                  QStringLiteral("remove account-identity"),
                              }));
}

// The store object is destroyed while its save is waiting, so an operation must not depend on that
// object after it resumes. The result is then read through the fixture's own store, which shares
// the same secrets.
TEST_F(KeychainTokenStoreTest, AnOperationOutlivesTheStoreObject)
{
    auto shortLived = std::make_unique<KeychainTokenStore>(secrets);
    secrets->holdNext(Operation::write, refreshItem);
    QCoro::Task<bool> saving = shortLived->save(fullSession());
    shortLived.reset();
    secrets->release();
    EXPECT_TRUE(runCoro(std::move(saving)));
    EXPECT_EQ(load(), fullSession());
}

// Blank text becomes an absent field, and the letter case of the address is kept.
TEST(AccountIdentity, MakeTrimsAndDropsBlankFields)
{
    EXPECT_EQ(AccountIdentity::make(QStringLiteral(" \tAda\n"), QStringLiteral(" \n ")),
              (AccountIdentity{QStringLiteral("Ada"), std::nullopt}));
    EXPECT_EQ(AccountIdentity::make(std::nullopt, QStringLiteral(" Ada@Example.com ")),
              (AccountIdentity{std::nullopt, QStringLiteral("Ada@Example.com")}));
}

TEST(AccountIdentity, FromClaims)
{
    struct Case
    {
        const char *claims;
        std::optional<AccountIdentity> identity;
    };
    // Builds the expected identity; a null pointer stands for an absent field.
    const auto named = [](const char *name, const char *email = nullptr) {
        return AccountIdentity{name ? std::optional(QString::fromUtf8(name)) : std::nullopt,
                               email ? std::optional(QString::fromUtf8(email)) : std::nullopt};
    };
    const Case cases[] = {
        {R"({"name":" \n Ada Lovelace \t"})", named("Ada Lovelace")},
        {R"({"name":"Ada","given_name":"Augusta","family_name":"King"})", named("Ada")},
        {R"({"given_name":" Ada ","family_name":"Lovelace"})", named("Ada Lovelace")},
        {R"({"given_name":"  ","family_name":"Lovelace"})", named("Lovelace")},
        {R"({"given_name":"Ada"})", named("Ada")},
        {R"({"name":"  ","family_name":"Lovelace"})", named("Lovelace")},
        {R"({"name":42,"given_name":"Ada","family_name":"Lovelace"})", named("Ada Lovelace")},
        {R"({"email":" Ada@Example.COM "})", named(nullptr, "Ada@Example.COM")},
        {R"({"email":"x1@privaterelay.INVALID"})", std::nullopt},
        {R"({"name":"Ada","email":"x1@relay.Invalid"})", named("Ada")},
        {R"({"email":"ada@invalid.example"})", named(nullptr, "ada@invalid.example")},
        {R"({"name":null,"given_name":7,"email":["ada@example.com"]})", std::nullopt},
        {R"({"sub":"abc"})", std::nullopt},
    };
    for (const Case &c : cases) {
        const QJsonObject claims = QJsonDocument::fromJson(c.claims).object();
        EXPECT_EQ(AccountIdentity::fromClaims(claims), c.identity) << c.claims;
    }
}

} // namespace
