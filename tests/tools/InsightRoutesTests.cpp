/*
 * Sends requests that break a bound of the insights, AI message and outline routes, and checks
 * that the answer is 400 with the expected error code. Each case runs against a fresh backend with
 * a single account. After the answer, the test reads the server's own state, on the server's
 * thread, to confirm that the refused request left neither a job nor a question turn behind.
 */
#include "tools/HttpExchange.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <gtest/gtest.h>

namespace {

struct InsightRequest
{
    const char *name;
    QByteArray method;
    QByteArray path; // below the API base, query included
    QByteArray body;
    const char *error;
};

void PrintTo(const InsightRequest &c, std::ostream *os)
{
    *os << c.name;
}

class InsightRoutes : public ::testing::TestWithParam<InsightRequest>
{
};

// Requests the client refuses before sending; the stand-in refuses them too and keeps no job
// or turn.
TEST_P(InsightRoutes, ARequestOutsideTheBoundsIsRefused)
{
    const InsightRequest &c = GetParam();
    StandInBackend backend;
    backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("abc"));
    const auto manager = loopbackManager();
    // The case's path is already percent-encoded, so the URL is put together in encoded form and
    // %20 reaches the server as written.
    QNetworkRequest request = requestFor(QUrl::fromEncoded(backend.apiBaseURL().toEncoded() + c.path));
    request.setRawHeader("Authorization", "Bearer abc");
    request.setRawHeader("Content-Type", "application/json");

    const HttpOutcome outcome = runCoro(exchange(manager.get(), request, c.method, c.body));

    EXPECT_EQ(outcome.status, 400);
    // The closing quote is part of the match, so a longer code that merely begins with the
    // expected one does not pass.
    EXPECT_TRUE(outcome.body.contains(QByteArray(R"("error":")") + c.error + '"')) << outcome.body.data();
    backend.onServerThread([](StandInServer &, StandInState &state) {
        const StandInRecordingInsights &recording = state.insights.recording(QStringLiteral("user-1"), QStringLiteral("r1"));
        EXPECT_FALSE(recording.job.has_value());
        EXPECT_TRUE(recording.turns.isEmpty());
    });
}

QByteArray question(const QByteArray &text, const QByteArray &requestID)
{
    // Both values are spliced in as raw JSON text, so callers must pass them already escaped.
    return R"({"question":")" + text + R"(","clientRequestId":")" + requestID + R"("})";
}

// blankQuestion passes a backslash and an n, which JSON reads as a line feed, so the question is
// only white space. The two overlong cases pair the long value with an ordinary partner, so only
// the length can be at fault. The last case decodes to a language with a leading space, which is
// refused and not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsightRoutes,
    ::testing::Values(
        InsightRequest{"insightsWithoutTemplate", "POST", "/v1/recordings/r1/insights", R"({"language":"en"})",
                       "invalid_request"},
        InsightRequest{"insightsInUnknownLanguage", "POST", "/v1/recordings/r1/insights",
                       R"({"template":"education","language":"english"})", "unsupported_language"},
        InsightRequest{"insightsWithUnknownTemplate", "POST", "/v1/recordings/r1/insights",
                       R"({"template":"poetry","language":"en"})", "unknown_template"},
        InsightRequest{"blankQuestion", "POST", "/v1/recordings/r1/ai-messages", question(" \\n ", "q1"),
                       "invalid_request"},
        InsightRequest{"questionOf2001", "POST", "/v1/recordings/r1/ai-messages", question(QByteArray(2001, 'x'), "q1"),
                       "invalid_request"},
        InsightRequest{"requestIdOf129", "POST", "/v1/recordings/r1/ai-messages", question("Why?", QByteArray(129, 'q')),
                       "invalid_request"},
        InsightRequest{"questionAsNumber", "POST", "/v1/recordings/r1/ai-messages", R"({"question":5,"clientRequestId":"q"})",
                       "invalid_request"},
        InsightRequest{"outlineLanguageOfOne", "GET", "/v1/recordings/r1/outline?language=e", "", "invalid_language"},
        InsightRequest{"outlineLanguageUntrimmed", "GET", "/v1/recordings/r1/outline?language=%20en", "",
                       "invalid_language"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
