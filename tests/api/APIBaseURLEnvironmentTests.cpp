// Runs in its own executable: the process-wide base URL is read once, so this test
// must be the first and only reader in its process.
#include "api/APIBaseURL.h"
#include "api/SessionAPIClient.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <gtest/gtest.h>

namespace {

TEST(APIBaseURLEnvironment, TheEnvironmentAddressIsReadOnceAndItsPathKept)
{
    StandInBackend backend;
    backend.acceptToken(QStringLiteral("u"), QStringLiteral("t"));
    qputenv("VOXTIDE_API_URL", backend.apiBaseURL().toString().toUtf8());
    const QUrl base = APIBaseURL::apiBaseURL();
    qputenv("VOXTIDE_API_URL", "https://changed.invalid");
    EXPECT_EQ(APIBaseURL::apiBaseURL(), base);

    const SessionAPIClient client{base, QStringLiteral("u"), QStringLiteral("t"), HTTPSession()};
    runCoro(client.endSession(QStringLiteral("s1")));
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().first().target, QByteArray("/api/v1/sessions/s1"));
}

} // namespace
