#include "auth/AccountIdentity.h"
#include "auth/AccountRestriction.h"
#include "auth/SessionConflict.h"
#include "model/JsonCoding.h"

#include <gtest/gtest.h>

namespace {

using Kind = AccountRestriction::Kind;

TEST(AccountRestriction, RecognisesOnlyTheThreeRefusals)
{
    struct Case
    {
        int status;
        const char *body;
        std::optional<AccountRestriction> expected;
    };
    const Case cases[] = {
        {401, R"({"error":"session_revoked"})", AccountRestriction{Kind::signedOut, QStringLiteral("You have been signed out. Please sign in again.")}},
        {423, R"({"error":"account_suspended","message":"\n Under review \t"})", AccountRestriction{Kind::suspended, QStringLiteral("Under review")}},
        {423, R"({"error":"account_banned","message":""})", AccountRestriction{Kind::banned, QStringLiteral("This account has been banned.")}},
        {423, R"({"error":"account_banned","message":null})", AccountRestriction{Kind::banned, QStringLiteral("This account has been banned.")}},
        {423, R"({"error":"session_revoked"})", std::nullopt},
        {401, R"({"error":"account_suspended"})", std::nullopt},
        {423, R"({"message":"no error member"})", std::nullopt},
        {423, R"({"error":"account_banned","message":42})", std::nullopt}, // a mistyped member spoils the body
        {423, R"(["account_banned"])", std::nullopt},
        {423, "not json", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AccountRestriction::fromResponse(c.status, QString::fromUtf8(c.body)), c.expected) << c.body;
}

TEST(SessionConflict, OnlyStatus429WithSessionActive)
{
    EXPECT_EQ(SessionConflict::fromResponse(429, QStringLiteral(R"({"error":"session_active","activeSessionId":" s1\n"})")),
              SessionConflict{QStringLiteral("s1")});
    EXPECT_EQ(SessionConflict::fromResponse(429, QStringLiteral(R"({"error":"session_active","activeSessionId":""})")),
              SessionConflict{});
    EXPECT_EQ(SessionConflict::fromResponse(409, QStringLiteral(R"({"error":"session_active"})")), std::nullopt);
    EXPECT_EQ(SessionConflict::fromResponse(429, QStringLiteral(R"({"error":"rate_limited"})")), std::nullopt);
    EXPECT_EQ(SessionConflict::fromResponse(429, QStringLiteral("Too many requests")), std::nullopt);
}

TEST(AccountIdentity, CodesNameAndEmail)
{
    const AccountIdentity identity{QStringLiteral("Ada"), std::nullopt};
    EXPECT_EQ(identity.toJson(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("Ada")}}));
    EXPECT_EQ(AccountIdentity::fromJson(identity.toJson()), identity);
    EXPECT_NE(identity, (AccountIdentity{QStringLiteral("Ada"), QStringLiteral("")}));
    EXPECT_THROW((void)AccountIdentity::fromJson(QJsonObject{{QStringLiteral("email"), 1}}), DecodingError);
}

} // namespace
