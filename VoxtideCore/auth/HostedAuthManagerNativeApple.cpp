// The native Apple sign-in of the store edition: a challenge from the back end, the Apple
// account sheet, and the exchange of its credential for a session; also the back end's
// sign-in requests that the native refresh and the sign-out notice share.
#include "api/ClientIdentity.h"
#include "api/ClientUpdateGate.h"
#include "api/URLPaths.h"
#include "auth/AuthLog.h"
#include "auth/HostedAuthManager.h"
#include "auth/JWTClaims.h"
#include "auth/ServerMessage.h"
#include "auth/SignInError.h"
#include "foundation/JsonCoding.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

constexpr int challengeTimeoutMs = 8'000;
constexpr int exchangeTimeoutMs = 20'000;
constexpr int otherStepTimeoutMs = 60'000;

// The refusal text: the server's own message when it is usable, else a fixed one.
QString refusalText(int status, const QByteArray &body)
{
    // A body that is not a JSON object, or whose message shownServerMessage does not pass, falls
    // through to the fixed texts, where only 503 has its own.
    if (const std::optional<QJsonObject> object = Json::parseObject(body)) {
        if (const auto shown = shownServerMessage(Json::lenientString(*object, QLatin1StringView("message"))))
            return *shown;
    }
    if (status == 503)
        return QStringLiteral("Apple sign-in is temporarily unavailable. Please try again later.");
    return QStringLiteral("Apple sign-in could not be verified. Please try again.");
}

} // namespace

// The step is both the last part of the path and the key to the time-out: "challenge" gets 8
// seconds, "exchange" 20, and any other, such as "sign-out", 60.
HTTPRequest HostedAuthManager::nativeAuthRequest(const QString &step, const QJsonObject &body) const
{
    QNetworkRequest request(appendingPath(m_configuration.nativeAuthBaseURL, QStringLiteral("v1/auth/apple/") + step));
    request.setTransferTimeout(step == u"challenge"  ? challengeTimeoutMs
                               : step == u"exchange" ? exchangeTimeoutMs
                                                     : otherStepTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    ClientIdentity::apply(request, m_dependencies.distribution);
    return HTTPRequest{request, QByteArrayLiteral("POST"), QJsonDocument(body).toJson(QJsonDocument::Compact),
                       std::nullopt};
}

QCoro::Task<QByteArray> HostedAuthManager::postNativeAuth(QString step, QJsonObject body)
{
    const HTTPResponse response = co_await m_dependencies.dataForRequest(nativeAuthRequest(step, body));
    const int status = response.statusCode.value_or(0);
    if (status >= 200 && status <= 299)
        co_return response.body;

    // The gate is told of each refused answer before anything is thrown, so it hears of it
    // whichever exception follows.
    ClientUpdateGate::shared().report(status, response.body);
    // A restriction is thrown as its own type, ahead of the general error, because
    // handleSignInFailure has a separate branch for it.
    if (std::optional<AccountRestriction> restriction = AccountRestriction::fromResponse(status, response.body))
        throw *restriction;
    throw SignInError(QStringLiteral("AppleSignIn"), status, refusalText(status, response.body));
}

QCoro::Task<void> HostedAuthManager::runNativeAppleSignIn(QUuid generation)
{
    const QPointer<HostedAuthManager> self(this);
    try {
        const QByteArray body = co_await postNativeAuth(QStringLiteral("challenge"), QJsonObject());
        // The sheet must not open for an attempt that was cancelled while the challenge was being
        // fetched.
        if (!self || generation != m_authenticationGeneration)
            co_return;
        NativeAppleChallenge challenge = NativeAppleChallenge::decode(body);
        challenge.validate();
        // The lifetime counts from the arrival of the answer on the manager's clock, in whole
        // milliseconds: an `expiresIn` of 1.5 gives 1500.
        const QDateTime expiresAt = now().addMSecs(qint64(challenge.expiresIn * 1000));

        // The callback takes its own copies of the challenge and its expiry, because this
        // coroutine has usually ended by the time the user is done with the sheet.
        m_appleAuthorization = m_dependencies.makeAuthorization(
            challenge, [self, challenge, expiresAt, generation](NativeAppleAuthorizing::Result result) {
                if (self)
                    self->completeAppleAuthorization(std::move(result), challenge, expiresAt, generation);
            });
        setSignInProgress(QStringLiteral("Opening Apple sign-in…"));
        m_appleAuthorization->start();
    } catch (...) {
        // Covers the request, the decoding and validation of the challenge, and the making and
        // starting of the sheet.
        if (self)
            handleSignInFailure(std::current_exception(), generation);
    }
}

void HostedAuthManager::completeAppleAuthorization(NativeAppleAuthorizing::Result result,
                                                    NativeAppleChallenge challenge, QDateTime expiresAt,
                                                    QUuid generation)
{
    // A late answer from the sheet of an abandoned attempt is dropped here, whether it is a
    // credential or an error.
    if (generation != m_authenticationGeneration)
        return;
    if (const std::exception_ptr *error = std::get_if<std::exception_ptr>(&result)) {
        handleSignInFailure(*error, generation);
        return;
    }
    NativeAppleCredential credential = std::get<NativeAppleCredential>(std::move(result));
    // The credential must carry the identifier of the challenge this attempt was given; one made
    // for another challenge is not sent on.
    if (credential.state != challenge.challengeId) {
        handleSignInFailure(std::make_exception_ptr(NativeAppleAuthError(NativeAppleAuthError::Kind::stateMismatch)),
                            generation);
        return;
    }
    // The sheet can stay open for as long as the user likes, so the expiry is checked once it has
    // answered. The exact moment of expiry already counts as too late.
    if (expiresAt <= now()) {
        handleSignInFailure(
            std::make_exception_ptr(NativeAppleAuthError(NativeAppleAuthError::Kind::expiredChallenge)), generation);
        return;
    }
    setSignInProgress(QStringLiteral("Completing Apple sign-in…"));
    exchangeAppleCredential(std::move(credential), std::move(challenge), generation);
}

QCoro::Task<void> HostedAuthManager::exchangeAppleCredential(NativeAppleCredential credential,
                                                              NativeAppleChallenge challenge, QUuid generation)
{
    const QPointer<HostedAuthManager> self(this);
    try {
        // Built before the co_await: g++ 12 mishandles braced temporaries inside one.
        QJsonObject fields{{QStringLiteral("challengeId"), challenge.challengeId},
                           {QStringLiteral("identityToken"), credential.identityToken},
                           {QStringLiteral("authorizationCode"), credential.authorizationCode}};
        // The refusals thrown by postNativeAuth end in the handler below, so a restriction found
        // at this step is published like one found at the challenge.
        const QByteArray body = co_await postNativeAuth(QStringLiteral("exchange"), std::move(fields));
        if (!self || generation != m_authenticationGeneration)
            co_return;
        const TokenResponse answer = TokenResponse::decode(body);
        // The answer must hold a refresh token with the "nat1." prefix. Otherwise the throw
        // reaches the handler below before anything has been adopted.
        if (!answer.refreshToken || !answer.refreshToken->startsWith(QLatin1StringView("nat1.")))
            throw SignInError(QStringLiteral("AppleSignIn"), 1,
                              QStringLiteral("Apple sign-in did not return a usable session. Please try again."));

        // The sheet's object is kept until the exchange has succeeded and is not released in
        // completeAppleAuthorization, which runs as its callback.
        m_appleAuthorization.reset();
        std::optional<AccountIdentity> appleIdentity;
        // The claims of Apple's token serve only as the fallback identity. If they cannot be read,
        // the fallback stays empty and the sign-in still goes on.
        if (const std::optional<QJsonObject> claims = jwtClaims(credential.identityToken))
            appleIdentity = AccountIdentity::fromClaims(*claims);
        adoptTokenResponse(answer, std::nullopt, appleIdentity);
        qCInfo(authLog) << "sign-in: native Apple attempt finished";
    } catch (...) {
        if (self)
            handleSignInFailure(std::current_exception(), generation);
    }
}

QCoro::Task<void> HostedAuthManager::sendSignOutNotice(QString refreshToken)
{
    // The dependencies as they are now: the notice goes even if the manager is gone by the
    // time it is sent, and its answer, whatever it is, changes nothing.
    const AuthTransport transport = m_dependencies.dataForRequest;
    // The request is built before the wait because it needs the manager's configuration; from the
    // co_await on, only locals are used.
    const HTTPRequest post = nativeAuthRequest(QStringLiteral("sign-out"),
                                               QJsonObject{{QStringLiteral("refreshToken"), refreshToken}});
    try {
        // The status is not looked at, so a refusal by the server passes silently; only a request
        // that throws is logged.
        co_await transport(post);
    } catch (...) {
        qCInfo(authLog) << "sign-out notice could not be sent";
    }
}
