// The back end's native Apple sign-in: a one-time challenge, the exchange of the Apple
// credential bound to it for a "nat1." session, its refresh and the sign-out notice.
// The stand-in cannot check Apple's signature on the identity token; it checks what it
// can: the nonce bound to the challenge, the subject, and the expiry when one is given.
#include "standin/SignInRoutes.h"

#include "auth/JWTClaims.h"
#include "auth/NativeAppleAuthorizing.h"
#include "standin/RouteJson.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QRegularExpression>

namespace {

using L = QLatin1StringView;

// Fixes the status at 400 for the challenge and token failures of the exchange; a failed refresh
// answers 401 and therefore bypasses this helper.
StandInAnswer refusal(const QString &error, const QString &message)
{
    return RouteJson::refusal(400, error, message);
}

// Shared by several different failures, so the text does not tell which check failed; the error
// code separates only challenge, token and grant.
const QString notVerified = QStringLiteral("Apple sign-in could not be verified. Please try again.");

// Starts the sign-in: the client later returns the id to `exchange`, while the nonce comes back
// only as a hash inside Apple's token.
StandInAnswer challenge(const RecordedRequest &request, StandInState &state)
{
    StandInAnswer refused;
    if (!SignInRoutes::stepBody(request, false, refused))
        return refused;
    SignInState &signIn = state.signIn;
    const QString id = SignInState::randomToken(24);
    const QString nonce = SignInState::randomToken(32);
    const qint64 lifetime = signIn.appleChallengeLifetime.count();
    // Stored as an absolute time but reported as a duration. With a lifetime of 300, a challenge
    // issued at 12:00:00 expires at 12:05:00, and at exactly that moment `exchange` already
    // refuses it.
    signIn.appleChallenges.insert(id, AppleChallenge{nonce, signIn.now().addSecs(lifetime)});
    return RouteJson::answer(200, QJsonObject{{QStringLiteral("challengeId"), id},
                                              {QStringLiteral("nonce"), nonce},
                                              {QStringLiteral("expiresIn"), lifetime}});
}

// Goes from challenge to token claims to restriction, and starts a session only once all of them
// have passed, so a refused exchange leaves no session behind.
StandInAnswer exchange(const RecordedRequest &request, StandInState &state)
{
    StandInAnswer refused;
    const std::optional<QJsonObject> body = SignInRoutes::stepBody(request, false, refused);
    if (!body)
        return refused;
    // Comes before the challenge is looked up, so a request lacking a member does not spend it.
    // The authorization code has to be present but is not used further.
    if (const auto missing =
            SignInRoutes::missingMember(*body, {L("challengeId"), L("identityToken"), L("authorizationCode")}))
        return *missing;

    SignInState &signIn = state.signIn;
    // `found` points at the stored challenge, so marking it used below lasts beyond this request.
    const auto found = signIn.appleChallenges.find(body->value(L("challengeId")).toString());
    if (found == signIn.appleChallenges.end() || found->used)
        return refusal(QStringLiteral("invalid_challenge"), notVerified);
    // Presented once, spent, whatever the outcome.
    found->used = true;
    if (found->expiresAt <= signIn.now())
        return refusal(QStringLiteral("invalid_challenge"),
                       QStringLiteral("Apple sign-in timed out. Please try again."));

    const std::optional<QJsonObject> claims = jwtClaims(body->value(L("identityToken")).toString());
    if (!claims)
        return refusal(QStringLiteral("invalid_token"), notVerified);
    // Apple puts the SHA-256 of the request's nonce, in hexadecimal, into the token.
    if (claims->value(L("nonce")).toString() != sha256Hex(found->nonce))
        return refusal(QStringLiteral("invalid_token"), notVerified);
    // Trimming serves only the blank test; the subject is built from the value as received.
    const QString appleUser = claims->value(L("sub")).toString();
    if (appleUser.trimmed().isEmpty())
        return refusal(QStringLiteral("invalid_token"), notVerified);
    // The claim is optional, but once present it must be a whole number of seconds later than now:
    // at 1000, an `exp` of 1000 is refused and 1001 passes. A fractional number converts to 0 and
    // is refused too.
    const QJsonValue expiry = claims->value(L("exp"));
    if (!expiry.isUndefined() && (!expiry.isDouble() || expiry.toInteger() <= signIn.now().toSecsSinceEpoch()))
        return refusal(QStringLiteral("invalid_token"), notVerified);

    // A `sub` of "001" becomes "apple:001".
    const QString subject = QStringLiteral("apple:") + appleUser;
    if (auto restricted = SignInRoutes::restrictionRefusal(signIn, subject))
        return *restricted;
    SignInSession &session = signIn.startSession(SignInSession::Kind::apple, subject);
    // The e-mail is set before the token answer is built from the session. A token without one
    // leaves the session's e-mail untouched.
    const QString email = claims->value(L("email")).toString();
    if (!email.isEmpty())
        session.email = email;
    return SignInRoutes::tokenAnswer(state, session, true);
}

StandInAnswer refresh(const RecordedRequest &request, StandInState &state)
{
    StandInAnswer refused;
    const std::optional<QJsonObject> body = SignInRoutes::stepBody(request, false, refused);
    if (!body)
        return refused;
    if (const auto missing = SignInRoutes::missingMember(*body, {L("refreshToken")}))
        return *missing;
    const QString refreshToken = body->value(L("refreshToken")).toString();
    // A token without the prefix is not looked up at all and ends in the same 401 as one without a
    // live Apple session.
    SignInSession *session = refreshToken.startsWith(u"nat1.")
                                 ? state.signIn.liveSession(refreshToken, SignInSession::Kind::apple)
                                 : nullptr;
    if (!session)
        return RouteJson::refusal(401, QStringLiteral("invalid_grant"), notVerified);
    // Checked again on refresh, so a restriction imposed after sign-in takes effect here.
    if (auto restricted = SignInRoutes::restrictionRefusal(state.signIn, session->subject))
        return *restricted;
    return SignInRoutes::tokenAnswer(state, *session, false);
}

// Answered with 200 whatever the body holds: the client ignores the answer and does not
// retry, and an unknown token has nothing left to end.
StandInAnswer signOut(const RecordedRequest &request, StandInState &state)
{
    const std::optional<QByteArray> client = request.header("X-Client");
    const std::optional<QByteArray> version = request.header("X-Client-Version");
    // The headers are still checked, whatever the body holds: a blank client or version counts as
    // missing, and a request carrying Authorization is refused.
    if (!client || client->trimmed().isEmpty() || !version || version->trimmed().isEmpty()
        || request.header("Authorization"))
        return SignInRoutes::invalidRequest(QStringLiteral("The request must name its client and carry no token."));
    const QString refreshToken =
        RouteJson::objectBody(request).value_or(QJsonObject()).value(L("refreshToken")).toString();
    // Recorded before the lookup, so the list also holds tokens that match no session, and an
    // entry for a body that is not an object.
    state.signIn.appleSignOuts.append(refreshToken);
    if (state.signIn.liveSession(refreshToken, SignInSession::Kind::apple))
        state.signIn.revokeRefreshToken(refreshToken);
    return RouteJson::answer(200, QJsonObject());
}

} // namespace

void installAppleSignInRoutes(StandInServer &server, StandInState &state)
{
    using Handler = StandInAnswer (*)(const RecordedRequest &, StandInState &);
    // `handler` is copied into the route's lambda because this parameter is gone once `add`
    // returns; `state` is held by reference.
    const auto add = [&server, &state](const QString &step, Handler handler) {
        // The step becomes part of the pattern unescaped, so it must hold no regex characters with
        // a special meaning. "challenge" yields "^/v1/auth/apple/challenge$".
        server.addRoute("POST", QRegularExpression(QStringLiteral("^/v1/auth/apple/%1$").arg(step)),
                        [&state, handler](const RecordedRequest &request, const QRegularExpressionMatch &) {
                            return handler(request, state);
                        });
    };
    add(QStringLiteral("challenge"), challenge);
    add(QStringLiteral("exchange"), exchange);
    add(QStringLiteral("refresh"), refresh);
    add(QStringLiteral("sign-out"), signOut);
}
