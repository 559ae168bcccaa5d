#include "tools/HttpExchange.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <gtest/gtest.h>

namespace {

struct AccountRequest
{
    // Also the suffix of the test's name, so it must be unique and hold nothing but letters,
    // digits and underscores, as GoogleTest demands.
    const char *name;
    QByteArray method;
    QByteArray path; // below the API base
    QByteArray body;
    int status;
    const char *error;
};

// GoogleTest would otherwise print the struct as raw bytes in its messages.
void PrintTo(const AccountRequest &c, std::ostream *os)
{
    *os << c.name;
}

class AccountRoutes : public ::testing::TestWithParam<AccountRequest>
{
};

// Requests the client never sends, refused without touching the account.
TEST_P(AccountRoutes, AMalformedRequestChangesNothing)
{
    const AccountRequest &c = GetParam();
    StandInBackend backend;
    backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("abc"));
    const auto manager = loopbackManager();
    QNetworkRequest request = requestFor(QUrl(backend.apiBaseURL().toString() + QString::fromLatin1(c.path)));
    request.setRawHeader("Authorization", "Bearer abc");
    request.setRawHeader("Content-Type", "application/json");

    const HttpOutcome outcome = runCoro(exchange(manager.get(), request, c.method, c.body));

    EXPECT_EQ(outcome.status, c.status);
    // Searches the raw body for the code with its quotes, as in "error":"confirmation_required",
    // so a longer code that merely contains the expected one does not pass. The answer must be
    // JSON without a space after the colon.
    EXPECT_TRUE(outcome.body.contains(QByteArray(R"("error":")") + c.error + '"')) << outcome.body.data();
    backend.onServerThread([](StandInServer &, StandInState &state) {
        EXPECT_EQ(state.subjectByToken.value(QStringLiteral("abc")), QStringLiteral("user-1"));
        EXPECT_TRUE(state.account.deletedSubjects.isEmpty());
        const StandInAccount &account = state.account.account(QStringLiteral("user-1"));
        // An account starts with promotions off and reminders on. A row that asks for promotions
        // false would leave this value as it is even if it were applied, so there the status and
        // the unset change source have to tell.
        EXPECT_FALSE(account.promotions);
        EXPECT_TRUE(account.balanceReminders);
        EXPECT_EQ(account.lastChangeSource, std::nullopt);
    });
}

// The confirmation is the exact word in an object's field: "delete" in small letters and the array
// ["DELETE"] are both refused. Changes need a known source and at least one setting of the right
// type, and turning promotions on also needs the current wording, hence a code of its own for
// "v0".
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountRoutes,
    ::testing::Values(
        AccountRequest{"deleteWithoutBody", "DELETE", "/v1/account", "", 400, "confirmation_required"},
        AccountRequest{"deleteWithOtherWord", "DELETE", "/v1/account", R"({"confirmation":"delete"})", 400,
                       "confirmation_required"},
        AccountRequest{"deleteWithWordAsArray", "DELETE", "/v1/account", R"(["DELETE"])", 400, "confirmation_required"},
        AccountRequest{"changeWithoutSource", "PUT", "/v1/account/email-preferences", R"({"promotions":false})", 400,
                       "invalid_request"},
        AccountRequest{"changeFromElsewhere", "PUT", "/v1/account/email-preferences",
                       R"({"promotions":false,"source":"web"})", 400, "invalid_request"},
        AccountRequest{"settingAsText", "PUT", "/v1/account/email-preferences",
                       R"({"balanceReminders":"no","source":"macos"})", 400, "invalid_request"},
        AccountRequest{"nothingToChange", "PUT", "/v1/account/email-preferences", R"({"source":"macos"})", 400,
                       "invalid_request"},
        AccountRequest{"promotionsWithOldWording", "PUT", "/v1/account/email-preferences",
                       R"({"promotions":true,"source":"macos","wording":"v0"})", 400, "consent_required"},
        AccountRequest{"chatIdentityWithoutObject", "POST", "/v1/support/chat-identity", "[]", 400, "invalid_request"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AccountRoutesEmail, SettingsCannotChangeWhileUnavailable)
{
    StandInBackend backend;
    backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("abc"));
    backend.onServerThread([](StandInServer &, StandInState &state) {
        state.account.account(QStringLiteral("user-1")).emailAvailable = false;
    });
    const auto manager = loopbackManager();
    QNetworkRequest request =
        requestFor(QUrl(backend.apiBaseURL().toString() + QStringLiteral("/v1/account/email-preferences")));
    request.setRawHeader("Authorization", "Bearer abc");
    request.setRawHeader("Content-Type", "application/json");

    // The token is valid, the setting a boolean and the source an accepted one, so the 409 comes
    // from the unavailable email and not from a malformed request.
    const HttpOutcome outcome =
        runCoro(exchange(manager.get(), request, "PUT", R"({"balanceReminders":false,"source":"macos"})"));
    EXPECT_EQ(outcome.status, 409);
    backend.onServerThread([](StandInServer &, StandInState &state) {
        // Reminders start out on and the request asked for off, so a value still true shows that
        // nothing was applied.
        EXPECT_TRUE(state.account.account(QStringLiteral("user-1")).balanceReminders);
    });
}

} // namespace

namespace {

// Only the account's own bearer token deletes it: a request that names the account by its
// user id alone, or carries a token the stand-in never issued, is refused and deletes nothing.
TEST(AccountRoutesDeletion, WithoutTheAccountsBearerTokenNothingIsDeleted)
{
    StandInBackend backend;
    backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("abc"));
    const auto manager = loopbackManager();
    // In turn: no header, a token never issued, and the right token without its "Bearer" scheme.
    for (const QByteArray &authorization : {QByteArray(), QByteArray("Bearer forged"), QByteArray("abc")}) {
        SCOPED_TRACE(authorization.constData());
        QNetworkRequest request = requestFor(QUrl(backend.apiBaseURL().toString() + QStringLiteral("/v1/account")));
        request.setRawHeader("x-user-id", "user-1");
        request.setRawHeader("Content-Type", "application/json");
        // The empty value stands for a request without the header, which is not the same as one
        // with an empty header.
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);

        const HttpOutcome outcome = runCoro(exchange(manager.get(), request, "DELETE", R"({"confirmation":"DELETE"})"));

        EXPECT_EQ(outcome.status, 401);
        // Checked after each request, since the three share one back end: the trace then names the
        // first header that let a deletion through.
        backend.onServerThread([](StandInServer &, StandInState &state) {
            EXPECT_TRUE(state.account.deletedSubjects.isEmpty());
            EXPECT_EQ(state.subjectByToken.value(QStringLiteral("abc")), QStringLiteral("user-1"));
        });
    }
}

} // namespace
