/*
 * Checks how an optional setting and a built-in address become either a URL or a problem text.
 * Both are passed to resolve as arguments, so these cases do not touch the environment.
 */
#include "api/APIBaseURL.h"

#include <gtest/gtest.h>

namespace {

const QString builtIn = QStringLiteral("https://api.voxtide.invalid");

TEST(APIBaseURL, EnvironmentWinsEvenWhenEmpty)
{
    EXPECT_EQ(APIBaseURL::resolve(std::nullopt, builtIn).url, QUrl(builtIn));

    const auto custom = APIBaseURL::resolve(QStringLiteral("http://127.0.0.1:8080/api"), builtIn);
    EXPECT_EQ(custom.url, QUrl(QStringLiteral("http://127.0.0.1:8080/api")));
    EXPECT_TRUE(custom.problem.isEmpty());

    // The optional holds a value, though an empty one, so builtIn is not used.
    const auto empty = APIBaseURL::resolve(QString(), builtIn);
    EXPECT_EQ(empty.url, std::nullopt);
    EXPECT_TRUE(empty.problem.contains(QStringLiteral("VOXTIDE_API_URL is set but empty")));
}

TEST(APIBaseURL, RefusesWhatIsNotAnAbsoluteWebAddress)
{
    for (const char *text : {"not a url", "localhost:8080", "/api", "ftp://example.test/api", "https://", "http://exa mple.test",
                             " https://example.test"}) {
        const auto resolution = APIBaseURL::resolve(QString::fromLatin1(text), builtIn);
        EXPECT_EQ(resolution.url, std::nullopt) << text;
        EXPECT_TRUE(resolution.problem.contains(QStringLiteral("not an absolute http or https URL"))) << text;
    }
}

} // namespace
