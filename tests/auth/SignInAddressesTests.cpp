/*
 * Checks how resolve() combines three optional environment values with the built-in addresses,
 * depending on its last argument, which tells a development build from a release one. With false
 * the environment changes nothing, however bad its values are. With true a set value replaces its
 * built-in counterpart and an unset one leaves it alone. A bad value yields no addresses, only a
 * problem text that starts with the variable's name.
 */
#include "auth/SignInAddresses.h"

#include <gtest/gtest.h>

namespace {

using SignInAddresses::Addresses;
using SignInAddresses::Environment;

const Addresses builtIn{QUrl(QStringLiteral("https://auth.voxtide.invalid")), QStringLiteral("builtinclient"),
                        std::nullopt};

// Everything set, and set well: what scripts/run gives a development build.
const Environment standIn{QStringLiteral("http://127.0.0.1:41234"), QStringLiteral("5tandin0c1ient"),
                          QStringLiteral("http://127.0.0.1:41234/api")};

TEST(SignInAddresses, AReleaseBuildKeepsItsBuiltInAddressesWhateverTheEnvironmentSays)
{
    // The second environment is bad in all three fields. A release build must not even report
    // that, so the problem has to stay empty too.
    for (const Environment &environment : {standIn, Environment{QString(), QStringLiteral("not a client"), QStringLiteral("/api")}}) {
        const auto resolution = SignInAddresses::resolve(environment, builtIn, false);
        EXPECT_EQ(resolution.addresses, builtIn);
        EXPECT_TRUE(resolution.problem.isEmpty());
    }
}

TEST(SignInAddresses, ADevelopmentBuildTakesEachSetVariableAndKeepsTheRest)
{
    // Unset is not the same as set but empty: {} leaves all three optionals without a value and
    // falls back, while an empty string is refused in the test below.
    EXPECT_EQ(SignInAddresses::resolve({}, builtIn, true).addresses, builtIn);

    EXPECT_EQ(SignInAddresses::resolve(standIn, builtIn, true).addresses,
              (Addresses{QUrl(QStringLiteral("http://127.0.0.1:41234")), QStringLiteral("5tandin0c1ient"),
                         QUrl(QStringLiteral("http://127.0.0.1:41234/api"))}));

    Addresses onlyClient = builtIn;
    // The underscore and the plus sign are here on purpose: the client check has to let both
    // through, while it refuses a space or a slash.
    onlyClient.clientID = QStringLiteral("other_client+1");
    EXPECT_EQ(SignInAddresses::resolve(Environment{std::nullopt, onlyClient.clientID, std::nullopt}, builtIn, true).addresses,
              onlyClient);
}

TEST(SignInAddresses, ADevelopmentBuildRefusesABadValueNamingItsVariable)
{
    struct Case
    {
        const char *name;
        Environment environment;
        QString problem;
    };
    const QString notAURL = QStringLiteral(" is not an absolute http or https URL.");
    const QString notAClient = QStringLiteral("VOXTIDE_CLIENT_ID is not a client identifier");
    // Each case sets one variable and leaves the other two unset, so the refusal can come only
    // from that one. The domain without a scheme and the one with a trailing blank must fail
    // rather than be completed or trimmed.
    const QList<Case> cases{
        {"emptyDomain", {QString(), std::nullopt, std::nullopt}, QStringLiteral("VOXTIDE_HOSTED_DOMAIN is set but empty")},
        {"relativeDomain", {QStringLiteral("127.0.0.1:8080"), std::nullopt, std::nullopt}, QStringLiteral("VOXTIDE_HOSTED_DOMAIN") + notAURL},
        {"blankAroundDomain", {QStringLiteral("http://127.0.0.1:8080 "), std::nullopt, std::nullopt},
         QStringLiteral("VOXTIDE_HOSTED_DOMAIN") + notAURL},
        {"ftpNativeBase", {std::nullopt, std::nullopt, QStringLiteral("ftp://127.0.0.1/api")},
         QStringLiteral("VOXTIDE_NATIVE_AUTH_BASE_URL") + notAURL},
        {"emptyNativeBase", {std::nullopt, std::nullopt, QString()},
         QStringLiteral("VOXTIDE_NATIVE_AUTH_BASE_URL is set but empty")},
        {"emptyClient", {std::nullopt, QString(), std::nullopt}, notAClient},
        {"clientWithSpace", {std::nullopt, QStringLiteral("client id"), std::nullopt}, notAClient},
        {"clientWithSlash", {std::nullopt, QStringLiteral("client/../id"), std::nullopt}, notAClient},
        {"clientTooLong", {std::nullopt, QString(129, u'a'), std::nullopt}, notAClient},
    };
    for (const Case &c : cases) {
        const auto resolution = SignInAddresses::resolve(c.environment, builtIn, true);
        // One bad value withholds the whole set: the two unset fields do not come back with their
        // built-in values.
        EXPECT_EQ(resolution.addresses, std::nullopt) << c.name;
        EXPECT_TRUE(resolution.problem.startsWith(c.problem)) << c.name << ": " << resolution.problem.toStdString();
    }
}

} // namespace
