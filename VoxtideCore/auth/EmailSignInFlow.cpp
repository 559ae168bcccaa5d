/*
 * Drives the e-mail sign-in as a state machine over the typed fields, the current step, one
 * message and a resend countdown, with setters that signal only real changes. A network step
 * checks its input, raises isWorking, awaits the service and then applies a transition or hands
 * the error to present(). What one step leaves for a later one is kept apart from the fields: the
 * pending sign-up for verifyCode(), the reset address for resetPassword(), the name tokens for
 * saveName(). Answers that carry a session go undecoded to the completion callback. m_isWorking is
 * what keeps network steps from overlapping, so a path that raises it must lower it again unless
 * the flow is gone.
 */
#include "auth/EmailSignInFlow.h"

#include "api/HTTPSession.h"
#include "auth/EmailAuthClient.h"
#include "auth/EmailAuthFailure.h"
#include "auth/EmailSignInFieldRules.h"
#include "foundation/JsonCoding.h"
#include "model/AccountRestriction.h"

#include <QPointer>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using Kind = EmailSignInFlow::Step::Kind;

QString invalidEmailMessage()
{
    return QStringLiteral("Enter a valid email address.");
}

QString invalidCodeMessage()
{
    return QStringLiteral("Enter the 6-digit code.");
}

QString genericMessage()
{
    return QStringLiteral("Something went wrong. Try again.");
}

// An exception_ptr can only be examined by rethrowing it. The result is empty both for no failure
// and for a failure of another type, so the caller must keep the pointer to tell the two apart.
std::optional<EmailAuthFailure> asEmailFailure(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const EmailAuthFailure &emailFailure) {
        return emailFailure;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// The flow reads the tokens only for the name step; the completion callback gets the same bytes
// and does its own reading.
std::optional<EmailSignInFlow::Answer> EmailSignInFlow::Answer::fromBytes(const QByteArray &bytes)
{
    const auto object = Json::parseObject(bytes);
    if (!object)
        return std::nullopt;
    try {
        return Answer{Json::optionalString(*object, QLatin1StringView("access_token")),
                      Json::optionalString(*object, QLatin1StringView("refresh_token"))};
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

// Both tokens or none: saveName() needs the access token for the header and the refresh token for
// the body, so an answer with either one missing or empty is treated as having neither.
std::optional<EmailSignInFlow::SessionTokens> EmailSignInFlow::Answer::tokens() const
{
    if (!accessToken || accessToken->isEmpty() || !refreshToken || refreshToken->isEmpty())
        return std::nullopt;
    return SessionTokens{*accessToken, *refreshToken};
}

EmailSignInFlow::EmailSignInFlow(std::shared_ptr<const EmailAuthServing> service, Completion complete,
                                 AuthClock &clock, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_complete(std::move(complete))
    , m_clock(clock)
{
}

// Puts the client under shared ownership, so that a step under way can keep it alive after the
// flow is gone.
EmailSignInFlow::EmailSignInFlow(EmailAuthClient client, Completion complete, AuthClock &clock, QObject *parent)
    : EmailSignInFlow(std::make_shared<const EmailAuthClient>(std::move(client)), std::move(complete), clock, parent)
{
}

EmailSignInFlow::~EmailSignInFlow() = default;

// --- fields -----------------------------------------------------------------

void EmailSignInFlow::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    // Emitted after the assignment, so a slot that reads the field back sees the new value.
    Q_EMIT emailChanged();
}

void EmailSignInFlow::setPassword(const QString &password)
{
    // QString treats null and empty as equal, so clearing a field that is already empty emits
    // nothing.
    if (m_password == password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

void EmailSignInFlow::setCode(const QString &code)
{
    if (m_code == code)
        return;
    m_code = code;
    Q_EMIT codeChanged();
}

void EmailSignInFlow::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

void EmailSignInFlow::setStep(Step step)
{
    if (m_step == step)
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

void EmailSignInFlow::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    Q_EMIT isWorkingChanged();
}

void EmailSignInFlow::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void EmailSignInFlow::setResendAvailableIn(int seconds)
{
    if (m_resendAvailableIn == seconds)
        return;
    m_resendAvailableIn = seconds;
    Q_EMIT resendAvailableInChanged();
}

void EmailSignInFlow::setNotice(std::optional<QString> notice)
{
    if (m_notice == notice)
        return;
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
}

// Sign-in, sign-up and reset share one password field, and sign-up and reset share one code field.
// Without this at a change of step, an old password would turn up as the new one.
void EmailSignInFlow::clearSecrets()
{
    setPassword(QString());
    setCode(QString());
}

// Leaves the address, the name and the name tokens alone: signIn() and createAccount() still need
// m_email after continueWithEmail() has called this.
void EmailSignInFlow::forgetPendingSteps()
{
    m_pendingSignUp.reset();
    m_resetEmail.reset();
    stopCountdown();
    clearSecrets();
}

// `underWay` says whether the address the code was sent to is still known. If it is not, the flow
// returns to the e-mail step; a malformed code only sets a message and keeps the step. In both
// cases nullopt tells the caller to stop before raising isWorking. White space is dropped, so "123
// 456" gives "123456", while "12345" is refused.
std::optional<QString> EmailSignInFlow::codeToConfirm(bool underWay)
{
    if (!underWay) {
        useDifferentEmail();
        return std::nullopt;
    }
    std::optional<QString> code = EmailSignInFieldRules::normalizedCode(m_code);
    if (!code)
        setErrorMessage(invalidCodeMessage());
    return code;
}

// --- asynchronous steps -----------------------------------------------------
//
// Each step runs the same frame: nothing while another runs, the old message cleared, the
// input checked before anything is sent, then the call with `isWorking` raised, and the
// transition or the failure applied once the answer is back. Every await may outlive the
// flow, so each resumes through `self` and copies what it needs beforehand.

QCoro::Task<void> EmailSignInFlow::continueWithEmail()
{
    if (m_isWorking)
        co_return;
    setErrorMessage(std::nullopt);
    const QString address = m_email.trimmed();
    if (!EmailSignInFieldRules::isValidEmail(address)) {
        setErrorMessage(invalidEmailMessage());
        co_return;
    }
    // The trimmed address goes back into the field because signIn() and createAccount() send
    // m_email as it stands.
    setEmail(address);
    setWorking(true);

    const QPointer self(this);
    // m_service goes with the flow while the call may still be running, so the coroutine holds its
    // own share.
    const auto service = m_service;
    std::exception_ptr failure;
    try {
        const EmailStartOutcome outcome = co_await service->start(address);
        if (!self)
            co_return;
        // A password typed for an earlier address must not carry over into the step shown next.
        forgetPendingSteps();
        switch (outcome.kind) {
        case EmailStartOutcome::Kind::password:
            setStep(Step{Kind::password});
            break;
        case EmailStartOutcome::Kind::create:
            setStep(Step{Kind::create});
            break;
        case EmailStartOutcome::Kind::provider:
            // The fallback matters only if a service breaks the rule that this kind carries a
            // provider; it avoids reading an empty optional.
            setStep(Step::withProvider(outcome.provider.value_or(HostedAuthProvider::email)));
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An exception jumps over the check inside the try block, so the flow may be gone here as
    // well.
    if (!self)
        co_return;
    // Does nothing after a success, when `failure` is null. isWorking falls last, so a slot woken
    // by the message or step signal cannot start another network step from inside this one.
    present(failure);
    setWorking(false);
}

QCoro::Task<void> EmailSignInFlow::signIn()
{
    if (m_isWorking)
        co_return;
    setErrorMessage(std::nullopt);
    // Not trimmed: blanks are a password like any other.
    if (m_password.isEmpty()) {
        setErrorMessage(QStringLiteral("Enter your password."));
        co_return;
    }
    setWorking(true);

    // From here completeWithSession() shows any failure and lowers isWorking. Nothing of the flow
    // may be touched after this await, since the hand-over may have destroyed it.
    co_await completeWithSession(m_service, m_service->signIn(m_email, m_password));
}

QCoro::Task<void> EmailSignInFlow::createAccount()
{
    if (m_isWorking)
        co_return;
    setErrorMessage(std::nullopt);
    if (!EmailSignInFieldRules::isAcceptablePassword(m_password)) {
        setErrorMessage(EmailSignInFieldRules::passwordProblem(m_password));
        co_return;
    }
    setWorking(true);

    const QPointer self(this);
    const auto service = m_service;
    // A snapshot, because the setters accept edits during the call: verifyCode() must confirm the
    // very address and password that were signed up.
    const PendingSignUp sent{m_email, m_password};
    std::exception_ptr failure;
    try {
        co_await service->signUp(sent.email, sent.password);
        if (!self)
            co_return;
        // clearSecrets() empties the password field next; the password lives on in this record
        // until the code is confirmed or the sign-up is given up.
        m_pendingSignUp = sent;
        clearSecrets();
        setStep(Step{Kind::code});
        startCountdown();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Looked at before present(), which would show the message but leave the flow at the create
    // step. After a success `refusal` is empty and present() has nothing to do.
    if (const auto refusal = asEmailFailure(failure); refusal && refusal->code() == u"account_exists") {
        // The address already has an account: ask for its password instead.
        clearSecrets();
        setStep(Step{Kind::password});
        setErrorMessage(refusal->message());
    } else {
        present(failure);
    }
    setWorking(false);
}

QCoro::Task<void> EmailSignInFlow::verifyCode()
{
    if (m_isWorking)
        co_return;
    setErrorMessage(std::nullopt);
    const std::optional<QString> cleanCode = codeToConfirm(m_pendingSignUp.has_value());
    if (!cleanCode)
        co_return;
    setWorking(true);

    const QPointer self(this);
    const auto service = m_service;
    // The flow may be destroyed while complete() is suspended and would take m_complete with it;
    // the copy keeps the callable alive.
    const Completion complete = m_complete;
    // codeToConfirm() gives a code only when a sign-up is pending, so the optional has a value. It
    // is copied because goBack() may reset it during the call.
    const PendingSignUp pending = *m_pendingSignUp;
    QByteArray answer;
    std::exception_ptr failure;
    try {
        answer = co_await service->confirm(pending.email, *cleanCode, pending.password);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Unless present() moves to a provider's route, the pending sign-up stays, so the user can try
    // another code.
    if (failure) {
        present(failure);
        setWorking(false);
        co_return;
    }

    // Confirming has succeeded, so the sign-up is no longer pending whatever becomes of the
    // session. `pending` still holds the address for the fallback below.
    forgetPendingSteps();
    const auto read = Answer::fromBytes(answer);
    // An answer without usable tokens does not stop the flow here: the name step still appears,
    // and saveName() then reports the generic message without a call.
    m_nameTokens = read ? read->tokens() : std::nullopt;
    // Set before the hand-over, so whoever reacts to the new session finds the flow at the name
    // step. isWorking is still raised, which makes saveName() wait until complete() has returned.
    setStep(Step{Kind::name});

    bool adopted = true;
    try {
        co_await complete(answer);
    } catch (...) {
        adopted = false;
    }
    if (!self)
        co_return;
    if (!adopted) {
        // The account exists even though its session could not be taken over: what is
        // left is an ordinary sign-in, so the failure itself is of no use to the user.
        m_nameTokens.reset();
        // The field may have been edited meanwhile, and signIn() sends m_email, so the address
        // that was signed up is put back.
        setEmail(pending.email);
        setStep(Step{Kind::password});
        setErrorMessage(QStringLiteral("Your account is ready. Sign in with your password."));
    }
    // On success the flow stays at the name step: the user is signed in, and the screens
    // keep the surface open for the name.
    setWorking(false);
}

QCoro::Task<void> EmailSignInFlow::resendCode()
{
    if (m_isWorking)
        co_return;
    // The displayed number can be a tick old; bringing it up to date first lets a wait that has
    // just run out count as over.
    updateCountdown();
    if (m_resendAvailableIn > 0)
        co_return;
    setErrorMessage(std::nullopt);

    // The step and its stored address must agree. At the reset step a new code comes from
    // forgot(), the call that sent the first one; at the code step it comes from resend().
    // Anywhere else nothing is sent.
    const bool forReset = m_step.kind == Kind::reset && m_resetEmail;
    const bool forSignUp = m_step.kind == Kind::code && m_pendingSignUp;
    if (!forReset && !forSignUp)
        co_return;
    const QString address = forReset ? *m_resetEmail : m_pendingSignUp->email;
    setWorking(true);

    const QPointer self(this);
    const auto service = m_service;
    std::exception_ptr failure;
    try {
        if (forReset)
            co_await service->forgot(address);
        else
            co_await service->resend(address);
        if (!self)
            co_return;
        // The wait starts anew only after a successful call; after a failure the count is still
        // zero and the user may retry at once.
        startCountdown();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    present(failure);
    setWorking(false);
}

QCoro::Task<void> EmailSignInFlow::saveName()
{
    if (m_isWorking)
        co_return;
    setErrorMessage(std::nullopt);
    const auto name = EmailSignInFieldRules::normalizedName(m_name);
    if (!name) {
        setErrorMessage(QStringLiteral("Enter a name of 1 to 50 characters."));
        co_return;
    }
    if (!m_nameTokens) {
        setErrorMessage(genericMessage());
        co_return;
    }
    setWorking(true);

    const SessionTokens tokens = *m_nameTokens;
    // This is where a sign-up reaches finishSignIn(): verifyCode() hands its session over but
    // stays at the name step. If the call fails, m_nameTokens is kept for another try.
    co_await completeWithSession(m_service, m_service->setName(*name, tokens.refreshToken, tokens.accessToken));
}

QCoro::Task<void> EmailSignInFlow::sendResetCode()
{
    if (m_isWorking)
        co_return;
    setErrorMessage(std::nullopt);
    // The field keeps what was typed; only the call gets the trimmed address.
    const QString address = m_email.trimmed();
    if (!EmailSignInFieldRules::isValidEmail(address)) {
        setErrorMessage(invalidEmailMessage());
        co_return;
    }
    setWorking(true);

    const QPointer self(this);
    const auto service = m_service;
    std::exception_ptr failure;
    try {
        co_await service->forgot(address);
        if (!self)
            co_return;
        // Stored because the field keeps its untrimmed text and stays editable; resendCode() and
        // resetPassword() must use the address the code went to.
        m_resetEmail = address;
        clearSecrets();
        setStep(Step{Kind::reset});
        startCountdown();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    present(failure);
    setWorking(false);
}

QCoro::Task<void> EmailSignInFlow::resetPassword()
{
    if (m_isWorking)
        co_return;
    setErrorMessage(std::nullopt);
    // The code is checked before the password, so when both are wrong the message about the code
    // is the one shown.
    const std::optional<QString> cleanCode = codeToConfirm(m_resetEmail.has_value());
    if (!cleanCode)
        co_return;
    if (!EmailSignInFieldRules::isAcceptablePassword(m_password)) {
        setErrorMessage(EmailSignInFieldRules::passwordProblem(m_password));
        co_return;
    }
    setWorking(true);

    // m_resetEmail has a value here, since codeToConfirm() returned a code. A successful reset
    // ends the flow like a sign-in, with no name step.
    co_await completeWithSession(m_service, m_service->reset(*m_resetEmail, *cleanCode, m_password));
}

// --- immediate operations ---------------------------------------------------

void EmailSignInFlow::showForgotPassword()
{
    setErrorMessage(std::nullopt);
    clearSecrets();
    setStep(Step{Kind::forgot});
}

// m_email is left in the field, so the user can correct the address instead of typing it again.
void EmailSignInFlow::useDifferentEmail()
{
    forgetPendingSteps();
    setErrorMessage(std::nullopt);
    setStep(Step{Kind::email});
}

void EmailSignInFlow::goBack()
{
    switch (m_step.kind) {
    case Kind::email:
    // The name step is reached only after the account has been confirmed, so there is no earlier
    // step to undo.
    case Kind::name:
        return;
    case Kind::provider:
    case Kind::password:
    case Kind::create:
        // Clears the secrets and the message itself, hence the return instead of the shared ending
        // below.
        useDifferentEmail();
        return;
    case Kind::code:
        // A new sign-up is needed: the pending one is forgotten.
        m_pendingSignUp.reset();
        stopCountdown();
        setStep(Step{Kind::create});
        break;
    case Kind::forgot:
        setStep(Step{Kind::password});
        break;
    case Kind::reset:
        // Without the address resetPassword() cannot run, so a new code has to be requested from
        // the forgot step.
        m_resetEmail.reset();
        stopCountdown();
        setStep(Step{Kind::forgot});
        break;
    }
    clearSecrets();
    setErrorMessage(std::nullopt);
}

// --- endings ----------------------------------------------------------------

QCoro::Task<void> EmailSignInFlow::completeWithSession(std::shared_ptr<const EmailAuthServing> service,
                                                      QCoro::Task<QByteArray> step)
{
    // `service` stays alive with the step it runs, even if this flow goes meanwhile.
    const QPointer self(this);
    const Completion complete = m_complete;
    std::exception_ptr failure;
    try {
        const QByteArray answer = co_await std::move(step);
        if (!self)
            co_return;
        // Inside the same try block as the call, so a session that cannot be taken over is shown
        // like a refused step and the flow stays where it is.
        co_await complete(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    Q_UNUSED(service);
    if (!self)
        co_return;
    // finishSignIn() returns false when the hand-over has destroyed this flow; setWorking() must
    // not run then.
    if (failure)
        present(failure);
    else if (!finishSignIn())
        co_return;
    setWorking(false);
}

// Resets the flow to an empty e-mail step before calling out, so a flow that survives is ready for
// the next sign-in. The callback comes last because no member may be used after it unless `self`
// still holds.
bool EmailSignInFlow::finishSignIn()
{
    m_nameTokens.reset();
    forgetPendingSteps();
    setEmail(QString());
    setName(QString());
    setErrorMessage(std::nullopt);
    setStep(Step{Kind::email});
    if (!m_onSignedIn)
        return true;
    // The hand-over usually closes the surface, which may destroy this flow.
    const QPointer self(this);
    // Called through a copy: if the call destroys the flow, m_onSignedIn goes too, and a
    // std::function must not be destroyed while it is running.
    const std::function<void()> onSignedIn = m_onSignedIn;
    onSignedIn();
    return !self.isNull();
}

// Sorts the stored exception by rethrowing it; the final handler catches the rest, so callers can
// go on to lower isWorking, which this method leaves to them.
void EmailSignInFlow::present(const std::exception_ptr &failure)
{
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const TransportError &error) {
        // A cancelled step is the user's own doing: nothing to say.
        if (!error.isCancellation())
            setErrorMessage(genericMessage());
    } catch (const EmailAuthFailure &emailFailure) {
        // The code alone is not enough: without a known provider there is no route to offer, so
        // the server's message is shown instead. With one, the change of step takes the place of a
        // message.
        if (emailFailure.code() == u"uses_provider" && emailFailure.provider()) {
            forgetPendingSteps();
            setStep(Step::withProvider(*emailFailure.provider()));
        } else {
            setErrorMessage(emailFailure.message());
        }
    } catch (const AccountRestriction &restriction) {
        // Shown only; recording the restriction is the sign-in manager's business.
        if (restriction.kind() == AccountRestriction::Kind::banned)
            setErrorMessage(QStringLiteral("This account can't sign in. Contact support."));
        else
            setErrorMessage(restriction.reason());
    } catch (...) {
        setErrorMessage(genericMessage());
    }
}

// --- resend countdown -------------------------------------------------------

void EmailSignInFlow::startCountdown()
{
    // The wait is stored as a point in time, not as a counter, so late or missed ticks cannot
    // lengthen it.
    m_resendDeadline = m_clock.now().addSecs(resendWaitSeconds);
    setResendAvailableIn(resendWaitSeconds);
    scheduleTick();
}

void EmailSignInFlow::scheduleTick()
{
    // The timer belongs to the flow, so a flow that is gone never ticks. Replacing the
    // timer from within its own call is allowed by the clock.
    m_countdownTick = m_clock.schedule(std::chrono::seconds(1), [this] {
        // Each tick books the next one only while time is left, so the chain ends by itself at
        // zero.
        updateCountdown();
        if (m_resendAvailableIn > 0)
            scheduleTick();
        else
            m_countdownTick.reset();
    });
}

void EmailSignInFlow::updateCountdown()
{
    // No deadline means no wait, so the count drops to zero and resendCode() may go ahead.
    if (!m_resendDeadline) {
        setResendAvailableIn(0);
        return;
    }
    // Recomputed from the deadline, so a late tick shows the true time left and may skip a
    // number. The thousandth keeps a tick that fires a hair before a whole second from
    // showing one second too many.
    const double seconds = double(m_clock.now().msecsTo(*m_resendDeadline)) / 1000.0;
    // With 28.4 seconds left this is ceil(28.399), so 29 is shown; at exactly 29 seconds it is
    // ceil(28.999), still 29. Five seconds past the deadline gives -5, which the next line turns
    // into 0.
    const double remaining = std::ceil(seconds - 0.001);
    // Bounded before the cast because converting a double beyond the range of int is undefined,
    // which could matter if the clock jumps far back.
    setResendAvailableIn(remaining < 0 ? 0 : int(std::min(remaining, double(INT_MAX))));
    if (remaining < 1)
        stopCountdown();
}

// The tick, the deadline and the displayed number are cleared together; a deadline left behind
// would let the next updateCountdown() bring the old wait back.
void EmailSignInFlow::stopCountdown()
{
    m_countdownTick.reset();
    m_resendDeadline.reset();
    setResendAvailableIn(0);
}
