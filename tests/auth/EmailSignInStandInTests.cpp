// The e-mail sign-in flow against the stand-in back end, over real HTTP: every ending of
// the flow, with the codes read where the stand-in keeps what it would have mailed.
#include "auth/EmailAuthClient.h"
#include "auth/EmailSignInFlow.h"
#include "auth/FakeAuthClock.h"
#include "foundation/JsonCoding.h"
#include "standin/SignInState.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kind = EmailSignInFlow::Step::Kind;
using Step = EmailSignInFlow::Step;
using namespace std::chrono_literals;

// The server-thread lambdas below use this without capturing it, which works because it is a
// namespace-scope constant rather than a local.
const QString address = QStringLiteral("ada@example.test");
const QString password = QStringLiteral("Correct-horse-9");

// The co_return makes this a coroutine, so the completion handler has a task to hand back that
// finishes without an error.
QCoro::Task<void> noCompletionFailure()
{
    co_return;
}

class EmailSignInStandIn : public ::testing::Test
{
protected:
    // The handler copies the shared pointer, so it keeps the list of answers alive itself and does
    // not reach through the fixture. The flow is declared after the back end and the clock it is
    // built with, so it is destroyed before them.
    EmailSignInStandIn()
    {
        // The sign-in manager's adoption is tested on its own; here it only records.
        const auto answers = completed;
        flow = std::make_unique<EmailSignInFlow>(EmailAuthClient(backend.apiBaseURL(), defaultAuthTransport()),
                                                 [answers](QByteArray answer) {
                                                     answers->push_back(answer);
                                                     return noCompletionFailure();
                                                 },
                                                 clock);
        flow->setOnSignedIn([this] { ++signedIn; });
    }

    // The tests check the flow's step right after each call, so they depend on the task having
    // finished by the time this returns.
    void run(QCoro::Task<void> task) { runCoro(std::move(task)); }

    // Runs the work on the server's thread and brings its result back by value, so a test holds
    // nothing that lives in the server's state. The result type must be default-constructible and
    // assignable, not void or a reference, because it is created empty first and filled in from
    // the other thread. The capture by reference requires the work to be done before
    // onServerThread returns.
    template <typename Work>
    auto onServer(Work work) const
    {
        std::invoke_result_t<Work, StandInState &> out{};
        backend.onServerThread([&](StandInServer &, StandInState &state) { out = work(state); });
        return out;
    }

    void seedAccount() const
    {
        backend.onServerThread([](StandInServer &, StandInState &state) {
            state.signIn.seedEmailAccount(address, password);
        });
    }

    [[nodiscard]] QString lastCode() const
    {
        return onServer([](StandInState &state) { return state.signIn.lastCode(address); });
    }

    // The refresh token of a session answer, when it is an e-mail session.
    [[nodiscard]] static QString emailRefreshToken(const QByteArray &answer)
    {
        // Bad JSON, a missing token and a token with another prefix all end as an empty string, so
        // one isEmpty() check covers the three.
        const QString token = Json::parseObject(answer).value_or(QJsonObject()).value(u"refresh_token").toString();
        return token.startsWith(u"eml1.") ? token : QString();
    }

    StandInBackend backend;
    FakeAuthClock clock;
    std::shared_ptr<std::vector<QByteArray>> completed = std::make_shared<std::vector<QByteArray>>();
    std::unique_ptr<EmailSignInFlow> flow;
    int signedIn = 0;
};

TEST_F(EmailSignInStandIn, NewAccountIsConfirmedNamedAndSignedIn)
{
    // The leading space is there on purpose: the later look-ups use the plain address and find the
    // account only if the space was dropped on the way.
    flow->setEmail(QStringLiteral(" ") + address);
    run(flow->continueWithEmail());
    ASSERT_EQ(flow->step(), Step(Kind::create));

    flow->setPassword(password);
    run(flow->createAccount());
    ASSERT_EQ(flow->step(), Step(Kind::code)) << flow->errorMessage().value_or(QString()).toStdString();

    // A second code once the countdown has run out; only the latest one is good.
    clock.advance(30s);
    run(flow->resendCode());
    // One code came from createAccount and one from the resend, hence two.
    EXPECT_EQ(onServer([](StandInState &state) { return state.signIn.codesSentTo(address); }), 2);
    // Read after the resend, so this is the second code and not the one the step opened with.
    const QString code = lastCode();
    // Fatal, because the split below assumes two halves of three digits.
    ASSERT_EQ(code.size(), 6);

    // Typed as "123 456" would be for the code 123456, so the flow has to drop the space before it
    // submits.
    flow->setCode(code.left(3) + u' ' + code.mid(3));
    run(flow->verifyCode());
    ASSERT_EQ(flow->step(), Step(Kind::name)) << flow->errorMessage().value_or(QString()).toStdString();
    // The session is handed over as soon as the code is verified, before any name is saved; saving
    // the name hands over a second answer.
    ASSERT_EQ(completed->size(), 1u);
    EXPECT_FALSE(emailRefreshToken(completed->front()).isEmpty());
    EXPECT_EQ(flow->nameTokens()->refreshToken, emailRefreshToken(completed->front()));

    flow->setName(QStringLiteral("  Ada Lovelace "));
    run(flow->saveName());
    EXPECT_EQ(flow->errorMessage(), std::nullopt);
    ASSERT_EQ(completed->size(), 2u);
    // The renamed session's answer; its refresh token stays the one already adopted.
    EXPECT_TRUE(Json::parseObject(completed->back()).value_or(QJsonObject()).value(u"access_token").isString());
    // Two answers were completed but the signed-in callback ran once.
    EXPECT_EQ(signedIn, 1);
    // A finished flow is back on its first step, ready for another sign-in.
    EXPECT_EQ(flow->step(), Step(Kind::email));
    // Read from the server's own record, which shows that the name arrived there and without the
    // blanks typed around it.
    EXPECT_EQ(onServer([](StandInState &state) {
                  const auto account = state.signIn.emailAccounts.value(SignInState::emailKey(address));
                  return account.name.value_or(QString());
              }),
              QStringLiteral("Ada Lovelace"));
}

TEST_F(EmailSignInStandIn, ExistingAccountSignsInWithItsPassword)
{
    // Must come before continueWithEmail: whether the address has an account decides between the
    // password step and the create step.
    seedAccount();
    flow->setEmail(address);
    run(flow->continueWithEmail());
    ASSERT_EQ(flow->step(), Step(Kind::password));

    flow->setPassword(password);
    run(flow->signIn());
    EXPECT_EQ(flow->errorMessage(), std::nullopt);
    ASSERT_EQ(completed->size(), 1u);
    EXPECT_FALSE(emailRefreshToken(completed->front()).isEmpty());
    EXPECT_EQ(signedIn, 1);
}

TEST_F(EmailSignInStandIn, ForgottenPasswordIsResetAndSignsIn)
{
    seedAccount();
    flow->setEmail(address);
    run(flow->continueWithEmail());
    flow->showForgotPassword();
    run(flow->sendResetCode());
    ASSERT_EQ(flow->step(), Step(Kind::reset)) << flow->errorMessage().value_or(QString()).toStdString();

    const QString newPassword = QStringLiteral("Battery-staple-7");
    // The code and the new password are both set before the one resetPassword call, which also
    // signs in, so no separate signIn follows.
    flow->setCode(lastCode());
    flow->setPassword(newPassword);
    run(flow->resetPassword());
    EXPECT_EQ(flow->errorMessage(), std::nullopt);
    ASSERT_EQ(completed->size(), 1u);
    EXPECT_FALSE(emailRefreshToken(completed->front()).isEmpty());
    EXPECT_EQ(signedIn, 1);
    // The stored password shows that the reset changed the account itself and did not merely open
    // a session.
    EXPECT_EQ(onServer([](StandInState &state) {
                  return state.signIn.emailAccounts.value(SignInState::emailKey(address)).password;
              }),
              newPassword);
}

TEST_F(EmailSignInStandIn, RefusalsAreShownAsTheBackEndSendsThem)
{
    seedAccount();
    flow->setEmail(address);
    run(flow->continueWithEmail());

    // A wrong password leaves the user on the password step, so the loop below can try again
    // without starting over.
    flow->setPassword(QStringLiteral("not the password"));
    run(flow->signIn());
    EXPECT_EQ(flow->errorMessage(), QStringLiteral("Incorrect email or password."));
    EXPECT_EQ(flow->step(), Step(Kind::password));

    // A suspension shows its own text to the user, while a ban shows a fixed sentence and keeps
    // its stored text, here "Spam.", out of sight.
    struct Case
    {
        SignInRestriction restriction;
        QString message;
    };
    const Case cases[] = {
        {{SignInRestriction::Kind::suspended, QStringLiteral("Under review until Monday.")},
         QStringLiteral("Under review until Monday.")},
        {{SignInRestriction::Kind::banned, QStringLiteral("Spam.")},
         QStringLiteral("This account can't sign in. Contact support.")},
    };
    for (const Case &c : cases) {
        backend.onServerThread([&c](StandInServer &, StandInState &state) {
            // Restrictions are stored by the account's subject, not its address, so the subject is
            // looked up first.
            const QString subject = state.signIn.emailAccounts.value(SignInState::emailKey(address)).subject;
            state.signIn.restrictions.insert(subject, c.restriction);
        });
        flow->setPassword(password);
        run(flow->signIn());
        EXPECT_EQ(flow->errorMessage(), c.message);
    }
    // Covers all three refused attempts: the wrong password, the suspension and the ban.
    EXPECT_TRUE(completed->empty());

    // An address of another route is sent there.
    backend.onServerThread([](StandInServer &, StandInState &state) {
        // The seeded account comes back by reference, so its provider is set in place, still on
        // the server's thread.
        state.signIn.seedEmailAccount(QStringLiteral("grace@example.test"), QString()).provider =
            QStringLiteral("SignInWithApple");
    });
    // Leaves the password step of the first account, so that the next address is entered from the
    // start.
    flow->useDifferentEmail();
    flow->setEmail(QStringLiteral("grace@example.test"));
    run(flow->continueWithEmail());
    EXPECT_EQ(flow->step(), Step::withProvider(HostedAuthProvider::apple));
}

} // namespace
