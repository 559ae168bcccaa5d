/*
 * Drives an EmailSignInFlow through its steps against a scripted service and a fake clock,
 * checking the step, the fields, the error text and the calls sent. The test and the FakeService
 * inside the flow share one Script: a service call is recorded there, waits while calls are held,
 * then throws the next failure queued for its step or returns an answer. Session answers the flow
 * hands on go to a recorder that stores them in Completions and can be told to fail. A flow stays
 * bound to the Script it was built with, so tests that loop over cases replace both together,
 * script first. The resend countdown runs on the fake clock, which the tests move by hand.
 */
#include "api/HTTPSession.h"
#include "auth/EmailAuthFailure.h"
#include "auth/EmailSignInFlow.h"
#include "auth/FakeAuthClock.h"
#include "model/AccountRestriction.h"
#include "support/RunCoro.h"
#include "auth/EmailSignInTestTexts.h"

#include <QPromise>
#include <QSignalSpy>

#include <QCoroFuture>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

using Kind = EmailSignInFlow::Step::Kind;
using Step = EmailSignInFlow::Step;
using namespace std::chrono_literals;

using EmailSignInTest::genericMessage;
// The answer for a step with nothing scripted. Its two tokens come back in the naming tests, where
// the name call must carry both of them.
const QByteArray sessionAnswer = R"({"access_token":"acc-1","refresh_token":"eml1.ref-1","expires_in":3600})";
using EmailSignInTest::goodPassword;

// One service call as the flow made it. Equality covers the step and the arguments in order, so a
// test can compare a whole call list at once.
struct Call
{
    QString step;
    QStringList arguments;

    friend bool operator==(const Call &, const Call &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Call &call)
    {
        return out << call.step.toStdString() << '(' << call.arguments.join(u", ").toStdString() << ')';
    }
};

// What the fake service was asked and what it answers. Shared between the test and the
// service that the flow owns, so the test can still script and read it.
struct Script
{
    // In order of arrival, including calls that are still held or that go on to fail.
    std::vector<Call> calls;
    std::map<QString, std::deque<std::exception_ptr>> failures; // by step, used up in order
    std::map<QString, QByteArray> answers;                      // by step; sessionAnswer otherwise
    EmailStartOutcome startOutcome = EmailStartOutcome::password();
    // While set, every call waits until the test finishes the promise.
    std::shared_ptr<QPromise<void>> hold;

    // Taking the error by its own type keeps that type inside the exception pointer, so the flow
    // meets the concrete error and can tell the kinds apart.
    template <typename Error>
    void fail(const QString &step, Error error)
    {
        failures[step].push_back(std::make_exception_ptr(std::move(error)));
    }

    void holdCalls()
    {
        // Affects calls made from here on; a call that has already passed the check in answer() is
        // not stopped.
        hold = std::make_shared<QPromise<void>>();
        hold->start();
    }
    void release()
    {
        // Clearing hold first lets calls made after the release go straight through, while the
        // local keeps the promise alive until it is finished. Needs a holdCalls() before it, since
        // the promise is used without a null check.
        const auto promise = std::exchange(hold, nullptr);
        promise->finish();
    }
    [[nodiscard]] QStringList steps() const
    {
        QStringList out;
        for (const Call &call : calls)
            out << call.step;
        return out;
    }
};

// The common path of the fake's calls. Both parameters are taken by value, so the suspended
// coroutine owns them and the Script outlives a flow and service destroyed during the wait.
QCoro::Task<QByteArray> answer(std::shared_ptr<Script> script, Call call)
{
    // Recorded before any wait, so a test can already see a held call in steps().
    script->calls.push_back(call);
    if (script->hold) {
        // A future of its own is needed because release() empties hold and drops the promise while
        // this call is still waiting.
        QFuture<void> released = script->hold->future();
        co_await released;
    }
    // Looked up after the wait, so a failure queued while the call was held still applies. For a
    // step without failures this just creates an empty queue.
    auto &queued = script->failures[call.step];
    if (!queued.empty()) {
        const std::exception_ptr failure = queued.front();
        // Removed before the throw, so one queued failure hits one call and a retry of the same
        // step gets through.
        queued.pop_front();
        std::rethrow_exception(failure);
    }
    const auto scripted = script->answers.find(call.step);
    // Unlike a failure, a scripted answer is not used up: it serves every later call of its step.
    co_return scripted == script->answers.end() ? sessionAnswer : scripted->second;
}

// Runs the raw call for its recording, holding and failing, drops its bytes and gives the scripted
// outcome instead. The outcome is read after the call, so a change made during a hold counts.
QCoro::Task<EmailStartOutcome> startAnswer(std::shared_ptr<Script> script, QCoro::Task<QByteArray> call)
{
    (void)co_await std::move(call);
    co_return script->startOutcome;
}

// Turns a raw call into one without a result. A scripted failure still comes out of the co_await
// and reaches the flow.
QCoro::Task<void> noAnswer(QCoro::Task<QByteArray> task)
{
    (void)co_await std::move(task);
}

// Maps each service method to a step name. Those names are the keys for Script's failures and
// answers, so a test has to spell them exactly as here; a misspelt key would simply have no
// effect.
class FakeService final : public EmailAuthServing
{
public:
    explicit FakeService(std::shared_ptr<Script> script)
        : m_script(std::move(script))
    {
    }

    QCoro::Task<EmailStartOutcome> start(QString email) const override
    {
        // The inner call is started while the arguments are built. QCoro tasks run at once up to
        // their first real wait, so the call is on record before start() returns.
        return startAnswer(m_script, answer(m_script, {QStringLiteral("start"), {email}}));
    }
    QCoro::Task<QByteArray> signIn(QString email, QString password) const override
    {
        return answer(m_script, {QStringLiteral("sign-in"), {email, password}});
    }
    QCoro::Task<void> signUp(QString email, QString password) const override
    {
        return noAnswer(answer(m_script, {QStringLiteral("sign-up"), {email, password}}));
    }
    QCoro::Task<QByteArray> confirm(QString email, QString code, QString password) const override
    {
        return answer(m_script, {QStringLiteral("confirm"), {email, code, password}});
    }
    QCoro::Task<void> resend(QString email) const override
    {
        return noAnswer(answer(m_script, {QStringLiteral("resend"), {email}}));
    }
    QCoro::Task<void> forgot(QString email) const override
    {
        return noAnswer(answer(m_script, {QStringLiteral("forgot"), {email}}));
    }
    QCoro::Task<QByteArray> reset(QString email, QString code, QString password) const override
    {
        return answer(m_script, {QStringLiteral("reset"), {email, code, password}});
    }
    QCoro::Task<QByteArray> setName(QString name, QString refreshToken, QString accessToken) const override
    {
        // The refresh token comes before the access token here, and the expected name call in the
        // tests lists them in that order.
        return answer(m_script, {QStringLiteral("name"), {name, refreshToken, accessToken}});
    }

private:
    // The service methods are const, yet they can record calls because constness stops at the
    // pointer and does not reach the Script behind it.
    std::shared_ptr<Script> m_script;
};

// The answers handed to `complete`, and an error it throws when one is set.
struct Completions
{
    std::vector<QByteArray> answers;
    // Stays set once assigned, so every later completion fails too until a test clears it.
    std::exception_ptr failure;
};

// A coroutine, so that the failure is delivered when the flow awaits the completion and not thrown
// out of the recorder's call.
QCoro::Task<void> completeWith(std::exception_ptr failure)
{
    if (failure)
        std::rethrow_exception(failure);
    // This statement is what makes the function a coroutine; without it the rethrow above would
    // leave the call directly.
    co_return;
}

// Public, so that the tables' set-up functions can drive the fixture.
class EmailSignInFlowTest : public ::testing::Test
{
public:
    // Counts the hand-overs of this first flow. Flows that a test builds later do not get the
    // handler, so signedIn says nothing about them.
    EmailSignInFlowTest()
    {
        flow->setOnSignedIn([this] { ++signedIn; });
    }

    // Captures the shared Completions and not the fixture. The answer is stored before the failure
    // is raised, so a failing completion still shows up in answers.
    [[nodiscard]] static EmailSignInFlow::Completion recorder(std::shared_ptr<Completions> completions)
    {
        return [completions](QByteArray answer) {
            completions->answers.push_back(answer);
            return completeWith(completions->failure);
        };
    }

    void run(QCoro::Task<void> task) { runCoro(std::move(task)); }

    // Drives a new sign-up to the code step.
    void reachCodeStep()
    {
        // Has to be set before continueWithEmail(), whose start call reads it.
        script->startOutcome = EmailStartOutcome::create();
        flow->setEmail(QStringLiteral("ada@example.com"));
        run(flow->continueWithEmail());
        flow->setPassword(goodPassword);
        run(flow->createAccount());
        // A failed ASSERT leaves this helper but not the calling test, whose later checks then run
        // from the wrong step.
        ASSERT_EQ(flow->step(), Step(Kind::code));
    }

    // Drives a password reset to the reset step.
    void reachResetStep()
    {
        // Relies on the Script's default start outcome, password, because the way to the forgot
        // step used here begins there.
        flow->setEmail(QStringLiteral("ada@example.com"));
        run(flow->continueWithEmail());
        flow->showForgotPassword();
        run(flow->sendResetCode());
        ASSERT_EQ(flow->step(), Step(Kind::reset));
    }

    // The complete end state of a sign-in: back on the email step with the fields, errors, tokens
    // and countdown gone. It expects exactly one hand-over, so it fits tests that keep the
    // fixture's own flow and sign in once.
    void expectSignedIn()
    {
        EXPECT_EQ(flow->step(), Step(Kind::email));
        EXPECT_EQ(flow->email(), QString());
        EXPECT_EQ(flow->password(), QString());
        EXPECT_EQ(flow->code(), QString());
        EXPECT_EQ(flow->name(), QString());
        EXPECT_EQ(flow->errorMessage(), std::nullopt);
        EXPECT_EQ(flow->resendAvailableIn(), 0);
        EXPECT_EQ(flow->pendingSignUp(), std::nullopt);
        EXPECT_EQ(flow->resetEmail(), std::nullopt);
        EXPECT_EQ(flow->nameTokens(), std::nullopt);
        EXPECT_FALSE(flow->isWorking());
        // Shows that the countdown's timer itself is gone, not just that the displayed value is 0.
        EXPECT_EQ(clock.pendingCount(), 0u);
        EXPECT_EQ(signedIn, 1);
    }

    // Declared before the flow for two reasons: the flow's initialiser uses the clock, script and
    // completions, and members are destroyed in reverse order, so the flow goes before the clock
    // it was given.
    FakeAuthClock clock;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<Completions> completions = std::make_shared<Completions>();
    std::unique_ptr<EmailSignInFlow> flow =
        std::make_unique<EmailSignInFlow>(std::make_shared<FakeService>(script), recorder(completions), clock);
    int signedIn = 0;
};

TEST_F(EmailSignInFlowTest, SignsInWithAPassword)
{
    QSignalSpy stepChanges(flow.get(), &EmailSignInFlow::stepChanged);
    QSignalSpy working(flow.get(), &EmailSignInFlow::isWorkingChanged);
    flow->setEmail(QStringLiteral("  ada@example.com\n"));
    run(flow->continueWithEmail());
    EXPECT_EQ(flow->step(), Step(Kind::password));
    // Continuing writes the trimmed address back into the field. Asking for a reset code treats
    // the field differently and leaves it as typed.
    EXPECT_EQ(flow->email(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(stepChanges.size(), 1);
    EXPECT_EQ(working.size(), 2); // raised for the call, lowered after it

    // Blanks are a password like any other.
    flow->setPassword(QStringLiteral("   "));
    run(flow->signIn());
    EXPECT_EQ(script->calls, (std::vector<Call>{{QStringLiteral("start"), {QStringLiteral("ada@example.com")}},
                                                {QStringLiteral("sign-in"),
                                                 {QStringLiteral("ada@example.com"), QStringLiteral("   ")}}}));
    EXPECT_EQ(completions->answers, std::vector<QByteArray>{sessionAnswer});
    expectSignedIn();
}

// Covers the longest path, with two completions: one for the confirm answer, which already signs
// in, and one for the name answer, after which the surface is handed over.
TEST_F(EmailSignInFlowTest, CreatesAnAccountThenNamesIt)
{
    reachCodeStep();
    EXPECT_EQ(flow->password(), QString());
    // The password field is emptied on this step, but the confirm call needs the password again,
    // so it is kept with the address it belongs to.
    EXPECT_EQ(flow->pendingSignUp(), (EmailSignInFlow::PendingSignUp{QStringLiteral("ada@example.com"), goodPassword}));
    EXPECT_EQ(flow->resendAvailableIn(), 30);

    // Blanks inside the code are dropped as well as those around it, so " 123 456\n" is sent as
    // 123456.
    flow->setCode(QStringLiteral(" 123 456\n"));
    run(flow->verifyCode());
    EXPECT_EQ(script->calls.back(), (Call{QStringLiteral("confirm"),
                                          {QStringLiteral("ada@example.com"), QStringLiteral("123456"), goodPassword}}));
    // Signed in by now, but the surface stays open for the name.
    EXPECT_EQ(completions->answers, std::vector<QByteArray>{sessionAnswer});
    EXPECT_EQ(flow->step(), Step(Kind::name));
    EXPECT_EQ(flow->nameTokens(), (EmailSignInFlow::SessionTokens{QStringLiteral("acc-1"), QStringLiteral("eml1.ref-1")}));
    EXPECT_EQ(flow->pendingSignUp(), std::nullopt);
    EXPECT_EQ(flow->resendAvailableIn(), 0);
    EXPECT_EQ(signedIn, 0);

    // Distinct bytes, so the check on the last completion proves that the name answer was handed
    // on and not the confirm answer a second time.
    script->answers[QStringLiteral("name")] = "named";
    flow->setName(QStringLiteral("  Ada Lovelace "));
    run(flow->saveName());
    EXPECT_EQ(script->calls.back(), (Call{QStringLiteral("name"), {QStringLiteral("Ada Lovelace"),
                                                                   QStringLiteral("eml1.ref-1"), QStringLiteral("acc-1")}}));
    EXPECT_EQ(completions->answers.back(), QByteArray("named"));
    expectSignedIn();
}

TEST_F(EmailSignInFlowTest, ResetsAForgottenPassword)
{
    flow->setEmail(QStringLiteral("ada@example.com"));
    run(flow->continueWithEmail());
    flow->setPassword(QStringLiteral("wrong"));
    flow->showForgotPassword();
    EXPECT_EQ(flow->step(), Step(Kind::forgot));
    EXPECT_EQ(flow->password(), QString());

    // The call gets the trimmed address; the field keeps what was typed.
    flow->setEmail(QStringLiteral(" grace@example.com "));
    run(flow->sendResetCode());
    EXPECT_EQ(script->calls.back(), (Call{QStringLiteral("forgot"), {QStringLiteral("grace@example.com")}}));
    EXPECT_EQ(flow->email(), QStringLiteral(" grace@example.com "));
    EXPECT_EQ(flow->step(), Step(Kind::reset));
    EXPECT_EQ(flow->resetEmail(), QStringLiteral("grace@example.com"));
    EXPECT_EQ(flow->resendAvailableIn(), 30);

    flow->setCode(QStringLiteral("654 321"));
    flow->setPassword(goodPassword);
    run(flow->resetPassword());
    // The address comes from resetEmail, as the blanks still in the email field show.
    EXPECT_EQ(script->calls.back(), (Call{QStringLiteral("reset"), {QStringLiteral("grace@example.com"),
                                                                    QStringLiteral("654321"), goodPassword}}));
    // A reset signs in with its own answer and has no name step, so there is a single completion.
    EXPECT_EQ(completions->answers.size(), 1u);
    expectSignedIn();
}

TEST_F(EmailSignInFlowTest, StartCanSendTheUserToAProvider)
{
    script->startOutcome = EmailStartOutcome::withProvider(HostedAuthProvider::microsoft);
    flow->setEmail(QStringLiteral("ada@example.com"));
    // Typed before the start call, to show that moving to a provider clears a password the user no
    // longer needs.
    flow->setPassword(QStringLiteral("left over"));
    run(flow->continueWithEmail());
    EXPECT_EQ(flow->step(), Step::withProvider(HostedAuthProvider::microsoft));
    // The provider is part of a step's equality, so the check above cannot pass with the wrong
    // one.
    EXPECT_NE(flow->step(), Step::withProvider(HostedAuthProvider::google));
    EXPECT_EQ(flow->password(), QString());
    EXPECT_EQ(flow->errorMessage(), std::nullopt);
}

// Each case brings a flow to a step with one faulty input and runs the operation. The message must
// appear while the step, the typed address and the number of calls stay as they were.
TEST_F(EmailSignInFlowTest, InputProblemsNeverReachTheServer)
{
    struct Case
    {
        const char *name;
        std::function<void(EmailSignInFlowTest &)> setUp;
        std::function<QCoro::Task<void>(EmailSignInFlow &)> operation;
        QString message;
    };
    const auto atPassword = [](EmailSignInFlowTest &t) {
        t.flow->setEmail(QStringLiteral("ada@example.com"));
        t.run(t.flow->continueWithEmail());
    };
    // The two name limits are tested at blank and at 51 characters, one over the 50 allowed. The
    // name cases run from the email step, so "Ada" passes the length check and then fails with the
    // generic message because no tokens are held.
    const Case cases[] = {
        {"bad address", [](EmailSignInFlowTest &t) { t.flow->setEmail(QStringLiteral("ada@example")); },
         [](EmailSignInFlow &f) { return f.continueWithEmail(); }, QStringLiteral("Enter a valid email address.")},
        {"empty password", atPassword, [](EmailSignInFlow &f) { return f.signIn(); },
         QStringLiteral("Enter your password.")},
        {"weak new password",
         [&](EmailSignInFlowTest &t) {
             atPassword(t);
             t.flow->setPassword(QStringLiteral("abcdefghij1!"));
         },
         [](EmailSignInFlow &f) { return f.createAccount(); }, QStringLiteral("Choose a password that meets every rule.")},
        {"blank at the end",
         [&](EmailSignInFlowTest &t) {
             atPassword(t);
             // A blank at the end gets its own message rather than the one about the rules, so the
             // user learns what to remove.
             t.flow->setPassword(QStringLiteral("Abcdefghij1 "));
         },
         [](EmailSignInFlow &f) { return f.createAccount(); },
         QStringLiteral("Remove the space at the start or end of the password.")},
        {"short code",
         [](EmailSignInFlowTest &t) {
             t.reachCodeStep();
             t.flow->setCode(QStringLiteral("12345"));
         },
         [](EmailSignInFlow &f) { return f.verifyCode(); }, QStringLiteral("Enter the 6-digit code.")},
        {"blank name", [](EmailSignInFlowTest &t) { t.flow->setName(QStringLiteral(" \t ")); },
         [](EmailSignInFlow &f) { return f.saveName(); }, QStringLiteral("Enter a name of 1 to 50 characters.")},
        {"long name", [](EmailSignInFlowTest &t) { t.flow->setName(QString(51, u'n')); },
         [](EmailSignInFlow &f) { return f.saveName(); }, QStringLiteral("Enter a name of 1 to 50 characters.")},
        {"name without tokens", [](EmailSignInFlowTest &t) { t.flow->setName(QStringLiteral("Ada")); },
         [](EmailSignInFlow &f) { return f.saveName(); }, genericMessage},
        {"bad reset address", [](EmailSignInFlowTest &t) { t.flow->setEmail(QStringLiteral("ada@@example.com")); },
         [](EmailSignInFlow &f) { return f.sendResetCode(); }, QStringLiteral("Enter a valid email address.")},
        {"bad reset code",
         [](EmailSignInFlowTest &t) {
             t.reachResetStep();
             // Six characters, but one is a letter: the right length alone is not enough.
             t.flow->setCode(QStringLiteral("12345x"));
             t.flow->setPassword(goodPassword);
         },
         [](EmailSignInFlow &f) { return f.resetPassword(); }, QStringLiteral("Enter the 6-digit code.")},
        {"weak reset password",
         [](EmailSignInFlowTest &t) {
             t.reachResetStep();
             t.flow->setCode(QStringLiteral("123456"));
             t.flow->setPassword(QStringLiteral("Abcdefghij1"));
         },
         [](EmailSignInFlow &f) { return f.resetPassword(); }, QStringLiteral("Choose a password that meets every rule.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The script is replaced first because the new flow's service is built around it. A flow
        // left on the old script would send calls the checks below cannot see.
        script = std::make_shared<Script>();
        flow = std::make_unique<EmailSignInFlow>(std::make_shared<FakeService>(script), recorder(completions), clock);
        c.setUp(*this);
        const Step before = flow->step();
        const QString typedEmail = flow->email();
        // Taken after the set-up, whose own calls must not count. For the reset cases start and
        // forgot have already been sent, so the number has to stay at 2.
        const std::size_t sent = script->calls.size();
        run(c.operation(*flow));
        EXPECT_EQ(flow->errorMessage(), c.message);
        EXPECT_EQ(script->calls.size(), sent);
        EXPECT_EQ(flow->step(), before);
        EXPECT_EQ(flow->email(), typedEmail);
        EXPECT_FALSE(flow->isWorking());
    }
}

// A valid code is useless without the address it was sent to. With no sign-up or reset pending,
// both operations return to the email step, keep the typed address and send nothing.
TEST_F(EmailSignInFlowTest, StepsWithoutTheirAddressStartOver)
{
    flow->setEmail(QStringLiteral("ada@example.com"));
    flow->setCode(QStringLiteral("123456"));
    run(flow->verifyCode());
    EXPECT_EQ(flow->step(), Step(Kind::email));
    EXPECT_EQ(flow->code(), QString());
    EXPECT_EQ(flow->email(), QStringLiteral("ada@example.com"));

    // Typed again because the first attempt cleared it.
    flow->setCode(QStringLiteral("123456"));
    flow->setPassword(goodPassword);
    run(flow->resetPassword());
    EXPECT_EQ(flow->step(), Step(Kind::email));
    EXPECT_TRUE(script->calls.empty());
}

// A sign-up refused with account_exists does not stay on the create step. It moves to the password
// step with the server's message, drops the new password and starts no countdown.
TEST_F(EmailSignInFlowTest, ExistingAccountMovesToItsPassword)
{
    script->startOutcome = EmailStartOutcome::create();
    script->fail(QStringLiteral("sign-up"),
                 EmailAuthFailure(QStringLiteral("account_exists"), QStringLiteral("You already have an account.")));
    flow->setEmail(QStringLiteral("ada@example.com"));
    run(flow->continueWithEmail());
    flow->setPassword(goodPassword);
    run(flow->createAccount());
    EXPECT_EQ(flow->step(), Step(Kind::password));
    EXPECT_EQ(flow->errorMessage(), QStringLiteral("You already have an account."));
    EXPECT_EQ(flow->password(), QString());
    EXPECT_EQ(flow->pendingSignUp(), std::nullopt);
    EXPECT_EQ(flow->resendAvailableIn(), 0);
}

TEST_F(EmailSignInFlowTest, FailuresArePresentedByKind)
{
    using RKind = AccountRestriction::Kind;
    const auto failure = [](auto error) { return std::make_exception_ptr(error); };
    struct Case
    {
        const char *name;
        std::exception_ptr error;
        // Empty when the failure must leave no message at all, as for a cancelled request.
        std::optional<QString> message;
    };
    // Server texts are shown as they are, except for a ban, where a fixed sentence replaces the
    // reason "Spam."; a suspension does show its reason. The uses_provider code without a provider
    // has nowhere to lead, so it is treated as a plain message.
    const Case cases[] = {
        {"server message", failure(EmailAuthFailure(QStringLiteral("wrong_password"), QStringLiteral("Wrong password."))),
         QStringLiteral("Wrong password.")},
        {"offline", failure(EmailAuthFailure::offline()),
         QStringLiteral("You're offline. Check your connection and try again.")},
        {"provider code without a provider",
         failure(EmailAuthFailure(QStringLiteral("uses_provider"), QStringLiteral("Use your other sign-in."))),
         QStringLiteral("Use your other sign-in.")},
        {"banned", failure(AccountRestriction::make(RKind::banned, QStringLiteral("Spam."))),
         QStringLiteral("This account can't sign in. Contact support.")},
        {"suspended", failure(AccountRestriction::make(RKind::suspended, QStringLiteral("Unpaid invoice."))),
         QStringLiteral("Unpaid invoice.")},
        {"signed out", failure(AccountRestriction::make(RKind::signedOut)),
         QStringLiteral("You have been signed out. Please sign in again.")},
        {"cancelled", failure(TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("cancelled"))),
         std::nullopt},
        {"other transport error", failure(TransportError(QNetworkReply::ProtocolFailure, QStringLiteral("x"))),
         genericMessage},
        {"anything else", failure(std::runtime_error("boom")), genericMessage},
    };
    flow->setEmail(QStringLiteral("ada@example.com"));
    run(flow->continueWithEmail());
    // One flow serves all cases, since each failure leaves it on the password step and ready to
    // retry. The cancelled case follows one with a message, so it also shows that a new attempt
    // clears the old text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Queued directly because the error is already an exception pointer; fail() would wrap the
        // pointer itself and the flow would see an unknown type.
        script->failures[QStringLiteral("sign-in")].push_back(c.error);
        flow->setPassword(QStringLiteral("pw"));
        run(flow->signIn());
        EXPECT_EQ(flow->errorMessage(), c.message);
        EXPECT_EQ(flow->step(), Step(Kind::password));
        EXPECT_EQ(flow->password(), QStringLiteral("pw"));
        EXPECT_FALSE(flow->isWorking());
    }
    EXPECT_TRUE(completions->answers.empty());
}

// With a provider attached, the same refusal code changes the step and shows no message. Leaving
// the code step this way also has to end the sign-up and its countdown.
TEST_F(EmailSignInFlowTest, ProviderRefusalOnAnyStepLeadsToTheProvider)
{
    reachCodeStep();
    script->fail(QStringLiteral("confirm"),
                 EmailAuthFailure(QStringLiteral("uses_provider"), QStringLiteral("Use Apple."), HostedAuthProvider::apple));
    flow->setCode(QStringLiteral("123456"));
    run(flow->verifyCode());
    EXPECT_EQ(flow->step(), Step::withProvider(HostedAuthProvider::apple));
    EXPECT_EQ(flow->errorMessage(), std::nullopt);
    EXPECT_EQ(flow->code(), QString());
    EXPECT_EQ(flow->pendingSignUp(), std::nullopt);
    EXPECT_EQ(flow->resendAvailableIn(), 0);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

// The confirm call succeeds and then handing over the session fails. The account exists by then,
// so the flow goes to the password step instead of asking for the code again.
TEST_F(EmailSignInFlowTest, CompletionFailureAfterConfirmAsksForThePassword)
{
    reachCodeStep();
    completions->failure = std::make_exception_ptr(EmailAuthFailure::unknown());
    // Edited after the code was sent, to show that the flow restores the address that was really
    // confirmed.
    flow->setEmail(QStringLiteral("edited@example.com"));
    flow->setCode(QStringLiteral("123456"));
    run(flow->verifyCode());
    EXPECT_EQ(completions->answers.size(), 1u);
    EXPECT_EQ(flow->step(), Step(Kind::password));
    EXPECT_EQ(flow->email(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(flow->errorMessage(), QStringLiteral("Your account is ready. Sign in with your password."));
    EXPECT_EQ(flow->nameTokens(), std::nullopt);
    EXPECT_FALSE(flow->isWorking());
    EXPECT_EQ(signedIn, 0);
}

// Tokens are kept only as a pair of non-empty strings. The cases lack the refresh token, leave it
// empty, give it as a number, or are not JSON; the completion accepts each, so the flow still
// reaches the name step.
TEST_F(EmailSignInFlowTest, ConfirmAnswerWithoutBothTokensKeepsNone)
{
    const QByteArray answers[] = {
        R"({"access_token":"acc-1"})",
        R"({"access_token":"acc-1","refresh_token":""})",
        R"({"access_token":"acc-1","refresh_token":7})",
        "not json",
    };
    for (const QByteArray &confirmAnswer : answers) {
        SCOPED_TRACE(confirmAnswer.constData());
        script = std::make_shared<Script>();
        flow = std::make_unique<EmailSignInFlow>(std::make_shared<FakeService>(script), recorder(completions), clock);
        reachCodeStep();
        script->answers[QStringLiteral("confirm")] = confirmAnswer;
        flow->setCode(QStringLiteral("123456"));
        run(flow->verifyCode());
        EXPECT_EQ(flow->step(), Step(Kind::name));
        EXPECT_EQ(flow->nameTokens(), std::nullopt);

        flow->setName(QStringLiteral("Ada"));
        run(flow->saveName());
        EXPECT_EQ(flow->errorMessage(), genericMessage);
        // The last call is still confirm, so saving the name failed before anything was sent.
        EXPECT_EQ(script->steps().back(), QStringLiteral("confirm"));
    }
}

TEST_F(EmailSignInFlowTest, ResendWaitsForTheCountdown)
{
    reachCodeStep();
    // The countdown is a one-second timer set again at each tick, not a single timer of 30
    // seconds.
    EXPECT_EQ(clock.pendingDelays(), std::vector<std::chrono::milliseconds>{1s});

    clock.advance(1s);
    EXPECT_EQ(flow->resendAvailableIn(), 29);
    // With 29 seconds left this returns without a call or a new countdown.
    run(flow->resendCode());
    EXPECT_EQ(script->steps().count(QStringLiteral("resend")), 0);

    QSignalSpy countdown(flow.get(), &EmailSignInFlow::resendAvailableInChanged);
    clock.advance(29s);
    EXPECT_EQ(countdown.size(), 29); // one change a second, down to 0
    EXPECT_EQ(flow->resendAvailableIn(), 0);
    EXPECT_EQ(clock.pendingCount(), 0u);

    run(flow->resendCode());
    EXPECT_EQ(script->calls.back(), (Call{QStringLiteral("resend"), {QStringLiteral("ada@example.com")}}));
    EXPECT_EQ(flow->resendAvailableIn(), 30);
    EXPECT_EQ(flow->step(), Step(Kind::code));
}

// The time left is worked out from the deadline and not by counting ticks, so a late tick or a
// clock that jumps corrects itself.
TEST_F(EmailSignInFlowTest, LateTickShowsTheTrueRemainingTime)
{
    reachCodeStep();
    const QDateTime started = clock.now();
    // The tick due after one second runs five and a half seconds late.
    clock.setNow(started.addMSecs(5'500));
    clock.advance(0ms);
    // 30 s less 5.5 s leaves 24.5 s, shown as 25 after a single tick; counting ticks would show
    // 29.
    EXPECT_EQ(flow->resendAvailableIn(), 25);

    // A tick a hair before a whole second does not show one second too many.
    clock.setNow(started.addMSecs(28'999));
    clock.advance(0ms);
    // 1.001 s are left here. Plain rounding up would show 2.
    EXPECT_EQ(flow->resendAvailableIn(), 1);

    // A clock that jumped past the deadline ends the countdown at the next tick.
    clock.setNow(started.addSecs(60));
    clock.advance(1s);
    EXPECT_EQ(flow->resendAvailableIn(), 0);
    EXPECT_EQ(flow->resendDeadline(), std::nullopt);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(EmailSignInFlowTest, ResendOnTheResetStepSendsTheResetCodeAgain)
{
    reachResetStep();
    clock.advance(30s);
    // Queued after the reset step was reached, so it hits the first resend and not the forgot call
    // that led here.
    script->fail(QStringLiteral("forgot"), EmailAuthFailure(QStringLiteral("rate_limited"), QStringLiteral("Slow down.")));
    run(flow->resendCode());
    EXPECT_EQ(flow->errorMessage(), QStringLiteral("Slow down."));
    // A failed resend starts no countdown, which lets the user try again at once.
    EXPECT_EQ(flow->resendAvailableIn(), 0);

    run(flow->resendCode());
    EXPECT_EQ(flow->errorMessage(), std::nullopt);
    // The three forgot calls are the one that reached this step, the refused resend and the one
    // that succeeded.
    EXPECT_EQ(script->steps(), (QStringList{"start", "forgot", "forgot", "forgot"}));
    EXPECT_EQ(script->calls.back().arguments, QStringList{QStringLiteral("ada@example.com")});
    EXPECT_EQ(flow->resendAvailableIn(), 30);

    // Nothing to resend anywhere else.
    flow->useDifferentEmail();
    run(flow->resendCode());
    EXPECT_EQ(script->calls.size(), 4u);
}

TEST_F(EmailSignInFlowTest, GoBackByStep)
{
    struct Case
    {
        const char *name;
        std::function<void(EmailSignInFlowTest &)> reach;
        Kind expected;
    };
    const auto toStart = [](Kind start) {
        // Captures the kind by value, since the returned function is called after toStart has
        // ended. Kinds other than create and provider get the password outcome.
        return [start](EmailSignInFlowTest &t) {
            t.script->startOutcome = start == Kind::create ? EmailStartOutcome::create()
                                     : start == Kind::provider
                                         ? EmailStartOutcome::withProvider(HostedAuthProvider::google)
                                         : EmailStartOutcome::password();
            t.flow->setEmail(QStringLiteral("ada@example.com"));
            t.run(t.flow->continueWithEmail());
        };
    };
    // Code leads back to create and reset back to forgot, the steps from which a new code can be
    // requested; the others in the table go to email or password.
    const Case cases[] = {
        {"password", toStart(Kind::password), Kind::email},
        {"create", toStart(Kind::create), Kind::email},
        {"provider", toStart(Kind::provider), Kind::email},
        {"code", [](EmailSignInFlowTest &t) { t.reachCodeStep(); }, Kind::create},
        {"forgot",
         [&](EmailSignInFlowTest &t) {
             toStart(Kind::password)(t);
             t.flow->showForgotPassword();
         },
         Kind::password},
        {"reset", [](EmailSignInFlowTest &t) { t.reachResetStep(); }, Kind::forgot},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        script = std::make_shared<Script>();
        flow = std::make_unique<EmailSignInFlow>(std::make_shared<FakeService>(script), recorder(completions), clock);
        c.reach(*this);
        // Filled in after the step is reached, so the checks below show that goBack() itself
        // clears them.
        flow->setPassword(QStringLiteral("typed"));
        flow->setCode(QStringLiteral("123"));
        flow->goBack();
        EXPECT_EQ(flow->step(), Step(c.expected));
        EXPECT_EQ(flow->password(), QString());
        EXPECT_EQ(flow->code(), QString());
        EXPECT_EQ(flow->errorMessage(), std::nullopt);
        EXPECT_EQ(flow->email(), QStringLiteral("ada@example.com")); // the address field is kept
        EXPECT_EQ(flow->pendingSignUp(), std::nullopt);
        EXPECT_EQ(flow->resetEmail(), std::nullopt);
        EXPECT_EQ(flow->resendAvailableIn(), 0);
        EXPECT_EQ(clock.pendingCount(), 0u);
    }
}

TEST_F(EmailSignInFlowTest, EmailAndNameStepsIgnoreGoBack)
{
    flow->setPassword(QStringLiteral("typed"));
    flow->goBack();
    EXPECT_EQ(flow->step(), Step(Kind::email));
    // On this step goBack() returns without even clearing the fields, unlike on the steps in the
    // table above.
    EXPECT_EQ(flow->password(), QStringLiteral("typed"));

    reachCodeStep();
    flow->setCode(QStringLiteral("123456"));
    run(flow->verifyCode());
    flow->setName(QStringLiteral("Ada"));
    flow->goBack();
    EXPECT_EQ(flow->step(), Step(Kind::name));
    EXPECT_EQ(flow->name(), QStringLiteral("Ada"));
    // The tokens have to survive, because saveName() cannot send its call without them.
    EXPECT_TRUE(flow->nameTokens().has_value());
}

TEST_F(EmailSignInFlowTest, OneStepAtATime)
{
    flow->setEmail(QStringLiteral("ada@example.com"));
    run(flow->continueWithEmail());
    flow->setPassword(QStringLiteral("pw"));
    // Set after the start call has finished, so sign-in is the one call that waits.
    script->holdCalls();
    // The task runs at once up to the held call, so the flow is already working before anything
    // awaits it. The task is kept so that it can be finished after the release.
    QCoro::Task<void> signingIn = flow->signIn();
    ASSERT_TRUE(flow->isWorking());

    // Every other step returns at once and sends nothing...
    run(flow->continueWithEmail());
    run(flow->createAccount());
    run(flow->sendResetCode());
    run(flow->resendCode());
    EXPECT_EQ(script->steps(), (QStringList{"start", "sign-in"}));
    EXPECT_TRUE(flow->isWorking());
    // ...while the immediate ones act, and the step still ends as it should.
    flow->showForgotPassword();
    EXPECT_EQ(flow->step(), Step(Kind::forgot));

    script->release();
    run(std::move(signingIn));
    // The user had moved to the forgot step meanwhile, yet a successful sign-in still resets the
    // flow and hands over.
    expectSignedIn();
}

// The verifying coroutine outlives its flow. It has to notice this when it resumes, end normally
// and leave the late answer alone: no completion is called for a flow that is gone.
TEST_F(EmailSignInFlowTest, FlowMayGoAwayWhileAStepRuns)
{
    reachCodeStep();
    flow->setCode(QStringLiteral("123456"));
    script->holdCalls();
    QCoro::Task<void> verifying = flow->verifyCode();
    flow.reset();
    EXPECT_EQ(clock.pendingCount(), 0u); // the countdown went with it

    script->release();
    run(std::move(verifying));
    EXPECT_TRUE(completions->answers.empty());
}

TEST_F(EmailSignInFlowTest, SignedInHandOverMayDiscardTheFlow)
{
    // Replaces the fixture's handler, so it does the counting itself. The reset comes last because
    // it destroys the flow that was given this handler.
    flow->setOnSignedIn([this] {
        ++signedIn;
        flow.reset();
    });
    flow->setEmail(QStringLiteral("ada@example.com"));
    run(flow->continueWithEmail());
    flow->setPassword(QStringLiteral("pw"));
    // The flow is destroyed while signIn() is still finishing, so signIn() must not touch the
    // flow's members once the handler has run.
    run(flow->signIn());
    EXPECT_FALSE(flow);
    EXPECT_EQ(signedIn, 1);
}

} // namespace
