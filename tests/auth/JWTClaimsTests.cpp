/*
 * Checks how the subject and the claims object are read out of a JWT's text. One table runs good
 * and malformed tokens through jwtSubject, and a second test looks at the object that jwtClaims
 * returns. Well-formed tokens are built by a helper, while those with odd padding, alphabets or
 * part counts are written out by hand.
 */
#include "auth/JWTClaims.h"

#include <gtest/gtest.h>

namespace {

// Joins three parts with dots, the first two as base64url without padding. The last part is a
// fixed text, not a signature computed over the others.
QString token(const QByteArray &payload, const QByteArray &header = R"({"alg":"none"})")
{
    const auto encode = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return encode(header) + u'.' + encode(payload) + QStringLiteral(".c2ln");
}

TEST(JWTClaims, SubjectIsTheTrimmedSubClaim)
{
    // A number is not turned into text, so 42 gives no subject, and a blank one counts as missing.
    // Exactly three parts are needed: "a.b" and "a.b.c.d" both fail.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {token(R"({"sub":"user-1"})"), QStringLiteral("user-1")},
        {token(R"({"sub":"  user-2\n"})"), QStringLiteral("user-2")},
        {token(R"({"sub":"\u00e9l\u00e8ve?>"})"), QStringLiteral("\u00e9l\u00e8ve?>")}, // two "=" restored
        {token(R"({"sub":"   "})"), std::nullopt},
        {token(R"({"sub":""})"), std::nullopt},
        {token(R"({"sub":42})"), std::nullopt},
        {token(R"({"iss":"x"})"), std::nullopt},
        {token(R"(["sub"])"), std::nullopt},
        {token("not json"), std::nullopt},
        {QStringLiteral("a.b"), std::nullopt},
        {QStringLiteral("a.b.c.d"), std::nullopt},
        {QStringLiteral("x..y"), std::nullopt},
        {QStringLiteral("x.e30*.y"), std::nullopt}, // not base64url
        {QStringLiteral("x.eyJzdWIiOiJ1In0.y"), QStringLiteral("u")}, // unpadded
        {QStringLiteral("x.eyJzdWIiOiJ1In0=.y"), QStringLiteral("u")}, // padded
        // {"sub":">>>?"} in both alphabets and a mix of them; issuers differ in which they use.
        {QStringLiteral("x.eyJzdWIiOiI-Pj4_In0.y"), QStringLiteral(">>>?")},
        {QStringLiteral("x.eyJzdWIiOiI+Pj4/In0.y"), QStringLiteral(">>>?")},
        {QStringLiteral("x.eyJzdWIiOiI+Pj4/In0=.y"), QStringLiteral(">>>?")},
        {QStringLiteral("x.eyJzdWIiOiI-Pj4/In0.y"), QStringLiteral(">>>?")},
        {QStringLiteral("x.eyJzdWIiOiI+Pj4/In0==.y"), std::nullopt}, // one "=" too many
        {QStringLiteral("x.eyJzdWIiOiI+P=j4/In0.y"), std::nullopt},  // "=" inside
        {QStringLiteral("x.eyJzdWIiOiI+Pj4/In0 .y"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[jwt, subject] : cases)
        EXPECT_EQ(jwtSubject(jwt), subject) << jwt.toStdString();
}

TEST(JWTClaims, ClaimsAreTheMiddlePartAsAnObject)
{
    const std::optional<QJsonObject> claims = jwtClaims(token(R"({"sub":"u","exp":1700000000})"));
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->value(QLatin1StringView("exp")).toInteger(), 1700000000);
    // The payload is valid JSON here, but an array has no claims.
    EXPECT_FALSE(jwtClaims(token("[1]")));
}

} // namespace
