// The hosted sign-in (authorization code with PKCE through the browser), the token endpoint,
// and the failure handling that every interactive sign-in shares.
#include "api/URLPaths.h"
#include "auth/AuthLog.h"
#include "auth/CallbackAddress.h"
#include "auth/HostedAuthManager.h"
#include "auth/EmailAuthFailure.h"
#include "auth/SignInError.h"
#include "foundation/JsonCoding.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

// Each byte becomes two hex digits, so the verifier is 128 characters long, the upper limit PKCE
// sets for one.
constexpr int verifierBytes = 64;
constexpr int stateBytes = 32;
constexpr int tokenEndpointTimeoutMs = 60'000;

} // namespace

// --- starting ------------------------------------------------------------------------------

void HostedAuthManager::signIn(Provider provider)
{
    if (!isProviderEnabled(provider)) {
        setState(State::failed(SignInProviders::displayName(provider) + QStringLiteral(" sign-in is not configured")));
        return;
    }
    // E-mail goes on as no provider name, so the authorize URL carries no "identity_provider" for
    // it. Every other provider goes on as its raw value, which the overload turns back into a
    // Provider and checks again.
    signIn(provider == Provider::email ? std::nullopt : std::optional<QString>(rawValue(provider)));
}

void HostedAuthManager::signIn(const std::optional<QString> &identityProvider)
{
    // A second request during a running attempt is dropped: the first keeps its generation,
    // verifier and state.
    if (m_state.is(State::Case::signingIn))
        return;
    // Only text that names a known Provider is checked against the configuration; other text
    // passes through to the authorize URL unchanged.
    if (identityProvider) {
        if (const std::optional<Provider> named = fromRawValue<Provider>(*identityProvider);
            named && !isProviderEnabled(*named)) {
            setState(State::failed(SignInProviders::displayName(*named) + QStringLiteral(" sign-in is not configured")));
            return;
        }
    }

    // Earlier work has to be made stale before the generation is copied below. That copy travels
    // with this attempt, and each later step compares it with the member before it publishes
    // anything.
    cancelInFlightAuthentication();
    setAccountRestriction(std::nullopt);
    const QUuid generation = m_authenticationGeneration;
    setState(State::signingIn());
    setSignInProgress(QStringLiteral("Connecting to sign-in…"));

    // Both conditions must hold. Where the edition's route is not the native one, Apple goes
    // through the browser like the others, named in "identity_provider".
    if (identityProvider == u"SignInWithApple"
        && Distribution::appleSignInRoute(m_dependencies.distribution) == AppleSignInRoute::native) {
        qCInfo(authLog) << "sign-in: native Apple attempt started";
        // The returned task is not kept. A QCoro task starts at once and runs on without its
        // handle, and the coroutine reports its own failures, so there is nothing to await here.
        runNativeAppleSignIn(generation);
        return;
    }

    // The browser sees only the hash of the verifier. The verifier itself waits in the callback
    // below until the token request, which proves that the same application began and finished the
    // attempt.
    const QString verifier = randomHex(verifierBytes);
    const QString state = randomHex(stateBytes);
    const std::optional<QUrl> url = authorizeURL(m_configuration, codeChallenge(verifier), state, identityProvider);
    if (!url) {
        setSignInProgress(std::nullopt);
        setState(State::failed(QStringLiteral("Invalid Cognito login URL")));
        return;
    }

    // The callback holds a QPointer instead of a bare `this`, so a report that arrives after the
    // manager is destroyed does nothing.
    const QPointer<HostedAuthManager> self(this);
    m_session = m_dependencies.makeWebAuthenticationSession(
        *url, m_configuration.callbackScheme, m_configuration.redirectURI,
        [self, generation, state, verifier](std::optional<QUrl> callbackURL, std::exception_ptr error) {
            if (self)
                self->completeWebAuthentication(std::move(callbackURL), std::move(error), generation, state, verifier);
        });
    // A factory that returns null and a session that refuses to start end the same way: no session
    // held, no progress text, a failed state.
    if (!m_session || !m_session->start()) {
        m_session.reset();
        setSignInProgress(std::nullopt);
        setState(State::failed(QStringLiteral("Unable to start the secure sign-in session")));
        return;
    }
    // A page that could not be shown does not fail the attempt. The state stays `signingIn` and
    // the session keeps waiting, because the callback can still come from a page the user opens.
    if (!m_session->showedPage()) {
        // The address is not logged: it carries the challenge and the state.
        qCWarning(authLog) << "sign-in: no browser could be opened; waiting for the page opened by hand";
        setUnopenedSignInPage(*url);
    }
    qCInfo(authLog) << "sign-in: hosted attempt started" << (identityProvider ? *identityProvider : QString());
}

// Returns two digits per byte, padded with a zero: 10 gives "0a" and 255 gives "ff". Without the
// padding the length would vary with the values.
QString HostedAuthManager::randomHex(int byteCount)
{
    QString text;
    text.reserve(byteCount * 2);
    QRandomGenerator *source = QRandomGenerator::system();
    for (int i = 0; i < byteCount; ++i)
        text += QStringLiteral("%1").arg(source->bounded(256), 2, 16, QLatin1Char('0'));
    return text;
}

// The hash is taken over the verifier's text, not over the random bytes behind it, because the
// server hashes the text it receives. The 32-byte digest gives 44 Base64 characters including one
// "=", so 43 remain.
QString HostedAuthManager::codeChallenge(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QUrl> HostedAuthManager::authorizeURL(const Configuration &configuration, const QString &challenge,
                                                     const QString &state,
                                                     const std::optional<QString> &identityProvider)
{
    // A relative address has no host to send the browser to, so it is refused before a path is
    // added to it.
    if (!configuration.hostedDomain.isValid() || configuration.hostedDomain.isRelative())
        return std::nullopt;
    QUrl url = appendingPath(configuration.hostedDomain, u"oauth2/authorize");
    // Written item by item with every reserved character escaped, so that no value can end
    // its item early or add one ("+" in particular stays "+" in QUrlQuery).
    const std::pair<QString, QString> items[] = {
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), configuration.clientID},
        {QStringLiteral("redirect_uri"), configuration.redirectURI.toString(QUrl::FullyEncoded)},
        {QStringLiteral("scope"), QStringLiteral("openid email profile")},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("state"), state},
    };
    std::vector<std::pair<QString, QString>> all(std::begin(items), std::end(items));
    // An empty name counts as none, so the query never carries an "identity_provider" without a
    // value.
    if (identityProvider && !identityProvider->isEmpty())
        all.emplace_back(QStringLiteral("identity_provider"), *identityProvider);
    // formBody has already escaped everything, and its output is plain ASCII, so Latin-1 loses
    // nothing. Strict mode takes the text as it stands instead of repairing it.
    url.setQuery(QString::fromLatin1(formBody(all)), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Serves both the authorize query and the token request. Spaces become "%20", not "+", and
// separators inside values are escaped: the pair ("scope", "openid email") gives
// "scope=openid%20email", and a value "a&b" gives "a%26b". An empty list gives an empty body.
QByteArray HostedAuthManager::formBody(const std::vector<std::pair<QString, QString>> &items)
{
    QByteArray body;
    for (const auto &[name, value] : items) {
        if (!body.isEmpty())
            body += '&';
        body += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    return body;
}

// --- the callback ----------------------------------------------------------------------------

QString HostedAuthManager::authorizationCode(const std::optional<QUrl> &callbackURL, const QString &expectedState,
                                              const QUrl &redirectURI)
{
    // The checks go from the address to the state to the content, so the answer's error or code is
    // looked at only once the callback is known to belong to this attempt. A missing URL counts as
    // a mismatch.
    if (!callbackURL)
        throw SignInError::stateMismatch();
    const QUrl &url = *callbackURL;
    if (!isCallbackTo(url, redirectURI))
        throw SignInError::stateMismatch();

    const QUrlQuery query(url);
    // All values are collected so that a repeated "state" is noticed: two of them are refused even
    // if one matches. The test for empty also keeps an empty expected state from matching an empty
    // item.
    const QStringList states = query.allQueryItemValues(QStringLiteral("state"), QUrl::FullyDecoded);
    if (states.size() != 1 || states.front().isEmpty() || states.front() != expectedState)
        throw SignInError::stateMismatch();

    // An "error" item decides the outcome even when a code is present as well.
    if (query.hasQueryItem(QStringLiteral("error")))
        throw SignInError::missingAuthorizationCode();
    // As with the state, exactly one non-empty value is accepted; a repeated "code" is refused
    // rather than one being picked.
    const QStringList codes = query.allQueryItemValues(QStringLiteral("code"), QUrl::FullyDecoded);
    if (codes.size() != 1 || codes.front().isEmpty())
        throw SignInError::missingAuthorizationCode();
    return codes.front();
}

void HostedAuthManager::completeWebAuthentication(std::optional<QUrl> callbackURL, std::exception_ptr error,
                                                   QUuid generation, QString state, QString verifier)
{
    // This must come before anything is touched: by now `m_session` and the unopened page may
    // belong to a newer attempt.
    if (generation != m_authenticationGeneration)
        return;
    // The page came back, wherever it was opened: there is nothing left to open by hand.
    setUnopenedSignInPage(std::nullopt);
    // The session is reporting from inside itself: let it unwind before it goes.
    if (m_session) {
        // The capture empties `m_session` at once, but the object lives until the event loop has
        // handled this empty call. The failure handling below therefore cannot destroy the session
        // while it is still on the call stack. The shared pointer keeps the lambda copyable.
        QMetaObject::invokeMethod(
            this, [finished = std::shared_ptr<WebAuthenticationSession>(std::move(m_session))] {},
            Qt::QueuedConnection);
    }
    // A reported error wins over a callback URL, which is then not read.
    if (error) {
        handleSignInFailure(error, generation);
        return;
    }
    QString code;
    // authorizationCode reports by throwing. Its exceptions are caught here so that they do not
    // travel up into the session that made this call.
    try {
        code = authorizationCode(callbackURL, state, m_configuration.redirectURI);
    } catch (...) {
        handleSignInFailure(std::current_exception(), generation);
        return;
    }
    exchangeAuthorizationCode(std::move(code), std::move(verifier), generation);
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references would dangle after the first suspension.
QCoro::Task<void> HostedAuthManager::exchangeAuthorizationCode(QString code, QString verifier, QUuid generation)
{
    const QPointer<HostedAuthManager> self(this);
    try {
        // Built before the co_await: g++ 12 mishandles braced temporaries inside one.
        std::vector<std::pair<QString, QString>> items{
            {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
            {QStringLiteral("client_id"), m_configuration.clientID},
            {QStringLiteral("code"), code},
            {QStringLiteral("redirect_uri"), m_configuration.redirectURI.toString(QUrl::FullyEncoded)},
            {QStringLiteral("code_verifier"), verifier},
        };
        const TokenResponse answer = co_await requestTokens(std::move(items));
        // The manager may have been destroyed or the attempt replaced during the wait. `self` is
        // tested first because reading the generation needs a living manager.
        if (!self || generation != m_authenticationGeneration)
            co_return;
        adoptTokenResponse(answer, std::nullopt, std::nullopt);
        qCInfo(authLog) << "sign-in: hosted attempt finished";
    } catch (...) {
        // handleSignInFailure compares the generation itself, so the error of an abandoned attempt
        // is dropped there.
        if (self)
            handleSignInFailure(std::current_exception(), generation);
    }
}

// Members are read only up to the co_await; after it the coroutine works on its own locals. It can
// therefore finish even if the manager has gone, and the caller does the checking.
QCoro::Task<TokenResponse> HostedAuthManager::requestTokens(std::vector<std::pair<QString, QString>> formItems)
{
    QNetworkRequest request(appendingPath(m_configuration.hostedDomain, u"oauth2/token"));
    request.setTransferTimeout(tokenEndpointTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const HTTPRequest post{request, QByteArrayLiteral("POST"), formBody(formItems), std::nullopt};
    const HTTPResponse response = co_await m_dependencies.dataForRequest(post);
    // An answer without a status counts as 0, which is outside 200 to 299 and so ends as a failed
    // exchange.
    const int status = response.statusCode.value_or(0);
    if (status < 200 || status > 299)
        throw SignInError::tokenExchangeFailed(status);
    co_return TokenResponse::decode(response.body);
}

// --- failures and cancellation ---------------------------------------------------------------

QString HostedAuthManager::failureMessage(const std::exception_ptr &error)
{
    // Rethrowing is how the type behind the pointer is found, so `error` must not be null. The
    // first matching handler wins, which is why the general std::exception handler stands after
    // the specific ones.
    try {
        std::rethrow_exception(error);
    } catch (const TransportError &transport) {
        if (transport.code() == QNetworkReply::TimeoutError)
            return QStringLiteral("Sign-in took too long. Check your connection and try again.");
        return transport.message();
    } catch (const SignInError &signIn) {
        if (signIn.domain() == u"AppleAuthorization")
            return QStringLiteral(
                "Apple sign-in could not finish. Check your Apple Account in system settings and try again.");
        return signIn.errorDescription();
    } catch (const NativeAppleAuthError &apple) {
        return apple.errorDescription();
    } catch (const AccountRestriction &restriction) {
        return restriction.reason();
    } catch (const EmailAuthFailure &email) {
        return email.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong. Try again.");
}

// Ends the attempt in one of three ways: a restriction is published, a cancellation goes to
// cancelSignIn, and anything else becomes a failed state with a message. Failures of an older
// generation are ignored.
void HostedAuthManager::handleSignInFailure(const std::exception_ptr &error, const QUuid &generation)
{
    if (generation != m_authenticationGeneration)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const AccountRestriction &restriction) {
        cancelInFlightAuthentication();
        // With a token still held, an earlier session goes on, so the refusal of this new attempt
        // shows only as the failure text and not as a restriction on the account in use.
        if (!m_accessToken)
            setAccountRestriction(restriction);
        setState(State::failed(restriction.reason()));
        // Starting the sign-in made any pending refresh stale, so a session that is still held
        // needs a new one scheduled.
        scheduleSessionRefresh();
        qCInfo(authLog) << "sign-in: refused for the account's standing";
        return;
    } catch (const SignInError &signIn) {
        // Two forms of cancellation are recognised, the browser session's own and code 1001 of the
        // Apple sheet. They show no error and put back the state from before the attempt.
        if (signIn.isWebSessionCancellation() || (signIn.domain() == u"AppleAuthorization" && signIn.code() == 1001)) {
            cancelSignIn();
            return;
        }
    } catch (...) {
    }
    cancelInFlightAuthentication();
    setState(State::failed(failureMessage(error)));
    scheduleSessionRefresh();
    qCInfo(authLog) << "sign-in: failed";
}

void HostedAuthManager::cancelSignIn()
{
    // The progress text doubles as the mark of a running attempt, so without it nothing is
    // cancelled.
    if (!m_signInProgress)
        return;
    cancelInFlightAuthentication();
    // A sign-in begun on top of an existing session falls back to that session: the token held now
    // decides the state.
    setState(m_accessToken ? State::signedIn() : State::signedOut());
    scheduleSessionRefresh();
    qCInfo(authLog) << "sign-in: cancelled";
}
