// The hosted identity service: an OAuth 2.0 authorization server with PKCE (RFC 7636),
// serving "/oauth2/authorize" and "/oauth2/token" at the stand-in's origin. The authorize
// request is answered with a small page that names the one test account and has a
// "Continue" button, so that a person can press through it in the system browser; the
// button posts the same parameters back, and that answer redirects to the application.
#include "standin/SignInRoutes.h"

#include "standin/RouteJson.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include <variant>

namespace {

// Whether the request's body is sent as an application/x-www-form-urlencoded form.
bool isFormEncoded(const RecordedRequest &request)
{
    const std::optional<QByteArray> contentType = request.header("Content-Type");
    return contentType && contentType->trimmed().toLower().startsWith("application/x-www-form-urlencoded");
}

// One part of an application/x-www-form-urlencoded text: "+" is a space, then the
// percent-encoding is undone.
QString formDecoded(QByteArray part)
{
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// The items of a form-encoded text (a query or a body), or nullopt when a name repeats:
// OAuth parameters must not appear more than once.
std::optional<QHash<QString, QString>> formItems(const QByteArray &encoded)
{
    QHash<QString, QString> items;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        const QString name = formDecoded(equals < 0 ? pair : pair.left(equals));
        if (items.contains(name))
            return std::nullopt;
        items.insert(name, equals < 0 ? QString() : formDecoded(pair.mid(equals + 1)));
    }
    return items;
}

// The service's own error page: a request whose client or redirect URI cannot be trusted
// is never redirected anywhere.
StandInAnswer errorPage(const QString &text)
{
    StandInAnswer answer;
    answer.status = 400;
    answer.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")});
    answer.body = text.toUtf8() + '\n';
    return answer;
}

// 302 to the (already checked) redirect URI with these query items.
StandInAnswer redirectBack(const QString &redirectURI, const QList<std::pair<QString, QString>> &items)
{
    QByteArray location = redirectURI.toUtf8();
    char separator = location.contains('?') ? '&' : '?';
    for (const auto &[name, value] : items) {
        location += separator + QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        separator = '&';
    }
    StandInAnswer answer;
    answer.status = 302;
    answer.headers.append({QByteArrayLiteral("Location"), location});
    answer.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
    return answer;
}

// A challenge of the S256 method: base64url of a SHA-256 digest, without padding.
bool isCodeChallenge(const QString &challenge)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return form.match(challenge).hasMatch();
}

// RFC 7636 §4.1: 43 to 128 unreserved characters.
bool isCodeVerifier(const QString &verifier)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._~-]{43,128}$"));
    return form.match(verifier).hasMatch();
}

// An authorize request that passed every check: what a code is bound to.
struct CheckedAuthorization
{
    QString redirectURI;
    QString state;
    QString codeChallenge;
    std::optional<QString> identityProvider;
};

// The checks of an authorize request (its query, or the body the page posts back): either
// the refusal to answer with, or what the request asks for.
std::variant<StandInAnswer, CheckedAuthorization> checkAuthorization(const std::optional<QHash<QString, QString>> &items,
                                                                     const SignInState &signIn)
{
    if (!items)
        return errorPage(QStringLiteral("A parameter appears more than once."));
    if (items->value(QStringLiteral("client_id")) != signIn.hostedClientID)
        return errorPage(QStringLiteral("The client is not known."));
    const QString redirectURI = items->value(QStringLiteral("redirect_uri"));
    if (redirectURI != signIn.hostedRedirectURI)
        return errorPage(QStringLiteral("The redirect URI is not registered for this client."));

    // From here on the redirect URI is trusted: every problem goes back to the application.
    const auto stateItem = items->constFind(QStringLiteral("state"));
    const auto refuse = [&](const QString &error) {
        QList<std::pair<QString, QString>> refusal{{QStringLiteral("error"), error}};
        if (stateItem != items->cend())
            refusal.append({QStringLiteral("state"), *stateItem});
        return redirectBack(redirectURI, refusal);
    };
    const QString invalidRequest = QStringLiteral("invalid_request");
    if (items->value(QStringLiteral("response_type")) != u"code")
        return refuse(invalidRequest);
    const QStringList scopes = items->value(QStringLiteral("scope")).split(u' ', Qt::SkipEmptyParts);
    if (!scopes.contains(QStringLiteral("openid")))
        return refuse(invalidRequest);
    if (items->value(QStringLiteral("code_challenge_method")) != u"S256")
        return refuse(invalidRequest);
    const QString challenge = items->value(QStringLiteral("code_challenge"));
    if (!isCodeChallenge(challenge))
        return refuse(invalidRequest);
    if (stateItem == items->cend() || stateItem->isEmpty())
        return refuse(invalidRequest);
    std::optional<QString> identityProvider;
    if (const auto provider = items->constFind(QStringLiteral("identity_provider")); provider != items->cend()) {
        if (!signIn.hostedIdentityProviders.contains(*provider))
            return refuse(invalidRequest);
        identityProvider = *provider;
    }
    if (signIn.hostedAuthorizeError)
        return refuse(*signIn.hostedAuthorizeError);
    return CheckedAuthorization{redirectURI, *stateItem, challenge, identityProvider};
}

// The page a person sees in the browser: who signs in, and one button that posts the
// request's own parameters back (sorted by name, every name and value escaped).
StandInAnswer authorizePage(const QHash<QString, QString> &items, const SignInState &signIn)
{
    QString account = signIn.hostedName.value_or(signIn.hostedSubject).toHtmlEscaped();
    if (signIn.hostedEmail)
        account += QStringLiteral(" (%1)").arg(signIn.hostedEmail->toHtmlEscaped());
    QStringList names = items.keys();
    names.sort();
    QString fields;
    for (const QString &name : names)
        fields += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">\n")
                      .arg(name.toHtmlEscaped(), items.value(name).toHtmlEscaped());
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                                        "<title>Sign in</title>\n</head>\n<body>\n<h1>Sign in</h1>\n"
                                        "<p>Account: %1</p>\n"
                                        "<form method=\"post\" action=\"/oauth2/authorize\">\n%2"
                                        "<button type=\"submit\">Continue</button>\n</form>\n</body>\n</html>\n")
                             .arg(account, fields);
    StandInAnswer answer;
    answer.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/html; charset=utf-8")});
    answer.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
    answer.body = page.toUtf8();
    return answer;
}

StandInAnswer showAuthorizePage(const RecordedRequest &request, StandInState &state)
{
    const std::optional<QHash<QString, QString>> query = formItems(request.query());
    auto checked = checkAuthorization(query, state.signIn);
    if (auto *refusal = std::get_if<StandInAnswer>(&checked))
        return std::move(*refusal);
    return authorizePage(*query, state.signIn);
}

// The page's "Continue": the same checks over the posted form, then a one-time code for
// the test account and the redirect back to the application.
StandInAnswer continueAuthorization(const RecordedRequest &request, StandInState &state)
{
    if (!isFormEncoded(request))
        return errorPage(QStringLiteral("The form must be sent as application/x-www-form-urlencoded."));
    auto checked = checkAuthorization(formItems(request.body), state.signIn);
    if (auto *refusal = std::get_if<StandInAnswer>(&checked))
        return std::move(*refusal);
    const CheckedAuthorization &authorization = std::get<CheckedAuthorization>(checked);

    SignInState &signIn = state.signIn;
    HostedAuthorizationCode code;
    code.clientID = signIn.hostedClientID;
    code.redirectURI = authorization.redirectURI;
    code.codeChallenge = authorization.codeChallenge;
    code.identityProvider = authorization.identityProvider;
    code.subject = signIn.hostedSubject;
    code.email = signIn.hostedEmail;
    code.name = signIn.hostedName;
    code.expiresAt = signIn.now().addSecs(signIn.hostedCodeLifetime.count());
    const QString value = SignInState::randomToken();
    signIn.hostedCodes.insert(value, code);
    return redirectBack(authorization.redirectURI,
                        {{QStringLiteral("code"), value}, {QStringLiteral("state"), authorization.state}});
}

// The token endpoint's refusals (RFC 6749 §5.2), never cached.
StandInAnswer tokenError(const QString &error)
{
    StandInAnswer answer = RouteJson::answer(400, QJsonObject{{QStringLiteral("error"), error}});
    answer.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
    return answer;
}

StandInAnswer exchangeCode(const QHash<QString, QString> &form, StandInState &state)
{
    SignInState &signIn = state.signIn;
    const QString codeValue = form.value(QStringLiteral("code"));
    const QString redirectURI = form.value(QStringLiteral("redirect_uri"));
    const QString verifier = form.value(QStringLiteral("code_verifier"));
    if (codeValue.isEmpty() || redirectURI.isEmpty() || verifier.isEmpty() || !isCodeVerifier(verifier))
        return tokenError(QStringLiteral("invalid_request"));

    const auto code = signIn.hostedCodes.find(codeValue);
    if (code == signIn.hostedCodes.end())
        return tokenError(QStringLiteral("invalid_grant"));
    // A code used twice was seen by someone else: what its first use issued is revoked
    // too (RFC 6749 §4.1.2).
    if (code->used) {
        if (!code->issuedRefreshToken.isEmpty())
            signIn.revokeRefreshToken(code->issuedRefreshToken);
        return tokenError(QStringLiteral("invalid_grant"));
    }
    // Presented once, spent, whatever the outcome: a wrong verifier cannot be retried.
    code->used = true;
    const QString expectedChallenge = QString::fromLatin1(
        SignInState::base64url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
    if (code->expiresAt <= signIn.now() || code->clientID != form.value(QStringLiteral("client_id"))
        || code->redirectURI != redirectURI || code->codeChallenge != expectedChallenge)
        return tokenError(QStringLiteral("invalid_grant"));

    SignInSession &session = signIn.startSession(SignInSession::Kind::hosted, code->subject);
    session.clientID = code->clientID;
    session.email = code->email;
    session.name = code->name;
    code->issuedRefreshToken = session.refreshToken;
    return SignInRoutes::tokenAnswer(state, session, true);
}

StandInAnswer refreshTokens(const QHash<QString, QString> &form, StandInState &state)
{
    const QString refreshToken = form.value(QStringLiteral("refresh_token"));
    if (refreshToken.isEmpty())
        return tokenError(QStringLiteral("invalid_request"));
    SignInSession *session = state.signIn.liveSession(refreshToken, SignInSession::Kind::hosted);
    if (!session || session->clientID != form.value(QStringLiteral("client_id")))
        return tokenError(QStringLiteral("invalid_grant"));
    return SignInRoutes::tokenAnswer(state, *session, false);
}

StandInAnswer token(const RecordedRequest &request, StandInState &state)
{
    if (!isFormEncoded(request))
        return tokenError(QStringLiteral("invalid_request"));
    const std::optional<QHash<QString, QString>> form = formItems(request.body);
    if (!form)
        return tokenError(QStringLiteral("invalid_request"));
    const QString grantType = form->value(QStringLiteral("grant_type"));
    if (grantType.isEmpty())
        return tokenError(QStringLiteral("invalid_request"));
    if (grantType != u"authorization_code" && grantType != u"refresh_token")
        return tokenError(QStringLiteral("unsupported_grant_type"));
    const QString clientID = form->value(QStringLiteral("client_id"));
    if (clientID.isEmpty())
        return tokenError(QStringLiteral("invalid_request"));
    if (clientID != state.signIn.hostedClientID)
        return tokenError(QStringLiteral("invalid_client"));
    if (grantType == u"authorization_code")
        return exchangeCode(*form, state);
    return refreshTokens(*form, state);
}

} // namespace

void installHostedSignInRoutes(StandInServer &server, StandInState &state)
{
    server.addRootRoute("GET", QRegularExpression(QStringLiteral("^/oauth2/authorize$")),
                        [&state](const RecordedRequest &request, const QRegularExpressionMatch &) {
                            return showAuthorizePage(request, state);
                        });
    server.addRootRoute("POST", QRegularExpression(QStringLiteral("^/oauth2/authorize$")),
                        [&state](const RecordedRequest &request, const QRegularExpressionMatch &) {
                            return continueAuthorization(request, state);
                        });
    server.addRootRoute("POST", QRegularExpression(QStringLiteral("^/oauth2/token$")),
                        [&state](const RecordedRequest &request, const QRegularExpressionMatch &) {
                            return token(request, state);
                        });
}
