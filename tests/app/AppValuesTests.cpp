/*
 * Pins down how two small values are read from outside data. The edition falls back to the store
 * one for whatever is not the exact text "direct", while the support chat identity is refused with
 * a DecodingError when a required field is missing or null.
 */
#include "foundation/JsonCoding.h"
#include "model/AppDistribution.h"
#include "model/SupportChatIdentity.h"

#include <gtest/gtest.h>

namespace {

TEST(AppDistribution, OnlyTheExactTextDirectMeansDirect)
{
    struct Case
    {
        const char *name;
        std::optional<QVariant> value;
        AppDistribution expected;
    };
    // The type counts as well as the text: a byte array holding "direct" is turned down although
    // Qt could convert it to a string. An absent value and an invalid variant are separate cases
    // with the same result.
    const Case cases[] = {
        {"absent", std::nullopt, AppDistribution::appStore},
        {"direct", QVariant(QStringLiteral("direct")), AppDistribution::direct},
        {"Direct", QVariant(QStringLiteral("Direct")), AppDistribution::appStore},
        {"leading space", QVariant(QStringLiteral(" direct")), AppDistribution::appStore},
        {"trailing space", QVariant(QStringLiteral("direct ")), AppDistribution::appStore},
        {"appstore", QVariant(QStringLiteral("appstore")), AppDistribution::appStore},
        {"empty text", QVariant(QString()), AppDistribution::appStore},
        {"number", QVariant(1), AppDistribution::appStore},
        {"bool", QVariant(true), AppDistribution::appStore},
        {"bytes", QVariant(QByteArray("direct")), AppDistribution::appStore},
        {"invalid variant", QVariant(), AppDistribution::appStore},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Distribution::from(c.value), c.expected) << c.name;

    EXPECT_EQ(Distribution::infoKey(), QStringLiteral("VoxtideDistribution"));
    EXPECT_EQ(rawValue(AppDistribution::appStore), QStringLiteral("appstore"));
    EXPECT_EQ(fromRawValue<AppDistribution>(u"appstore"), AppDistribution::appStore);
    // Unlike Distribution::from, this conversion has no fallback: a spelling that differs in case
    // gives no value.
    EXPECT_EQ(fromRawValue<AppDistribution>(u"appStore"), std::nullopt);

    EXPECT_EQ(Distribution::appleSignInRoute(AppDistribution::direct), AppleSignInRoute::hosted);
    EXPECT_EQ(Distribution::appleSignInRoute(AppDistribution::appStore), AppleSignInRoute::native);
    // The Linux build is the directly distributed edition unless configured otherwise.
    EXPECT_EQ(Distribution::current(), AppDistribution::direct);
}

TEST(SupportChatIdentity, RequiresIdentifierAndHash)
{
    // The unknown key is ignored, and the name that is not there becomes an empty optional.
    const auto identity = SupportChatIdentity::fromJson(
        Json::parse(R"({"identifier":"u1","identifierHash":"h","email":"a@b.c","extra":1})"));
    EXPECT_EQ(identity, (SupportChatIdentity{QStringLiteral("u1"), QStringLiteral("h"), QStringLiteral("a@b.c"), std::nullopt}));
    EXPECT_EQ(SupportChatIdentity::fromJson(identity.toJson()), identity);
    // A missing name is left out of the JSON rather than written as null.
    EXPECT_FALSE(identity.toJson().contains(QStringLiteral("name")));
    // An absent hash and a null one are refused alike.
    EXPECT_THROW((void)SupportChatIdentity::fromJson(Json::parse(R"({"identifier":"u1"})")), DecodingError);
    EXPECT_THROW((void)SupportChatIdentity::fromJson(Json::parse(R"({"identifier":"u1","identifierHash":null})")),
                 DecodingError);
}

} // namespace
