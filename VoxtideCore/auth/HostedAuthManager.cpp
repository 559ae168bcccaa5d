// The sign-in manager: construction, publication, the stored session's restore, adoption of
// token answers, cancellation and sign-out. The routes and the refresh live in the
// HostedAuthManager*.cpp files beside this one.
#include "auth/HostedAuthManager.h"

#include "auth/AuthLog.h"
#include "auth/EmailAuthFailure.h"
#include "auth/JWTClaims.h"

#include <QPointer>

#include <cmath>

namespace {

// Lifetime in seconds assumed when an answer carries no finite one.
constexpr double defaultLifetimeSeconds = 3600;
// Floor for an announced lifetime: an answer that says 10 seconds is treated as 60.
constexpr double minimumLifetimeSeconds = 60;
// A stored access token is taken over as it is only with more than this many seconds left.
constexpr double takeoverMarginSeconds = 30;

// An absent token counts as not having the prefix, so callers need not test for one first.
bool hasPrefix(const std::optional<QString> &token, QLatin1StringView prefix)
{
    return token && token->startsWith(prefix);
}

} // namespace

const QString HostedAuthManager::unrememberedSignInNotice =
    QStringLiteral("There's no keyring on this computer, so you'll need to sign in again next time.");

HostedAuthManager::HostedAuthManager(Configuration configuration, SignInDependencies dependencies,
                                       AuthClock &clock, QObject *parent)
    : QObject(parent)
    , m_authenticationGeneration(QUuid::createUuid())
    , m_configuration(std::move(configuration))
    , m_dependencies(std::move(dependencies))
    , m_clock(clock)
{
}

HostedAuthManager::~HostedAuthManager()
{
    // Pending work checks the generation and holds the manager weakly; the browser round
    // trip and the Apple sheet must not report into a manager that is gone.
    if (m_session)
        m_session->cancel();
    if (m_appleAuthorization)
        m_appleAuthorization->cancel();
}

bool HostedAuthManager::isProviderEnabled(Provider provider) const
{
    return m_configuration.enabledProviders.contains(provider);
}

// --- publication ---------------------------------------------------------------------

void HostedAuthManager::setState(State state)
{
    // An equal value stops here, so listeners hear only real changes; the setters below do the
    // same. The member is assigned before the signal, so a slot that reads it back sees the new
    // value.
    if (m_state == state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void HostedAuthManager::setAccessToken(std::optional<QString> token)
{
    if (m_accessToken == token)
        return;
    m_accessToken = std::move(token);
    Q_EMIT accessTokenChanged();
}

void HostedAuthManager::setSignInProgress(std::optional<QString> text)
{
    if (m_signInProgress == text)
        return;
    m_signInProgress = std::move(text);
    Q_EMIT signInProgressChanged();
}

void HostedAuthManager::setUnopenedSignInPage(std::optional<QUrl> page)
{
    if (m_unopenedSignInPage == page)
        return;
    m_unopenedSignInPage = std::move(page);
    Q_EMIT unopenedSignInPageChanged();
}

void HostedAuthManager::setAccountRestriction(std::optional<AccountRestriction> restriction)
{
    if (m_accountRestriction == restriction)
        return;
    m_accountRestriction = std::move(restriction);
    Q_EMIT accountRestrictionChanged();
}

void HostedAuthManager::setAccountIdentity(std::optional<AccountIdentity> identity)
{
    if (m_accountIdentity == identity)
        return;
    m_accountIdentity = std::move(identity);
    Q_EMIT accountIdentityChanged();
}

// --- restore ---------------------------------------------------------------------------

std::optional<QDateTime> HostedAuthManager::sessionExpiry(const StoredAuthSession &session)
{
    // The stored expiry wins; the token's own claim is read only without one. When neither gives a
    // time, restore cannot take the token over and turns to the refresh token.
    if (session.expiresAt)
        return session.expiresAt;
    const std::optional<QJsonObject> claims = jwtClaims(session.accessToken);
    if (!claims)
        return std::nullopt;
    const QJsonValue exp = claims->value(QLatin1StringView("exp"));
    if (!exp.isDouble() || !std::isfinite(exp.toDouble()))
        return std::nullopt;
    // The claim counts seconds and may have a fraction: 1700000000.5 becomes 1700000000500
    // milliseconds.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(exp.toDouble() * 1000)), Qt::UTC);
}

QCoro::Task<void> HostedAuthManager::restoreStoredSession()
{
    if (m_didAttemptStoredSessionRestore)
        co_return;
    // Set before the first wait, so a second call made during the load returns at once instead of
    // restoring twice.
    m_didAttemptStoredSessionRestore = true;
    // Kept for comparison after the load: cancelInFlightAuthentication replaces the generation, so
    // a difference means that a sign-out or an adopted e-mail session, for instance, came in
    // between.
    const QUuid generation = m_authenticationGeneration;

    // The manager may be destroyed while this coroutine is suspended, so this pointer is tested
    // after a wait before members are touched again.
    const QPointer<HostedAuthManager> self(this);
    // Without a store there is nothing to load, and asking for it would only wait.
    if (m_dependencies.canRememberSession) {
        const bool canRemember = co_await m_dependencies.canRememberSession();
        if (!self)
            co_return;
        if (!canRemember) {
            qCWarning(authLog) << "restore: no secret store on this computer; a sign-in will last until the app quits";
            m_remembersSignIn = false;
            Q_EMIT remembersSignInChanged();
            co_return;
        }
    }
    const std::optional<StoredAuthSession> stored = co_await m_dependencies.loadSession();
    // The null test must come first, as the other conditions read members. Whatever happened
    // during the load wins over the stored session, which is then ignored but not deleted.
    if (!self || generation != m_authenticationGeneration || m_accessToken || !m_state.is(State::Case::signedOut))
        co_return;
    if (!stored) {
        qCInfo(authLog) << "restore: no stored session";
        co_return;
    }

    const std::optional<QDateTime> expiry = sessionExpiry(*stored);
    // With 31 seconds left the token is taken over; with exactly 30 it goes on to the refresh
    // below.
    if (expiry && *expiry > now().addSecs(qint64(takeoverMarginSeconds))) {
        qCInfo(authLog) << "restore: took over the stored session";
        // Token, identity and expiry are in place before the state changes, so a slot on
        // stateChanged finds a complete session. Nothing is saved, since it all came from the
        // store.
        setAccessToken(stored->accessToken);
        setAccountIdentity(stored->identity);
        m_currentRefreshToken = stored->refreshToken;
        m_currentSessionExpiresAt = expiry;
        setState(State::signedIn());
        // Timed back from the expiry: with 600 seconds left and a lead of one minute, the delay is
        // 540 seconds.
        startScheduledRefresh(ScheduledRefresh{double(now().msecsTo(*expiry)) / 1000 - refreshLeadSeconds, generation,
                                               *expiry, stored->refreshToken, std::nullopt});
        co_return;
    }

    // Reached when the access token has expired, is about to, or has no known expiry.
    if (stored->refreshToken) {
        qCInfo(authLog) << "restore: refreshing the stored session";
        m_currentRefreshToken = stored->refreshToken;
        setState(State::signingIn());
        co_await refreshSession(*stored->refreshToken, expiry, stored->identity, generation);
        co_return;
    }

    qCInfo(authLog) << "restore: the stored session can be neither used nor refreshed; removing it";
    co_await m_dependencies.deleteSessionOffMain();
}

// --- adoption --------------------------------------------------------------------------

void HostedAuthManager::adoptTokenResponse(const TokenResponse &response,
                                            const std::optional<QString> &fallbackRefreshToken,
                                            const std::optional<AccountIdentity> &fallbackIdentity)
{
    m_refreshFailures = 0;

    std::optional<AccountIdentity> identity = fallbackIdentity;
    if (response.idToken) {
        // The ID token replaces the fallback identity only when its claims can be read and yield
        // one; otherwise the fallback stays and the adoption goes on.
        if (const std::optional<QJsonObject> claims = jwtClaims(*response.idToken)) {
            if (std::optional<AccountIdentity> fromToken = AccountIdentity::fromClaims(*claims))
                identity = std::move(fromToken);
        }
    }

    double lifetime = defaultLifetimeSeconds;
    if (response.expiresIn && std::isfinite(*response.expiresIn))
        lifetime = *response.expiresIn;
    lifetime = std::clamp(lifetime, minimumLifetimeSeconds, longestWaitSeconds);
    const QDateTime expiry = now().addMSecs(qint64(std::llround(lifetime * 1000)));

    // An answer may leave out the refresh token; the caller's then stays in use and is saved again
    // with the new access token.
    const std::optional<QString> refreshToken = response.refreshToken ? response.refreshToken : fallbackRefreshToken;
    // Set before the setters below emit, so a slot run by accessTokenChanged already finds the
    // refresh token and expiry that belong to the new access token.
    m_currentRefreshToken = refreshToken;
    m_currentSessionExpiresAt = expiry;

    setAccessToken(response.accessToken);
    setAccountIdentity(identity);
    m_dependencies.saveSession(StoredAuthSession{response.accessToken, refreshToken, expiry, identity});
    setSignInProgress(std::nullopt);
    setUnopenedSignInPage(std::nullopt);
    setState(State::signedIn());
    qCInfo(authLog) << "session adopted; lifetime" << lifetime << "s";

    // Refresh a minute ahead of the expiry, but never sooner than half the lifetime: a
    // service that issues one-minute tokens would otherwise be asked again at once, every
    // time, without pause.
    const double delay = std::max(lifetime - refreshLeadSeconds, lifetime / 2);
    // A lifetime of 3600 seconds gives a delay of 3540, one of 60 gives 30; half the lifetime wins
    // below 120 seconds.
    startScheduledRefresh(ScheduledRefresh{delay, m_authenticationGeneration, expiry, refreshToken, std::nullopt});
}

// Every check that can refuse the answer comes before the first change, so a throw from one leaves
// the current session and any sign-in under way as they were.
void HostedAuthManager::adoptEmailSession(const QByteArray &responseBody)
{
    TokenResponse response;
    try {
        response = TokenResponse::decode(responseBody);
    } catch (const std::exception &) {
        throw EmailAuthFailure::unknown();
    }

    // The current refresh token may stand in only if it has the e-mail prefix and an access token
    // is present, so an answer is not paired with a refresh token of another kind.
    const std::optional<QString> currentEmailToken =
        hasPrefix(m_currentRefreshToken, QLatin1StringView("eml1.")) && m_accessToken ? m_currentRefreshToken
                                                                                        : std::nullopt;
    std::optional<QString> refreshToken;
    std::optional<AccountIdentity> fallbackIdentity;
    if (response.refreshToken) {
        if (!response.refreshToken->startsWith(QLatin1StringView("eml1.")))
            throw EmailAuthFailure::unknown();
        refreshToken = response.refreshToken;
    } else if (currentEmailToken) {
        refreshToken = currentEmailToken;
        // The known identity is carried over only together with the old refresh token. A new
        // refresh token may belong to another account, so there the identity has to come from the
        // answer.
        fallbackIdentity = m_accountIdentity;
    } else {
        throw EmailAuthFailure::unknown();
    }

    // Must precede the adoption, which schedules a refresh under the current generation; in the
    // other order this call would drop that refresh again.
    cancelInFlightAuthentication();
    setAccountRestriction(std::nullopt);
    adoptTokenResponse(response, refreshToken, fallbackIdentity);
}

// --- cancellation and sign-out -------------------------------------------------------------

void HostedAuthManager::cancelInFlightAuthentication()
{
    // Work that compares a saved generation, such as a restore waiting for its load, finds it
    // changed and stops. Tokens and state are not touched here; callers set those afterwards.
    m_authenticationGeneration = QUuid::createUuid();
    m_refreshFailures = 0;
    setSignInProgress(std::nullopt);
    setUnopenedSignInPage(std::nullopt);
    // Moved out of the member first, so anything that cancelling sets off finds no session there.
    // The object is destroyed when the if statement ends.
    if (std::unique_ptr<WebAuthenticationSession> session = std::move(m_session))
        session->cancel();
    if (std::unique_ptr<NativeAppleAuthorizing> authorization = std::move(m_appleAuthorization))
        authorization->cancel();
    m_refreshTimer.reset();
    m_scheduledRefresh.reset();
}

void HostedAuthManager::signOut()
{
    // Copied now because the member is reset below, while the notice at the end still needs the
    // token.
    const std::optional<QString> refreshToken = m_currentRefreshToken;
    cancelInFlightAuthentication();
    m_currentRefreshToken.reset();
    m_currentSessionExpiresAt.reset();
    setAccessToken(std::nullopt);
    setAccountIdentity(std::nullopt);
    setAccountRestriction(std::nullopt);
    m_dependencies.deleteSession();
    // Comes after the clearing, so a slot on stateChanged no longer finds a token or identity.
    setState(State::signedOut());
    qCInfo(authLog) << "signed out";
    // Only tokens with this prefix lead to a notice. By now the local sign-out is complete, so it
    // does not depend on how the notice fares.
    if (hasPrefix(refreshToken, QLatin1StringView("nat1.")))
        sendSignOutNotice(*refreshToken);
}

// Drops the session from memory and asks for its stored copy to be deleted, but leaves the state,
// the generation and a scheduled refresh alone. A caller that needs those changed does it itself.
void HostedAuthManager::clearSession()
{
    setAccessToken(std::nullopt);
    setAccountIdentity(std::nullopt);
    m_currentRefreshToken.reset();
    m_currentSessionExpiresAt.reset();
    m_dependencies.deleteSession();
}

// Unlike signOut, this sends no notice and cancels nothing, and the caller picks the state to end
// in.
void HostedAuthManager::endSessionQuietly(State state)
{
    clearSession();
    setState(std::move(state));
}
