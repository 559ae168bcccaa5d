/*
 * Checks, without a network, what an e-mail sign-in client sends and how it turns answers into
 * results or exceptions. A fake transport records each request and replays one preset outcome; the
 * fixture's client is built around it, and runCoro drives each call to its end. Most tests set an
 * outcome, call a step and compare the request, the returned bytes or the thrown type. The outcome
 * stays set until it is replaced and the recorded requests pile up, so loops that count requests
 * clear the list first. The update test also touches the shared update gate, which lives outside
 * the fixture.
 */
#include "api/ClientUpdateGate.h"
#include "auth/EmailAuthClient.h"
#include "foundation/JsonCoding.h"
#include "model/AccountRestriction.h"
#include "support/RunCoro.h"
#include "auth/EmailSignInTestTexts.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

namespace {

using EmailSignInTest::genericMessage;

QCoro::Task<HTTPResponse> answerWith(HTTPResponse response)
{
    // The response came in by value, so the coroutine frame owns its copy and no reference to the
    // caller's data has to outlive the call.
    co_return response;
}

template <typename Error>
QCoro::Task<HTTPResponse> failWith(Error error)
{
    throw error;
    // Never reached, but the keyword makes this function a coroutine. Without it the error would
    // leave at the call itself instead of being stored in the task and thrown to whoever awaits
    // it.
    co_return HTTPResponse{};
}

// A transport that records every request and gives one canned outcome.
struct FakeTransport
{
    using Outcome = std::variant<HTTPResponse, TransportError, std::runtime_error>;

    // Shared with the closures that transport() hands out, so a test sees requests recorded by a
    // client that was built earlier and holds only its copy of the closure.
    std::shared_ptr<std::vector<HTTPRequest>> sent = std::make_shared<std::vector<HTTPRequest>>();
    // Shared for the same reason in the other direction: changing the pointed-to value after the
    // client exists still changes its next answer. Assign through the pointer; pointing it at a
    // new object would leave existing closures on the old one.
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>(HTTPResponse{200, {}, {}});

    // Replaces the whole variant, so a transport error set before is gone afterwards.
    void answer(int status, QByteArray body) { *outcome = HTTPResponse{status, {}, std::move(body)}; }

    [[nodiscard]] AuthTransport transport() const
    {
        // The lambda is no coroutine itself: it records the request and picks the outcome during
        // the call, then returns the helper's task. Its captures are therefore not needed once it
        // has returned.
        return [sent = sent, outcome = outcome](HTTPRequest request) -> QCoro::Task<HTTPResponse> {
            sent->push_back(std::move(request));
            // The helpers get copies of the outcome, so setting another one later cannot alter a
            // task already created.
            if (const auto *response = std::get_if<HTTPResponse>(outcome.get()))
                return answerWith(*response);
            if (const auto *error = std::get_if<TransportError>(outcome.get()))
                return failWith(*error);
            // The only alternative left after the two checks above, so std::get cannot throw
            // bad_variant_access here.
            return failWith(std::get<std::runtime_error>(*outcome));
        };
    }
};

class EmailAuthClientTest : public ::testing::Test
{
protected:
    // Must stay declared before the client: members are initialised in declaration order, and the
    // client's initialiser calls fake.transport().
    FakeTransport fake;
    EmailAuthClient client{QUrl(QStringLiteral("http://127.0.0.1:1234/api")), fake.transport()};

    // The failure the sign-in step throws for a refusal of `status` with `body`.
    // A status of 0 keeps the outcome already set.
    EmailAuthFailure refusal(int status, QByteArray body)
    {
        if (status != 0)
            fake.answer(status, std::move(body));
        // Only EmailAuthFailure is caught. An AccountRestriction or a TransportError passes
        // through to the calling test and fails it there.
        try {
            (void)runCoro(client.signIn(QStringLiteral("a@b.c"), QStringLiteral("pw")));
        } catch (const EmailAuthFailure &failure) {
            return failure;
        }
        // A fatal ASSERT or FAIL needs a function returning void, so this records a plain failure
        // and a blank value is returned to keep the caller going.
        ADD_FAILURE() << "no EmailAuthFailure";
        return EmailAuthFailure(QString(), QString());
    }
};

TEST_F(EmailAuthClientTest, EveryStepPostsItsMembersBelowTheBasePath)
{
    struct Case
    {
        const char *step;
        std::function<void(const EmailAuthClient &)> call;
        QJsonObject body;
    };
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    const Case cases[] = {
        {"start", [&](const EmailAuthClient &c) { (void)runCoro(c.start(s(" a@b.c "))); },
         {{"email", " a@b.c "}}},
        {"sign-in", [&](const EmailAuthClient &c) { (void)runCoro(c.signIn(s("a@b.c"), s(" pw "))); },
         {{"email", "a@b.c"}, {"password", " pw "}}},
        {"sign-up", [&](const EmailAuthClient &c) { runCoro(c.signUp(s("a@b.c"), s("pw"))); },
         {{"email", "a@b.c"}, {"password", "pw"}}},
        {"confirm", [&](const EmailAuthClient &c) { (void)runCoro(c.confirm(s("a@b.c"), s("123456"), s("pw"))); },
         {{"email", "a@b.c"}, {"code", "123456"}, {"password", "pw"}}},
        {"resend", [&](const EmailAuthClient &c) { runCoro(c.resend(s("a@b.c"))); }, {{"email", "a@b.c"}}},
        {"forgot", [&](const EmailAuthClient &c) { runCoro(c.forgot(s("a@b.c"))); }, {{"email", "a@b.c"}}},
        {"reset", [&](const EmailAuthClient &c) { (void)runCoro(c.reset(s("a@b.c"), s("654321"), s("new"))); },
         {{"email", "a@b.c"}, {"code", "654321"}, {"password", "new"}}},
        {"name", [&](const EmailAuthClient &c) { (void)runCoro(c.setName(s("Ada"), s("eml1.r"), s("acc"))); },
         {{"name", "Ada"}, {"refreshToken", "eml1.r"}}},
    };
    // One body serves every step: start() needs a readable "next" or it throws, while the other
    // steps do not depend on it.
    fake.answer(200, R"({"next":"password"})");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        // The list is shared by all rounds; without clearing it the second step would find two
        // requests.
        fake.sent->clear();
        c.call(client);
        // Fatal on purpose, since front() on an empty vector is undefined.
        ASSERT_EQ(fake.sent->size(), 1u);
        const HTTPRequest &request = fake.sent->front();
        EXPECT_EQ(request.request.url(), QUrl(QStringLiteral("http://127.0.0.1:1234/api/v1/auth/email/") + s(c.step)));
        EXPECT_EQ(request.method, QByteArray("POST"));
        EXPECT_EQ(request.request.rawHeader("Content-Type"), QByteArray("application/json"));
        EXPECT_EQ(request.request.rawHeader("X-Client"), QByteArray("mac-direct"));
        EXPECT_TRUE(request.request.hasRawHeader("X-Client-Version"));
        // In milliseconds, thus twenty seconds.
        EXPECT_EQ(request.request.transferTimeout(), 20'000);
        EXPECT_EQ(request.request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(),
                  int(QNetworkRequest::AlwaysNetwork));
        ASSERT_TRUE(request.body.has_value());
        // Parsed objects are compared, so member order does not matter, but a missing or
        // additional member fails.
        EXPECT_EQ(Json::parseObject(*request.body), c.body);
        // Only the name step is sent on behalf of a signed-in user.
        if (QByteArrayView(c.step) == "name")
            EXPECT_EQ(request.request.rawHeader("Authorization"), QByteArray("Bearer acc"));
        else
            EXPECT_FALSE(request.request.hasRawHeader("Authorization"));
    }
}

TEST_F(EmailAuthClientTest, GenericStepKeepsTheBaseURLAsItIs)
{
    const struct
    {
        const char *base;
        const char *url;
    } cases[] = {
        {"https://auth.example.test", "https://auth.example.test/v1/auth/email/refresh"},
        {"https://auth.example.test/", "https://auth.example.test/v1/auth/email/refresh"},
        {"https://example.test/api/", "https://example.test/api/v1/auth/email/refresh"},
        {"http://127.0.0.1:9/a%20b", "http://127.0.0.1:9/a%20b/v1/auth/email/refresh"},
    };
    fake.answer(200, "{}");
    for (const auto &c : cases) {
        fake.sent->clear();
        const EmailAuthClient other(QUrl(QString::fromUtf8(c.base)), fake.transport());
        EXPECT_EQ(runCoro(other.post(QStringLiteral("refresh"), {{QStringLiteral("refreshToken"), QStringLiteral("r")}})),
                  QByteArray("{}"));
        ASSERT_EQ(fake.sent->size(), 1u);
        // Fully encoded, because the default form of toString() would show "%20" as a blank and
        // hide a change in the escaping.
        EXPECT_EQ(fake.sent->front().request.url().toString(QUrl::FullyEncoded), QString::fromUtf8(c.url));
        EXPECT_FALSE(fake.sent->front().request.hasRawHeader("Authorization"));
    }
}

TEST_F(EmailAuthClientTest, SuccessfulAnswersAreHandedOnUnjudged)
{
    // An empty body, broken JSON and even an "error" member are no refusal under a 201; the status
    // alone decides that the step succeeded.
    for (const QByteArray &body : {QByteArray(), QByteArray("not json"), QByteArray(R"({"error":"x"})")}) {
        fake.answer(201, body);
        EXPECT_NO_THROW(runCoro(client.signUp(QStringLiteral("a@b.c"), QStringLiteral("pw"))));
        EXPECT_NO_THROW(runCoro(client.resend(QStringLiteral("a@b.c"))));
        EXPECT_NO_THROW(runCoro(client.forgot(QStringLiteral("a@b.c"))));
        // Sign-in returns the raw bytes, so reading them is left to its caller.
        EXPECT_EQ(runCoro(client.signIn(QStringLiteral("a@b.c"), QStringLiteral("pw"))), body);
    }
}

TEST_F(EmailAuthClientTest, RefusalsBecomeDisplayableFailures)
{
    using P = HostedAuthProvider;
    // Exactly the longest message that is still shown; one more character and the generic text
    // replaces it.
    const QString limit(300, u'm');
    // 300 characters of two code units each.
    QString accented;
    // Gives 600 code units but 300 characters, which tells a limit counted in characters from one
    // counted in code units.
    for (int i = 0; i < 300; ++i)
        accented += QStringLiteral("e\u0301");
    const auto json = [](const QJsonObject &o) { return Json::serialize(o); };

    struct Case
    {
        int status;
        QByteArray body;
        EmailAuthFailure expected;
    };
    // Texts are trimmed before they are judged: a blank, 300 letters and a line break make 302
    // units, yet the 300 letters are kept. A blank or missing code becomes "unknown", and a blank,
    // null or missing message becomes the generic text. A known member of the wrong type spoils
    // the whole body, so {"error":7,"message":"m"} loses its message too. Provider names match by
    // exact case and without trimming; an unrecognised one keeps code and message but carries no
    // provider.
    const Case cases[] = {
        {409, R"({"error":" \n account_exists\t","message":"  An account exists. \n"})",
         {"account_exists", "An account exists."}},
        {400, R"({"error":" \n ","message":"Try later."})", {"unknown", "Try later."}},
        {400, R"({"message":"Try later."})", {"unknown", "Try later."}},
        {400, R"({"error":"rate_limited","message":"   "})", {"rate_limited", genericMessage}},
        {400, R"({"error":"rate_limited","message":null,"other":7})", {"rate_limited", genericMessage}},
        {400, json({{"error", "e"}, {"message", QStringLiteral(" ") + limit + QStringLiteral("\n")}}), {"e", limit}},
        {400, json({{"error", "e"}, {"message", limit + u'm'}}), {"e", genericMessage}},
        {400, json({{"error", "e"}, {"message", accented}}), {"e", accented}},
        {400, json({{"error", "e"}, {"message", accented + u'm'}}), {"e", genericMessage}},
        {500, "", {"unknown", genericMessage}},
        {502, "<html>Bad gateway</html>", {"unknown", genericMessage}},
        {400, R"(["account_exists"])", {"unknown", genericMessage}},
        {400, R"({"error":7,"message":"m"})", {"unknown", genericMessage}},
        {400, R"({"error":"e","message":"m","provider":false})", {"unknown", genericMessage}},
        // The status plays no part beyond the gate and the restriction.
        {401, R"({"error":"uses_provider","message":"Use Google.","provider":"Google"})",
         {"uses_provider", "Use Google.", P::google}},
        {423, R"({"error":"uses_provider","message":"m","provider":"SignInWithApple"})", {"uses_provider", "m", P::apple}},
        {400, R"({"error":"uses_provider","message":"m","provider":"Apple"})", {"uses_provider", "m", P::apple}},
        {400, R"({"error":"uses_provider","message":"m","provider":"Microsoft"})", {"uses_provider", "m", P::microsoft}},
        {400, R"({"error":"uses_provider","message":"m","provider":"google"})", {"uses_provider", "m"}},
        {400, R"({"error":"uses_provider","message":"m","provider":"COGNITO"})", {"uses_provider", "m"}},
        {400, R"({"error":"uses_provider","message":"m","provider":" Google"})", {"uses_provider", "m"}},
        {400, R"({"error":"account_banned","message":"m"})", {"account_banned", "m"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusal(c.status, c.body), c.expected) << c.status << ' ' << c.body.left(80).constData();
}

// A restriction needs the fitting status as well as the code: "account_banned" under 423 throws
// one here, while under 400 the table of the test before expects an ordinary failure.
TEST_F(EmailAuthClientTest, AccountRefusalsThrowTheRestriction)
{
    using Kind = AccountRestriction::Kind;
    struct Case
    {
        int status;
        QByteArray body;
        AccountRestriction expected;
    };
    const Case cases[] = {
        {401, R"({"error":"session_revoked"})", AccountRestriction::make(Kind::signedOut)},
        {423, R"({"error":"account_suspended","message":"Under review."})",
         AccountRestriction::make(Kind::suspended, QStringLiteral("Under review."))},
        {423, R"({"error":"account_banned"})", AccountRestriction::make(Kind::banned)},
    };
    for (const Case &c : cases) {
        fake.answer(c.status, c.body);
        try {
            (void)runCoro(client.signIn(QStringLiteral("a@b.c"), QStringLiteral("pw")));
            // Without this, a sign-in that returned normally would pass the round unnoticed.
            ADD_FAILURE() << "no error for " << c.body.constData();
        } catch (const AccountRestriction &restriction) {
            EXPECT_EQ(restriction, c.expected);
        }
    }
}

TEST_F(EmailAuthClientTest, UpdateDemandReachesTheGateAndStillFails)
{
    const QByteArray demand =
        R"({"code":"client_update_required","message":"Update now.","updateUrl":"https://example.test/u"})";
    // The failure reads "error" alone for its code, whatever "code" says.
    EXPECT_EQ(refusal(426, demand), EmailAuthFailure(QStringLiteral("unknown"), QStringLiteral("Update now.")));
    // The demand may reach the gate after the failure has been thrown, so the event loop runs for
    // up to ten seconds. The check is fatal because the next line dereferences the optional.
    ASSERT_TRUE(QTest::qWaitFor([] { return ClientUpdateGate::shared().required().has_value(); }, 10'000));
    EXPECT_EQ(ClientUpdateGate::shared().required()->message, QStringLiteral("Update now."));

    QByteArray withError = demand;
    // Replaces every "{", which is fine only as long as the demand holds a single one. The new
    // first member then supplies the code, trimmed to "too_old".
    withError.replace("{", R"({"error":" too_old ",)");
    EXPECT_EQ(refusal(426, withError), EmailAuthFailure(QStringLiteral("too_old"), QStringLiteral("Update now.")));
}

TEST_F(EmailAuthClientTest, StartOutcomes)
{
    using P = HostedAuthProvider;
    struct Case
    {
        QByteArray body;
        std::optional<EmailStartOutcome> expected; // nullopt: the "unknown" failure
    };
    // A provider beside "password" is ignored if it is a string, but a number there makes the
    // whole answer unreadable. For "provider" the name must be a recognised one.
    const Case cases[] = {
        {R"({"next":"password"})", EmailStartOutcome::password()},
        {R"({"next":"password","provider":"Google"})", EmailStartOutcome::password()},
        {R"({"next":"create","extra":[1]})", EmailStartOutcome::create()},
        {R"({"next":"provider","provider":"Google"})", EmailStartOutcome::withProvider(P::google)},
        {R"({"next":"provider","provider":"SignInWithApple"})", EmailStartOutcome::withProvider(P::apple)},
        {R"({"next":"provider","provider":"Apple"})", EmailStartOutcome::withProvider(P::apple)},
        {R"({"next":"provider","provider":"Microsoft"})", EmailStartOutcome::withProvider(P::microsoft)},
        {R"({"next":"provider","provider":"google"})", std::nullopt},
        {R"({"next":"provider","provider":"COGNITO"})", std::nullopt},
        {R"({"next":"provider"})", std::nullopt},
        {R"({"next":"PASSWORD"})", std::nullopt},
        {R"({"next":"password","provider":1})", std::nullopt},
        {R"({"next":null})", std::nullopt},
        {"{}", std::nullopt},
        {"", std::nullopt},
        {"password", std::nullopt},
    };
    for (const Case &c : cases) {
        fake.answer(200, c.body);
        try {
            // Also covers a call that should have thrown: a returned outcome never equals nullopt.
            EXPECT_EQ(runCoro(client.start(QStringLiteral("a@b.c"))), c.expected) << c.body.constData();
        } catch (const EmailAuthFailure &failure) {
            // Fails if a row that expects an outcome ended in an exception instead.
            EXPECT_EQ(c.expected, std::nullopt) << c.body.constData();
            EXPECT_EQ(failure, EmailAuthFailure::unknown());
        }
    }
}

TEST_F(EmailAuthClientTest, TransportFailures)
{
    // A cancelled request stays the cancellation, which nobody shows.
    *fake.outcome = TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("cancelled"));
    try {
        (void)runCoro(client.signIn(QStringLiteral("a@b.c"), QStringLiteral("pw")));
        ADD_FAILURE() << "no error";
    } catch (const TransportError &error) {
        EXPECT_TRUE(error.isCancellation());
    }

    for (const auto code : {QNetworkReply::TimeoutError, QNetworkReply::HostNotFoundError,
                            QNetworkReply::ConnectionRefusedError, QNetworkReply::SslHandshakeFailedError}) {
        *fake.outcome = TransportError(code, QStringLiteral("failed"));
        // Status 0 matters: any other value would overwrite the transport error set just above
        // with an HTTP answer.
        EXPECT_EQ(refusal(0, {}), EmailAuthFailure::offline()) << int(code);
    }
    EXPECT_EQ(EmailAuthFailure::offline().message(),
              QStringLiteral("You're offline. Check your connection and try again."));

    // Something that is not an HTTP answer at all.
    *fake.outcome = HTTPResponse{std::nullopt, {}, QByteArray("{}")};
    // EXPECT_THROW checks only the type, so the inner handler compares the value and then rethrows
    // for the outer check to see.
    EXPECT_THROW(
        {
            try {
                runCoro(client.forgot(QStringLiteral("a@b.c")));
            } catch (const EmailAuthFailure &failure) {
                EXPECT_EQ(failure, EmailAuthFailure::unknown());
                throw;
            }
        },
        EmailAuthFailure);

    // Errors that do not come from the transport pass on unchanged.
    *fake.outcome = std::runtime_error("programming error");
    EXPECT_THROW(runCoro(client.resend(QStringLiteral("a@b.c"))), std::runtime_error);
}

} // namespace
