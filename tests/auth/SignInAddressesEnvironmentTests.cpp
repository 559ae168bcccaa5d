// Runs in its own executable: the process-wide sign-in addresses are read once, so this
// test must be the first and only reader in its process. It checks the wiring of the build
// it is part of: a development build takes a set variable, a release build ignores it.
#include "auth/SignInAddresses.h"

#include <gtest/gtest.h>

namespace {

TEST(SignInAddressesEnvironment, OnlyADevelopmentBuildReadsTheVariablesAndOnlyOnce)
{
    qputenv("VOXTIDE_HOSTED_DOMAIN", "http://127.0.0.1:45678");
    qputenv("VOXTIDE_CLIENT_ID", "bad client id");
    qunsetenv("VOXTIDE_NATIVE_AUTH_BASE_URL");
    const SignInAddresses::Resolution &resolution = SignInAddresses::processWide();
    if (VOXTIDE_DEVELOPMENT_BUILD) {
        EXPECT_EQ(resolution.addresses, std::nullopt);
        EXPECT_TRUE(resolution.problem.startsWith(QStringLiteral("VOXTIDE_CLIENT_ID"))) << resolution.problem.toStdString();
    } else {
        EXPECT_EQ(resolution.addresses, SignInAddresses::builtIn());
    }

    qputenv("VOXTIDE_CLIENT_ID", "goodclient");
    EXPECT_EQ(&SignInAddresses::processWide(), &resolution);
    EXPECT_EQ(SignInAddresses::processWide().addresses, resolution.addresses) << "read once";
}

} // namespace
