#include "app/AppDistribution.h"
#include "app/SupportChatIdentity.h"
#include "model/JsonCoding.h"

#include <gtest/gtest.h>

namespace {

TEST(AppDistribution, OnlyTheExactTextDirectMeansDirect)
{
    EXPECT_EQ(Distribution::fromSetting(QStringLiteral("direct")), AppDistribution::direct);
    for (const auto &setting : {std::optional<QString>(), std::optional<QString>(QStringLiteral("Direct")),
                                std::optional<QString>(QStringLiteral("appstore")), std::optional<QString>(QString())})
        EXPECT_EQ(Distribution::fromSetting(setting), AppDistribution::appStore);
    EXPECT_EQ(rawValue(AppDistribution::appStore), QStringLiteral("appstore"));
    // The Linux build is the directly distributed edition unless configured otherwise.
    EXPECT_EQ(Distribution::current(), AppDistribution::direct);
}

TEST(SupportChatIdentity, RequiresIdentifierAndHash)
{
    const auto identity = SupportChatIdentity::fromJson(
        Json::parse(R"({"identifier":"u1","identifierHash":"h","email":"a@b.c","extra":1})"));
    EXPECT_EQ(identity, (SupportChatIdentity{QStringLiteral("u1"), QStringLiteral("h"), QStringLiteral("a@b.c"), std::nullopt}));
    EXPECT_EQ(SupportChatIdentity::fromJson(identity.toJson()), identity);
    EXPECT_FALSE(identity.toJson().contains(QStringLiteral("name")));
    EXPECT_THROW((void)SupportChatIdentity::fromJson(Json::parse(R"({"identifier":"u1"})")), DecodingError);
    EXPECT_THROW((void)SupportChatIdentity::fromJson(Json::parse(R"({"identifier":"u1","identifierHash":null})")),
                 DecodingError);
}

} // namespace
