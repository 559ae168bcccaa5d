#include "tools/HttpExchange.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <gtest/gtest.h>

namespace {

struct EndSessionCase
{
    const char *name;
    std::optional<QByteArray> authorization;
    int status;
    // Has a default so that rows without a user header can leave it out.
    std::optional<QByteArray> userID = std::nullopt;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const EndSessionCase &c, std::ostream *os)
{
    *os << c.name;
}

class EndSession : public ::testing::TestWithParam<EndSessionCase>
{
protected:
    void SetUp() override
    {
        backend.onServerThread([](StandInServer &, StandInState &state) {
            state.subjectByToken.insert(QStringLiteral("abc.def"), QStringLiteral("user-1"));
            state.subjectByToken.insert(QStringLiteral("abc"), QStringLiteral("user-1"));
        });
    }

    StandInBackend backend;
    std::unique_ptr<QNetworkAccessManager> manager = loopbackManager();
};

TEST_P(EndSession, NeedsABearerTokenTheStandInIssued)
{
    const EndSessionCase &c = GetParam();
    // "s%201" is "s", an escaped space and "1"; the state must then hold the decoded identifier "s
    // 1".
    QNetworkRequest request = requestFor(QUrl(backend.apiBaseURL().toString() + QStringLiteral("/v1/sessions/s%201")));
    if (c.authorization)
        request.setRawHeader("Authorization", *c.authorization);
    if (c.userID)
        request.setRawHeader("x-user-id", *c.userID);
    const HttpOutcome outcome = runCoro(exchange(manager.get(), request, "DELETE"));

    EXPECT_EQ(outcome.status, c.status);
    QSet<QString> ended;
    // Copied into a local so the checks run on the test's thread. They count on the work being
    // finished when onServerThread returns.
    backend.onServerThread([&ended](StandInServer &, StandInState &state) { ended = state.sessions.endedSessionIds; });
    if (c.status == 204) {
        EXPECT_TRUE(outcome.body.isEmpty());
        EXPECT_EQ(ended, QSet<QString>{QStringLiteral("s 1")});
    } else {
        EXPECT_EQ(outcome.body, R"({"error":"unauthorized"})");
        EXPECT_TRUE(ended.isEmpty());
    }
}

// The x-user-id rows show that naming a user does not make up for a missing or unknown token. Row
// names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, EndSession,
                         ::testing::Values(EndSessionCase{"bearer", QByteArray("Bearer abc.def"), 204},
                                           EndSessionCase{"lowerCaseScheme", QByteArray("bearer abc"), 204},
                                           EndSessionCase{"noHeader", std::nullopt, 401},
                                           EndSessionCase{"emptyToken", QByteArray("Bearer "), 401},
                                           EndSessionCase{"blankToken", QByteArray("Bearer    "), 401},
                                           EndSessionCase{"schemeOnly", QByteArray("Bearer"), 401},
                                           EndSessionCase{"otherScheme", QByteArray("Basic YTpi"), 401},
                                           EndSessionCase{"tokenWithoutScheme", QByteArray("abc"), 401},
                                           EndSessionCase{"unknownToken", QByteArray("Bearer forged"), 401},
                                           EndSessionCase{"unknownTokenWithUser", QByteArray("Bearer forged"), 401, QByteArray("user-1")},
                                           EndSessionCase{"guestOnly", std::nullopt, 401, QByteArray("guest:0f0e")},
                                           EndSessionCase{"userOnly", std::nullopt, 401, QByteArray("user-1")}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SessionRoutes, OnlyDeleteEndsASession)
{
    StandInBackend backend;
    backend.onServerThread([](StandInServer &, StandInState &state) {
        state.subjectByToken.insert(QStringLiteral("abc"), QStringLiteral("user-1"));
    });
    const auto manager = loopbackManager();
    QNetworkRequest request = requestFor(QUrl(backend.apiBaseURL().toString() + QStringLiteral("/v1/sessions/s1")));
    request.setRawHeader("Authorization", "Bearer abc");
    EXPECT_EQ(runCoro(exchange(manager.get(), request, "GET")).status, 404);
    EXPECT_EQ(runCoro(exchange(manager.get(), request, "PATCH")).status, 404);
}

} // namespace

namespace {

struct MalformedCreation
{
    const char *name;
    QByteArray body;
};

void PrintTo(const MalformedCreation &c, std::ostream *os)
{
    *os << c.name;
}

class SessionCreationBody : public ::testing::TestWithParam<MalformedCreation>
{
};

// The client cannot send these; the stand-in still refuses them as the back end would,
// so that a fault in a future caller shows up instead of opening a session.
TEST_P(SessionCreationBody, AMalformedBodyOpensNoSession)
{
    StandInBackend backend;
    backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("abc"));
    const auto manager = loopbackManager();
    QNetworkRequest request = requestFor(QUrl(backend.apiBaseURL().toString() + QStringLiteral("/v1/sessions")));
    // Token and content type are in order, which leaves the body as the reason for the 400.
    request.setRawHeader("Authorization", "Bearer abc");
    request.setRawHeader("Content-Type", "application/json");

    const HttpOutcome outcome = runCoro(exchange(manager.get(), request, "POST", GetParam().body));

    EXPECT_EQ(outcome.status, 400);
    EXPECT_TRUE(outcome.body.contains(R"("error":"invalid_request")")) << outcome.body.data();
    // Starts at -1, so the check for zero fails if the lambda did not set it.
    qsizetype sessions = -1;
    backend.onServerThread([&sessions](StandInServer &, StandInState &state) { sessions = state.sessions.sessions.size(); });
    EXPECT_EQ(sessions, 0);
}

// Takes a complete body and swaps one piece of it: replacing ["fr"] with [] gives
// "targetLanguages":[]. QByteArray::replace changes each occurrence, so the pattern has to be
// unique in the text, and one that does not occur leaves the body as it was.
QByteArray creationBody(const char *replace, const char *with)
{
    QByteArray body = R"({"sourceLanguage":"en","targetLanguages":["fr"],"inputKind":"microphone","recording":true,)"
                      R"("platform":"macos","subject":"general","enhancedTranslation":false})";
    return body.replace(replace, with);
}

// Apart from notJson, the rows stay valid JSON, so it is the content that gets refused. noPlatform
// removes the trailing comma along with the key, and notebookNotText slips a new key in front of
// "subject".
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionCreationBody,
    ::testing::Values(MalformedCreation{"notJson", "sourceLanguage=en"},
                      MalformedCreation{"array", R"([{"sourceLanguage":"en"}])"},
                      MalformedCreation{"unknownSource", creationBody(R"("en")", R"("klingon")")},
                      MalformedCreation{"noTargets", creationBody(R"(["fr"])", "[]")},
                      MalformedCreation{"targetNotText", creationBody(R"(["fr"])", R"(["fr",7])")},
                      MalformedCreation{"unknownInput", creationBody(R"("microphone")", R"("camera")")},
                      MalformedCreation{"recordingAsText", creationBody(R"("recording":true)", R"("recording":"yes")")},
                      MalformedCreation{"noPlatform", creationBody(R"("platform":"macos",)", "")},
                      MalformedCreation{"subjectNotText", creationBody(R"("general")", "5")},
                      MalformedCreation{"notebookNotText", creationBody(R"("subject")", R"("notebookId":7,"subject")")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
