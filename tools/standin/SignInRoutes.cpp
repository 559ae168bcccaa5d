/*
 * Turns a signed-in session into a token answer, and supplies the checks and refusals that sign-in
 * routes share. stepBody() vets a request's headers and the shape of its body, and the object it
 * yields can go on to missingMember(); both give a ready 400 answer on failure. Issuing tokens
 * writes to the sign-in state, the bearer token map and the account record, which must agree on
 * the subject. The installer at the end adds the route groups and ties account deletion to the
 * sign-in state.
 */
#include "standin/SignInRoutes.h"

#include "standin/RouteJson.h"
#include "standin/StandInState.h"


namespace SignInRoutes {

StandInAnswer tokenAnswer(StandInState &state, SignInSession &session, bool withRefreshToken)
{
    SignInState &signIn = state.signIn;
    // Read once, so that both tokens and the answer agree: with the default lifetime, "exp" is
    // "iat" + 3600 and "expires_in" is 3600. The clock includes the test offset.
    const QDateTime issuedAt = signIn.now();
    const qint64 lifetime = signIn.accessTokenLifetime.count();
    const QDateTime expiresAt = issuedAt.addSecs(lifetime);
    const bool hosted = session.kind == SignInSession::Kind::hosted;

    QJsonObject accessClaims{
        {QStringLiteral("sub"), session.subject},
        {QStringLiteral("iat"), issuedAt.toSecsSinceEpoch()},
        {QStringLiteral("exp"), expiresAt.toSecsSinceEpoch()},
        // Two tokens issued within the same second must still differ.
        {QStringLiteral("jti"), SignInState::randomToken(16)},
        {QStringLiteral("token_use"), QStringLiteral("access")},
    };
    if (hosted) {
        accessClaims.insert(QStringLiteral("client_id"), session.clientID);
        accessClaims.insert(QStringLiteral("scope"), QStringLiteral("openid email profile"));
    }
    const QString accessToken = signIn.signedToken(accessClaims);
    // Both registrations are needed. The map ties the token to its account, while
    // noteAccessToken() ties it to an expiry and a session; without the second,
    // acceptsAccessToken() would treat it as a foreign token and go on accepting it.
    state.subjectByToken.insert(accessToken, session.subject);
    signIn.noteAccessToken(accessToken, expiresAt, session.refreshToken);

    QJsonObject idClaims{
        {QStringLiteral("sub"), session.subject},
        {QStringLiteral("aud"), hosted ? session.clientID : QStringLiteral("voxtide")},
        {QStringLiteral("iat"), issuedAt.toSecsSinceEpoch()},
        {QStringLiteral("exp"), expiresAt.toSecsSinceEpoch()},
        {QStringLiteral("token_use"), QStringLiteral("id")},
    };
    if (session.email)
        idClaims.insert(QStringLiteral("email"), *session.email);
    if (session.name)
        idClaims.insert(QStringLiteral("name"), *session.name);

    // The rest of the back end knows the account by what its sign-in told.
    StandInAccount &account = state.account.account(session.subject);
    // Only values the session carries are copied, so a sign-in without an e-mail address or name
    // leaves the account's earlier ones in place.
    if (session.email)
        account.email = session.email;
    if (session.name)
        account.name = session.name;

    QJsonObject body{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("expires_in"), lifetime},
        {QStringLiteral("id_token"), signIn.signedToken(idClaims)},
        {QStringLiteral("token_type"), QStringLiteral("Bearer")},
    };
    if (withRefreshToken)
        body.insert(QStringLiteral("refresh_token"), session.refreshToken);
    StandInAnswer answer = RouteJson::answer(200, body);
    // Keeps HTTP caches from storing the tokens.
    answer.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
    return answer;
}

std::optional<StandInAnswer> restrictionRefusal(const SignInState &signIn, const QString &subject)
{
    const auto restriction = signIn.restrictions.constFind(subject);
    if (restriction == signIn.restrictions.cend())
        return std::nullopt;
    // The status for suspended and banned accounts; only a revoked session changes it, to 401.
    int status = 423;
    QString error;
    QString standardMessage;
    switch (restriction->kind) {
    case SignInRestriction::Kind::suspended:
        error = QStringLiteral("account_suspended");
        standardMessage = QStringLiteral("This account is suspended. You can still view, export and delete your data.");
        break;
    case SignInRestriction::Kind::banned:
        error = QStringLiteral("account_banned");
        standardMessage = QStringLiteral("This account has been banned.");
        break;
    case SignInRestriction::Kind::sessionRevoked:
        status = 401;
        error = QStringLiteral("session_revoked");
        standardMessage = QStringLiteral("You have been signed out. Please sign in again.");
        break;
    }
    // A custom message replaces the text alone; the status and the error code still follow from
    // the kind.
    return RouteJson::refusal(status, error, restriction->message.isEmpty() ? standardMessage : restriction->message);
}

StandInAnswer invalidRequest(const QString &message)
{
    return RouteJson::refusal(400, QStringLiteral("invalid_request"), message);
}

// The checks run in a fixed order and stop at the first failure, so a request with several faults
// is told of one. `refusal` is written only when nullopt is returned; on success it keeps what the
// caller put there.
std::optional<QJsonObject> stepBody(const RecordedRequest &request, bool needsAuthorization, StandInAnswer &refusal)
{
    const std::optional<QByteArray> client = request.header("X-Client");
    const std::optional<QByteArray> version = request.header("X-Client-Version");
    // A header holding only spaces counts as missing.
    if (!client || client->trimmed().isEmpty() || !version || version->trimmed().isEmpty()) {
        refusal = invalidRequest(QStringLiteral("The request must name its client."));
        return std::nullopt;
    }
    if (!needsAuthorization && request.header("Authorization")) {
        refusal = invalidRequest(QStringLiteral("This step takes no Authorization header."));
        return std::nullopt;
    }
    const std::optional<QByteArray> contentType = request.header("Content-Type");
    // A prefix test on the lower-cased value, so that "Application/JSON; charset=utf-8" passes
    // too.
    if (!contentType || !contentType->trimmed().toLower().startsWith("application/json")) {
        refusal = invalidRequest(QStringLiteral("The body must be JSON."));
        return std::nullopt;
    }
    const std::optional<QJsonObject> body = RouteJson::objectBody(request);
    if (!body) {
        refusal = invalidRequest(QStringLiteral("The body must be a JSON object."));
        return std::nullopt;
    }
    // An empty object passes, since it has no member to object to; missingMember() is what catches
    // absent ones.
    for (const QJsonValue &member : *body) {
        if (!member.isString()) {
            refusal = invalidRequest(QStringLiteral("Every member of the body must be a string."));
            return std::nullopt;
        }
    }
    return body;
}

std::optional<StandInAnswer> missingMember(const QJsonObject &body, const std::vector<QLatin1StringView> &members)
{
    for (const QLatin1StringView member : members) {
        // toString() gives an empty string for an absent member and for one that is not a string,
        // so one test covers both as well as "". The first such name in the order of `members` is
        // reported.
        if (body.value(member).toString().isEmpty())
            return invalidRequest(QStringLiteral("%1 is required.").arg(member));
    }
    return std::nullopt;
}

} // namespace SignInRoutes

void installSignInRoutes(StandInServer &server, StandInState &state)
{
    installHostedSignInRoutes(server, state);
    installAppleSignInRoutes(server, state);
    installEmailSignInRoutes(server, state);
    // The callback keeps a reference to `state`, not a copy, so it acts on the live sessions and
    // e-mail accounts at the time of the deletion.
    state.account.onAccountDeleted.push_back(
        [&state](const QString &subject) { state.signIn.forgetAccount(subject); });
}
