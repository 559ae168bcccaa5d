// Keeping the session alive: the scheduled refresh, the refresh request of each kind of
// session, and what a failed refresh means.
#include "auth/HostedAuthManager.h"

#include "auth/AuthLog.h"
#include "auth/EmailAuthClient.h"
#include "auth/EmailAuthFailure.h"
#include "auth/SignInError.h"

#include <QJsonDocument>
#include <QPointer>

#include <cmath>

namespace {

// The least time between two refreshes that refused access tokens may start;
// handleAccessTokenRejected ignores a refusal that comes sooner.
constexpr double rejectedTokenSpacingSeconds = 60;

std::chrono::milliseconds milliseconds(double seconds)
{
    // Rounds instead of cutting off, so 0.0015 s becomes 2 ms. The value must be finite and in
    // range, which startScheduledRefresh sees to before it calls.
    return std::chrono::milliseconds(qint64(std::llround(seconds * 1000)));
}

double secondsUntil(const QDateTime &from, const QDateTime &to)
{
    // Negative when `to` lies before `from`; startScheduledRefresh turns such a delay into an
    // immediate run.
    return double(from.msecsTo(to)) / 1000;
}

bool isNetworkFailure(QNetworkReply::NetworkError code)
{
    // Qt's network-layer and proxy errors (connection refused or closed, host not found,
    // time-outs, TLS failures, no network, cancellation): the ones a retry can outlast.
    // Content and protocol errors (bad URLs, unsupported schemes) are not among them.
    return (code >= QNetworkReply::ConnectionRefusedError && code <= QNetworkReply::UnknownNetworkError)
           || (code >= QNetworkReply::ProxyConnectionRefusedError && code <= QNetworkReply::UnknownProxyError);
}

} // namespace

double HostedAuthManager::defaultRefreshRetryDelay(const QString &code, int attempt)
{
    // A rate limit waits a flat minute, whatever the attempt.
    if (code == u"rate_limited")
        return 60;
    // Clamping comes before the shift, so no attempt number can shift by a negative or oversized
    // count. Attempt 1 gives 5 s, attempt 4 gives 5 * 8 = 40 s, and attempt 7 or later gives 320
    // s, cut to 300.
    const int exponent = std::clamp(attempt, 1, 7) - 1;
    return std::min(5.0 * double(1 << exponent), 300.0);
}

std::optional<QString> HostedAuthManager::transientFailureCode(const std::exception_ptr &error)
{
    // Rethrowing is the way to sort a stored exception by type. A result means the failure may
    // pass and names the code that sets the retry delay; every other exception ends at nullopt.
    try {
        std::rethrow_exception(error);
    } catch (const EmailAuthFailure &failure) {
        static const QStringList transient{QStringLiteral("rate_limited"), QStringLiteral("email_sign_in_unavailable"),
                                           QStringLiteral("offline"), QStringLiteral("unknown")};
        if (transient.contains(failure.code()))
            return failure.code();
    } catch (const TransportError &transport) {
        if (transport.isCancellation() || isNetworkFailure(transport.code()))
            return QStringLiteral("offline");
    } catch (const SignInError &signIn) {
        if (signIn.domain() != u"AppleSignIn" && signIn.domain() != u"Cognito")
            return std::nullopt;
        // The two domains keep the HTTP status in different places. A missing status becomes 0 and
        // so matches neither test below, and neither does the code 1 that requestRefresh throws
        // for an unusable Apple answer.
        const int status = signIn.domain() == u"AppleSignIn" ? signIn.code() : signIn.httpStatus().value_or(0);
        if (status == 429)
            return QStringLiteral("rate_limited");
        if (status >= 500 && status <= 599)
            return QStringLiteral("unknown");
    } catch (...) {
    }
    return std::nullopt;
}

// --- scheduling ------------------------------------------------------------------------------

void HostedAuthManager::startScheduledRefresh(ScheduledRefresh refresh)
{
    // At most one refresh waits at a time: each new schedule replaces the timer of the one before.
    m_refreshTimer.reset();
    // This also catches NaN, which would pass through std::min and reach llround. A negative delay
    // is normal here: the token is already inside its lead time or past its expiry.
    if (!std::isfinite(refresh.delaySeconds) || refresh.delaySeconds < 0)
        refresh.delaySeconds = 0;
    refresh.delaySeconds = std::min(refresh.delaySeconds, longestWaitSeconds);
    m_scheduledRefresh = refresh;

    // The callback can fire after the manager is gone, so it holds a guarded pointer and then does
    // nothing.
    const QPointer<HostedAuthManager> self(this);
    m_refreshTimer = m_clock.schedule(milliseconds(refresh.delaySeconds), [self, refresh] {
        if (self)
            self->runScheduledRefresh(refresh);
    });
}

QCoro::Task<void> HostedAuthManager::runScheduledRefresh(ScheduledRefresh refresh)
{
    // A different generation means the session this refresh was planned for has been replaced or
    // ended, so its tokens must not be used.
    if (refresh.generation != m_authenticationGeneration)
        co_return;
    // The task forgets itself before it refreshes: a running refresh is never cancelled by
    // a new start, only made harmless by a new generation.
    m_refreshTimer.reset();
    m_scheduledRefresh.reset();

    // Without a refresh token the timer only marks the end of the session, which comes
    // refreshLeadSeconds before the access token expires.
    if (!refresh.refreshToken) {
        qCInfo(authLog) << "refresh: the session has no refresh token and ends";
        endSessionQuietly(State::signedOut());
        co_return;
    }
    // The identity already held wins over the fallback. No member is touched after this await,
    // since the manager may be destroyed while it is suspended.
    co_await refreshSession(*refresh.refreshToken, refresh.expiry,
                            m_accountIdentity ? m_accountIdentity : refresh.fallbackIdentity, refresh.generation,
                            refresh.afterRejection);
}

void HostedAuthManager::scheduleSessionRefresh()
{
    if (!m_accessToken || !m_currentSessionExpiresAt)
        return;
    // With a lead of 300 s, say, a token good for 3600 s is refreshed after 3300 s, and one with
    // 200 s left gives -100 and is refreshed at once.
    startScheduledRefresh(ScheduledRefresh{secondsUntil(now(), *m_currentSessionExpiresAt) - refreshLeadSeconds,
                                           m_authenticationGeneration, *m_currentSessionExpiresAt,
                                           m_currentRefreshToken, std::nullopt});
}

void HostedAuthManager::handleAccessTokenRejected(const std::optional<QString> &token)
{
    // A refusal of a token other than the current one says nothing about this session, as when a
    // request sent before a refresh fails after it. A call without a token is taken to mean the
    // current one.
    if (!m_state.is(State::Case::signedIn) || !m_accessToken || (token && *token != *m_accessToken)
        || m_isRefreshingSession)
        return;
    if (!m_currentRefreshToken || !m_currentSessionExpiresAt) {
        qCInfo(authLog) << "refresh: the refused session cannot be renewed and ends";
        endSessionRefusedByService();
        return;
    }
    const QDateTime current = now();
    // Keeps a service that refuses even fresh tokens from causing an endless run of refreshes:
    // after one at 0 s, a refusal at 59 s is dropped and one at 60 s starts another.
    if (m_lastRejectedTokenRefreshAt && secondsUntil(*m_lastRejectedTokenRefreshAt, current) < rejectedTokenSpacingSeconds)
        return;
    m_lastRejectedTokenRefreshAt = current;
    // Takes the place of the regular refresh that was waiting. The final flag makes
    // applyRefreshFailure end the session on a lasting failure even if the expiry is still ahead.
    startScheduledRefresh(ScheduledRefresh{0, m_authenticationGeneration, *m_currentSessionExpiresAt,
                                           m_currentRefreshToken, std::nullopt, true});
}

// --- the refresh -----------------------------------------------------------------------------

QCoro::Task<TokenResponse> HostedAuthManager::requestRefresh(QString refreshToken)
{
    // The token's prefix alone decides which service renews it. A replacement token must therefore
    // carry the same prefix, or the next refresh would go to the wrong place; an answer without a
    // refresh token is accepted.
    if (refreshToken.startsWith(QLatin1StringView("nat1."))) {
        // Built before the co_await: g++ 12 mishandles braced temporaries inside one.
        QJsonObject fields{{QStringLiteral("refreshToken"), refreshToken}};
        const QByteArray body = co_await postNativeAuth(QStringLiteral("refresh"), std::move(fields));
        const TokenResponse answer = TokenResponse::decode(body);
        if (answer.refreshToken && !answer.refreshToken->startsWith(QLatin1StringView("nat1.")))
            throw SignInError(QStringLiteral("AppleSignIn"), 1,
                              QStringLiteral("Apple sign-in did not return a usable session. Please sign in again."));
        co_return answer;
    }
    if (refreshToken.startsWith(QLatin1StringView("eml1."))) {
        const EmailAuthClient client{m_configuration.nativeAuthBaseURL, m_dependencies.dataForRequest};
        EmailAuthClient::Members members{{QStringLiteral("refreshToken"), refreshToken}};
        const QByteArray body = co_await client.post(QStringLiteral("refresh"), std::move(members), std::nullopt);
        TokenResponse answer;
        try {
            answer = TokenResponse::decode(body);
        } catch (const std::exception &) {
            throw EmailAuthFailure::unknown();
        }
        // transientFailureCode does not know this domain, so a wrong prefix never counts as a
        // passing failure.
        if (answer.refreshToken && !answer.refreshToken->startsWith(QLatin1StringView("eml1.")))
            throw SignInError(QStringLiteral("EmailSignIn"), 1,
                              QStringLiteral("Email sign-in did not return a usable session. Please sign in again."));
        co_return answer;
    }
    std::vector<std::pair<QString, QString>> items{
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("client_id"), m_configuration.clientID},
        {QStringLiteral("refresh_token"), refreshToken},
    };
    co_return co_await requestTokens(std::move(items));
}

QCoro::Task<void> HostedAuthManager::refreshSession(QString refreshToken, std::optional<QDateTime> expiresAt,
                                                     std::optional<AccountIdentity> fallbackIdentity,
                                                     QUuid generation, bool afterRejection)
{
    const QPointer<HostedAuthManager> self(this);
    // While this is set, handleAccessTokenRejected ignores refusals, because the token they
    // concern is already being replaced.
    m_isRefreshingSession = true;
    std::exception_ptr failure;
    std::optional<TokenResponse> answer;
    try {
        answer = co_await requestRefresh(refreshToken);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success and failure both come through here, so the check that the manager still exists
    // precedes every use of a member after the await.
    if (!self)
        co_return;
    m_isRefreshingSession = false;

    if (failure) {
        applyRefreshFailure(failure, refreshToken, expiresAt, fallbackIdentity, generation, afterRejection);
        co_return;
    }
    // The user may have signed out or in again during the request; the answer then belongs to a
    // session that is gone and is dropped.
    if (generation != m_authenticationGeneration)
        co_return;
    adoptTokenResponse(*answer, refreshToken, fallbackIdentity);
}

void HostedAuthManager::applyRefreshFailure(const std::exception_ptr &error, const QString &refreshToken,
                                             const std::optional<QDateTime> &expiresAt,
                                             const std::optional<AccountIdentity> &fallbackIdentity,
                                             const QUuid &generation, bool afterRejection)
{
    if (generation != m_authenticationGeneration)
        return;
    // These refusals are final and are handled first, so they end the session even while the
    // access token has time left. Other e-mail codes and exceptions fall through to the general
    // rules below.
    try {
        std::rethrow_exception(error);
    } catch (const AccountRestriction &restriction) {
        qCInfo(authLog) << "refresh: refused for the account's standing";
        endSessionAfterRefreshFailure(State::failed(restriction.reason()), restriction);
        return;
    } catch (const EmailAuthFailure &email) {
        if (email.code() == u"account_disabled" || email.code() == u"session_ended") {
            qCInfo(authLog) << "refresh: the e-mail session ended:" << email.code();
            endSessionAfterRefreshFailure(State::failed(email.message()), std::nullopt);
            return;
        }
    } catch (...) {
    }

    const QDateTime current = now();
    // An unknown expiry counts as expired.
    const bool stillValid = expiresAt && *expiresAt > current;
    const std::optional<QString> code = transientFailureCode(error);
    // The back end has refused the token already, so it holds no longer, whatever its
    // expiry says; only a failure that may pass is worth another try.
    if (afterRejection && !code) {
        qCInfo(authLog) << "refresh: the refused session could not be renewed; the session ends";
        endSessionRefusedByService();
        return;
    }
    // The session survives an outage past its expiry: this branch sets no limit on the number of
    // retries, only a delay that depends on the code and the failure count.
    if (code && !stillValid) {
        ++m_refreshFailures;
        const double delay = m_refreshRetryDelay(*code, m_refreshFailures);
        qCInfo(authLog) << "refresh: transient failure" << *code << "; retry" << m_refreshFailures << "in" << delay
                        << "s";
        // An unknown expiry is passed on as 1970, so the next attempt again finds the token
        // expired.
        startScheduledRefresh(ScheduledRefresh{delay, m_authenticationGeneration,
                                               expiresAt.value_or(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)),
                                               refreshToken, fallbackIdentity, afterRejection});
        return;
    }
    if (stillValid) {
        // Waits half the time left, between 1 and 30 s: 300 s left gives 30, 40 s gives 20 and 1 s
        // gives 1. Lasting failures are retried here too, unless the token was refused, and the
        // failure count is not raised.
        const double delay = std::clamp(secondsUntil(current, *expiresAt) / 2, 1.0, 30.0);
        qCInfo(authLog) << "refresh: failed while the token still holds; retry in" << delay << "s";
        startScheduledRefresh(
            ScheduledRefresh{delay, m_authenticationGeneration, *expiresAt, refreshToken, std::nullopt, afterRejection});
        return;
    }
    qCInfo(authLog) << "refresh: failed after the token expired; the session ends";
    endSessionQuietly(State::failed(QStringLiteral("Your sign-in session expired. Sign in again to continue.")));
}

void HostedAuthManager::endSessionRefusedByService()
{
    // The same restriction supplies both the message of the failed state and the restriction that
    // is stored, so the two agree.
    const AccountRestriction signedOut = AccountRestriction::make(AccountRestriction::Kind::signedOut);
    endSessionAfterRefreshFailure(State::failed(signedOut.reason()), signedOut);
}

void HostedAuthManager::endSessionAfterRefreshFailure(State state, std::optional<AccountRestriction> restriction)
{
    // The state changes last, so whoever reacts to it finds the old session cleared and the
    // restriction in place.
    cancelInFlightAuthentication();
    clearSession();
    if (restriction)
        setAccountRestriction(std::move(restriction));
    setState(std::move(state));
}
