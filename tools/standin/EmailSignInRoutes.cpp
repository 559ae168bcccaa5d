// The back end's e-mail sign-in: accounts with a password, six-digit codes for confirming
// a sign-up and for resetting a password, the name of a new account, and "eml1." sessions
// with their refresh. Codes are not mailed: tests read them from SignInState.
#include "standin/SignInRoutes.h"

#include "standin/RouteHelpers.h"
#include "standin/RouteJson.h"
#include "standin/StandInLog.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QRegularExpression>

namespace {

using L = QLatin1StringView;

// Unknown address and wrong password share this answer, so signInStep does not tell which of the
// two was wrong.
StandInAnswer invalidCredentials()
{
    return RouteJson::refusal(400, QStringLiteral("invalid_credentials"),
                              QStringLiteral("Incorrect email or password."));
}

// One answer for a wrong, expired, used up or absent code, and for an account that is in no state
// to use one.
StandInAnswer invalidCode()
{
    return RouteJson::refusal(400, QStringLiteral("invalid_code"),
                              QStringLiteral("That code is not right. Check the email and try again."));
}

StandInAnswer invalidPassword()
{
    return RouteJson::refusal(400, QStringLiteral("invalid_password"), QStringLiteral("Choose a stronger password."));
}

StandInAnswer accountDisabled()
{
    return RouteJson::refusal(403, QStringLiteral("account_disabled"),
                              QStringLiteral("This account has been disabled."));
}

// Answers a refresh token without a live e-mail session, a session whose account is gone, and, in
// nameStep, a session of someone other than the caller.
StandInAnswer sessionEnded()
{
    return RouteJson::refusal(401, QStringLiteral("session_ended"),
                              QStringLiteral("Your session has ended. Sign in again."));
}

// The "provider" member keeps the identifier as stored, for the client to act on; only the message
// uses the display name.
StandInAnswer usesProvider(const QString &provider)
{
    // The message names the provider as people know it.
    const QString shown = provider == u"SignInWithApple" ? QStringLiteral("Apple") : provider;
    const QString message = QStringLiteral("This email signs in with %1.").arg(shown);
    return RouteJson::answer(409, QJsonObject{{QStringLiteral("error"), QStringLiteral("uses_provider")},
                                              {QStringLiteral("message"), message},
                                              {QStringLiteral("provider"), provider}});
}

StandInAnswer done()
{
    return RouteJson::answer(200, QJsonObject());
}

bool isEmailAddress(const QString &email)
{
    static const QRegularExpression form(QStringLiteral(R"(^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$)"));
    return form.match(email).hasMatch();
}

// At least 12 user-perceived characters, the length rule of the client's checklist.
bool isStrongEnough(const QString &password)
{
    return RouteJson::graphemeCount(password) >= 12;
}

// Each address has at most one pending code: inserting under the same key replaces the earlier
// one, whatever its purpose. The last code and the count are kept apart from it, so they remain
// readable after the code is spent or dropped.
void sendCode(SignInState &signIn, const QString &key, EmailCode::Purpose purpose)
{
    EmailCode code;
    code.code = SignInState::randomDigits(6);
    code.purpose = purpose;
    code.expiresAt = signIn.now().addSecs(signIn.emailCodeLifetime.count());
    signIn.emailCodes.insert(key, code);
    signIn.lastCodeSentTo.insert(key, code.code);
    ++signIn.codeCountSentTo[key];
    // Nothing is mailed: the log is where a person at a development run reads the code.
    qCInfo(standInLog).noquote() << "e-mail code for" << key << "is" << code.code;
}

// Does nothing when no code is pending. With a limit of 3, the third wrong try erases the code,
// and from then on even the right digits are refused until a new code is sent.
void countWrongAttempt(SignInState &signIn, const QString &key)
{
    const auto code = signIn.emailCodes.find(key);
    if (code != signIn.emailCodes.end() && ++code->wrongAttempts >= signIn.emailCodeAttempts)
        signIn.emailCodes.erase(code);
}

// Spends the pending code of `key` when `given` is it: one use, within its lifetime,
// before too many wrong tries. A wrong try counts against the code.
bool spendCode(SignInState &signIn, const QString &key, EmailCode::Purpose purpose, const QString &given)
{
    const auto code = signIn.emailCodes.find(key);
    // A code of the other purpose is left untouched, and the try is not counted against it.
    if (code == signIn.emailCodes.end() || code->purpose != purpose)
        return false;
    // The lifetime excludes its end: at exactly expiresAt the code is already dead.
    if (code->expiresAt <= signIn.now()) {
        signIn.emailCodes.erase(code);
        return false;
    }
    if (code->code != given) {
        // This may erase the entry, so `code` must not be used afterwards.
        countWrongAttempt(signIn, key);
        return false;
    }
    // Erased before the caller goes on, so the code stays spent even if a later check refuses the
    // request.
    signIn.emailCodes.erase(code);
    return true;
}

// A new session of the account, or the refusal of a disabled or restricted one.
StandInAnswer startSession(StandInState &state, const EmailAccount &account)
{
    // Both refusals come before a session exists, so a refused account leaves none behind.
    if (account.disabled)
        return accountDisabled();
    if (auto restricted = SignInRoutes::restrictionRefusal(state.signIn, account.subject))
        return *restricted;
    // `session` refers to the stored session, so the e-mail and name set here stay with it. The
    // last argument of tokenAnswer is true for a session just started; nameStep and refreshStep
    // pass false for one that already existed.
    SignInSession &session = state.signIn.startSession(SignInSession::Kind::email, account.subject);
    session.email = account.email;
    session.name = account.name;
    return SignInRoutes::tokenAnswer(state, session, true);
}

// Tells the client which form to show next and changes nothing. An account that was never
// confirmed gets "create", like an unknown address, because signUpStep lets such a sign-up start
// over.
StandInAnswer startStep(const QJsonObject &body, StandInState &state)
{
    const QString email = body.value(L("email")).toString();
    if (!isEmailAddress(email.trimmed()))
        return RouteJson::refusal(400, QStringLiteral("invalid_email"), QStringLiteral("Enter a valid email address."));
    const auto account = state.signIn.emailAccounts.constFind(SignInState::emailKey(email));
    if (account != state.signIn.emailAccounts.cend() && account->provider)
        return RouteJson::answer(200, QJsonObject{{QStringLiteral("next"), QStringLiteral("provider")},
                                                  {QStringLiteral("provider"), *account->provider}});
    if (account != state.signIn.emailAccounts.cend() && account->confirmed)
        return RouteJson::answer(200, QJsonObject{{QStringLiteral("next"), QStringLiteral("password")}});
    return RouteJson::answer(200, QJsonObject{{QStringLiteral("next"), QStringLiteral("create")}});
}

// The order of the checks decides what a caller learns: that an account is unconfirmed, disabled
// or restricted is told only after the right password, whereas an account of a provider is named
// without one.
StandInAnswer signInStep(const QJsonObject &body, StandInState &state)
{
    const auto account = state.signIn.emailAccounts.constFind(SignInState::emailKey(body.value(L("email")).toString()));
    if (account == state.signIn.emailAccounts.cend())
        return invalidCredentials();
    if (account->provider)
        return usesProvider(*account->provider);
    if (account->password != body.value(L("password")).toString())
        return invalidCredentials();
    if (!account->confirmed)
        return RouteJson::refusal(400, QStringLiteral("not_confirmed"), QStringLiteral("Confirm your email first."));
    return startSession(state, *account);
}

// Starts no session: the account is stored unconfirmed, and the client must come back through
// confirmStep with the code and the same password.
StandInAnswer signUpStep(const QJsonObject &body, StandInState &state)
{
    SignInState &signIn = state.signIn;
    const QString email = body.value(L("email")).toString().trimmed();
    if (!isEmailAddress(email))
        return RouteJson::refusal(400, QStringLiteral("invalid_email"), QStringLiteral("Enter a valid email address."));
    const QString key = SignInState::emailKey(email);
    const auto existing = signIn.emailAccounts.constFind(key);
    if (existing != signIn.emailAccounts.cend() && existing->provider)
        return usesProvider(*existing->provider);
    if (existing != signIn.emailAccounts.cend() && existing->confirmed)
        return RouteJson::refusal(409, QStringLiteral("account_exists"),
                                  QStringLiteral("An account with this email already exists. Sign in instead."));
    const QString password = body.value(L("password")).toString();
    if (!isStrongEnough(password))
        return invalidPassword();
    // A sign-up that was never confirmed is replaced, code and all.
    signIn.seedEmailAccount(email, password, false);
    // Replaces the code of an earlier attempt, so that one no longer confirms anything.
    sendCode(signIn, key, EmailCode::Purpose::confirmation);
    return done();
}

StandInAnswer confirmStep(const QJsonObject &body, StandInState &state)
{
    SignInState &signIn = state.signIn;
    const QString key = SignInState::emailKey(body.value(L("email")).toString());
    const auto account = signIn.emailAccounts.find(key);
    // An address that is already confirmed is refused as well, so confirming cannot serve as a
    // second way to sign in.
    if (account == signIn.emailAccounts.end() || account->confirmed || account->provider)
        return invalidCode();
    // The password must be the one of the sign-up; a wrong one counts as a wrong try.
    if (account->password != body.value(L("password")).toString()) {
        // Password tries and code tries draw on the same allowance, so guessing the password here
        // soon uses up the code.
        countWrongAttempt(signIn, key);
        return invalidCredentials();
    }
    // Comes after the password check, so a right code is not spent on a request with a wrong
    // password.
    if (!spendCode(signIn, key, EmailCode::Purpose::confirmation, body.value(L("code")).toString()))
        return invalidCode();
    // Set before the session starts, so the address stays confirmed even when startSession refuses
    // a disabled or restricted account.
    account->confirmed = true;
    return startSession(state, *account);
}

StandInAnswer resendStep(const QJsonObject &body, StandInState &state)
{
    // Answered alike for every address, so that addresses cannot be probed.
    const QString key = SignInState::emailKey(body.value(L("email")).toString());
    const auto account = state.signIn.emailAccounts.constFind(key);
    // Only a sign-up still waiting for confirmation gets a new code, which also invalidates the
    // one before.
    if (account != state.signIn.emailAccounts.cend() && !account->confirmed && !account->provider)
        sendCode(state.signIn, key, EmailCode::Purpose::confirmation);
    return done();
}

// Like resendStep, gives the same answer whether or not a code was sent. The current password and
// sessions stay valid until resetStep succeeds.
StandInAnswer forgotStep(const QJsonObject &body, StandInState &state)
{
    const QString key = SignInState::emailKey(body.value(L("email")).toString());
    const auto account = state.signIn.emailAccounts.constFind(key);
    // An unconfirmed account gets no reset code; its way forward is resendStep or a new sign-up.
    if (account != state.signIn.emailAccounts.cend() && account->confirmed && !account->provider)
        sendCode(state.signIn, key, EmailCode::Purpose::reset);
    return done();
}

StandInAnswer resetStep(const QJsonObject &body, StandInState &state)
{
    SignInState &signIn = state.signIn;
    const QString password = body.value(L("password")).toString();
    // Checked before the code, so a weak password does not cost the user the code or one of its
    // tries.
    if (!isStrongEnough(password))
        return invalidPassword();
    const QString key = SignInState::emailKey(body.value(L("email")).toString());
    const auto account = signIn.emailAccounts.find(key);
    // spendCode must stay last in this condition: it changes state, and the short-circuit keeps it
    // from running for an account that may not reset.
    if (account == signIn.emailAccounts.end() || !account->confirmed || account->provider
        || !spendCode(signIn, key, EmailCode::Purpose::reset, body.value(L("code")).toString()))
        return invalidCode();
    // startSession checks this too, but only after the password has changed and the old sessions
    // are gone. Refusing here leaves both as they were, though the code is already spent.
    if (account->disabled)
        return accountDisabled();
    if (auto restricted = SignInRoutes::restrictionRefusal(signIn, account->subject))
        return *restricted;
    // A new password ends the sessions signed in with the old one.
    account->password = password;
    // Must precede startSession, or the new session would be revoked along with the old ones.
    signIn.revokeSessionsOf(account->subject);
    return startSession(state, *account);
}

// Needs two proofs that agree: the request's own token names the caller, and the refresh token in
// the body names the session to rename. The step reads the request itself, which is why it does
// not fit the Step signature.
StandInAnswer nameStep(const RecordedRequest &request, const QJsonObject &body, StandInState &state)
{
    SignInState &signIn = state.signIn;
    const auto caller = RouteHelpers::signedInCaller(request, state);
    if (!caller)
        return RouteJson::refusal(401, QStringLiteral("unauthorized"),
                                  QStringLiteral("Your session has ended. Sign in again."));
    SignInSession *session = signIn.liveSession(body.value(L("refreshToken")).toString(), SignInSession::Kind::email);
    // Without the subject comparison, a caller could rename another account by sending that
    // account's refresh token.
    if (!session || session->subject != caller->subject)
        return sessionEnded();
    const QString newName = body.value(L("name")).toString().trimmed();
    // Counted after trimming, so a name of spaces alone has length 0 and is refused.
    const qsizetype length = RouteJson::graphemeCount(newName);
    if (length < 1 || length > 50)
        return RouteJson::refusal(400, QStringLiteral("invalid_name"),
                                  QStringLiteral("Enter a name of 1 to 50 characters."));
    EmailAccount *account = signIn.emailAccountOf(session->subject);
    if (!account)
        return sessionEnded();
    if (account->disabled)
        return accountDisabled();
    if (auto restricted = SignInRoutes::restrictionRefusal(signIn, account->subject))
        return *restricted;
    // The account's copy serves later sign-ins and refreshes; the session's copy serves the answer
    // below.
    account->name = newName;
    session->name = newName;
    return SignInRoutes::tokenAnswer(state, *session, false);
}

// Looks the account up again on each refresh, so disabling or restricting it takes effect at the
// next refresh even while the session is live.
StandInAnswer refreshStep(const QJsonObject &body, StandInState &state)
{
    SignInState &signIn = state.signIn;
    const QString refreshToken = body.value(L("refreshToken")).toString();
    SignInSession *session =
        refreshToken.startsWith(u"eml1.") ? signIn.liveSession(refreshToken, SignInSession::Kind::email) : nullptr;
    if (!session)
        return sessionEnded();
    const EmailAccount *account = signIn.emailAccountOf(session->subject);
    if (!account)
        return sessionEnded();
    if (account->disabled)
        return accountDisabled();
    if (auto restricted = SignInRoutes::restrictionRefusal(signIn, account->subject))
        return *restricted;
    // Brings the session up to date: a name changed through another session of the account arrives
    // here.
    session->email = account->email;
    session->name = account->name;
    return SignInRoutes::tokenAnswer(state, *session, false);
}

using Step = StandInAnswer (*)(const QJsonObject &, StandInState &);

// The checks every step shares, then the step.
StandInAnswer runStep(const RecordedRequest &request, StandInState &state,
                      const std::vector<QLatin1StringView> &members, Step step)
{
    // Comes first, so while the service is switched off even a malformed request gets 503.
    if (state.signIn.emailUnavailable)
        return RouteJson::refusal(503, QStringLiteral("email_sign_in_unavailable"),
                                  QStringLiteral("Email sign-in is unavailable right now."));
    StandInAnswer refused;
    // When no body comes back, `refused` holds the answer to send. The flag is true only for the
    // name step, the one with a null `step`.
    const std::optional<QJsonObject> body = SignInRoutes::stepBody(request, step == nullptr, refused);
    if (!body)
        return refused;
    if (auto missing = SignInRoutes::missingMember(*body, members))
        return *missing;
    return step ? step(*body, state) : nameStep(request, *body, state);
}

} // namespace

// The handlers keep a reference to `state`, so it must outlive the routes registered here.
void installEmailSignInRoutes(StandInServer &server, StandInState &state)
{
    struct StepRoute
    {
        QString name;
        std::vector<QLatin1StringView> members;
        Step step; // null for "name", the one step that reads the request's token
    };
    // Each row gives the last part of the path, the body members runStep checks for, and the step.
    // A new step with the common signature needs only a row here.
    const StepRoute steps[] = {
        {QStringLiteral("start"), {L("email")}, startStep},
        {QStringLiteral("sign-in"), {L("email"), L("password")}, signInStep},
        {QStringLiteral("sign-up"), {L("email"), L("password")}, signUpStep},
        {QStringLiteral("confirm"), {L("email"), L("code"), L("password")}, confirmStep},
        {QStringLiteral("resend"), {L("email")}, resendStep},
        {QStringLiteral("forgot"), {L("email")}, forgotStep},
        {QStringLiteral("reset"), {L("email"), L("code"), L("password")}, resetStep},
        {QStringLiteral("name"), {L("name"), L("refreshToken")}, nullptr},
        {QStringLiteral("refresh"), {L("refreshToken")}, refreshStep},
    };
    for (const StepRoute &route : steps) {
        // The name goes into the pattern as it is, so it must hold no characters special to
        // regular expressions; the hyphen in "sign-in" is plain here. Members and step are copied
        // into the handler because `steps` ends with this function.
        server.addRoute("POST", QRegularExpression(QStringLiteral("^/v1/auth/email/%1$").arg(route.name)),
                        [&state, members = route.members, step = route.step](const RecordedRequest &request,
                                                                             const QRegularExpressionMatch &) {
                            return runStep(request, state, members, step);
                        });
    }
}
