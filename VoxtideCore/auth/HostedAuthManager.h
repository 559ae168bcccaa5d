#pragma once

#include "auth/AuthClock.h"
#include "auth/AuthTransport.h"
#include "auth/HostedAuthProvider.h"
#include "auth/NativeAppleAuthorizing.h"
#include "auth/TokenResponse.h"
#include "auth/WebAuthenticationSession.h"
#include "model/AccountIdentity.h"
#include "model/AccountRestriction.h"
#include "model/AppDistribution.h"
#include "model/StoredAuthSession.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The services the sign-in manager is given, replaceable as a whole for tests.
struct SignInDependencies
{
    // Every HTTP request of the sign-in routes, the refreshes and the sign-out notice.
    AuthTransport dataForRequest;
    // The stored session, as the token store keeps it.
    std::function<QCoro::Task<std::optional<StoredAuthSession>>()> loadSession;
    std::function<void(StoredAuthSession)> saveSession; // result ignored
    std::function<void()> deleteSession;                // result ignored
    std::function<QCoro::Task<void>()> deleteSessionOffMain;
    // Whether the session can be kept for the next launch at all; absent: it can.
    std::function<QCoro::Task<bool>()> canRememberSession;
    // The platform's Apple account sheet.
    NativeAppleAuthorizationFactory makeAuthorization;
    // The browser round trip of the hosted sign-in.
    WebAuthenticationSessionFactory makeWebAuthenticationSession;
    // The edition whose routes and client headers the manager uses; the build's own unless
    // a test needs the other.
    AppDistribution distribution = Distribution::current();
};

// The single owner of the application's sign-in state: the hosted sign-in (authorization
// code with PKCE through the browser), the native Apple sign-in of the store edition, the
// adoption of e-mail sign-in answers, the stored session, its refresh and sign-out.
//
// Main thread only. Pending work (a sign-in, the restore, a refresh) captures the
// generation when it starts and drops its result once the generation has changed: sign-out
// and every new interactive sign-in make all earlier work harmless.
class HostedAuthManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostedAuthManager)

public:
    using Provider = HostedAuthProvider;

    // Where sign-in stands.
    struct State
    {
        enum class Case {
            failed, // with a message for the user
            signedOut,
            signingIn,
            signedIn,
        };
        Case kind = Case::signedOut;
        QString message; // only for `failed`

        [[nodiscard]] static State failed(QString message) { return State{Case::failed, std::move(message)}; }
        [[nodiscard]] static State signedOut() { return State{Case::signedOut, {}}; }
        [[nodiscard]] static State signingIn() { return State{Case::signingIn, {}}; }
        [[nodiscard]] static State signedIn() { return State{Case::signedIn, {}}; }
        [[nodiscard]] bool is(Case c) const { return kind == c; }

        friend bool operator==(const State &, const State &) = default;
    };

    struct Configuration
    {
        QUrl hostedDomain;        // base URL of the hosted identity service
        QString clientID;         // the application's client identifier there
        QUrl redirectURI;         // "voxtide://oauth/callback"
        QString callbackScheme;   // "voxtide"
        QUrl nativeAuthBaseURL;   // the back end's own sign-in endpoints
        QSet<Provider> enabledProviders;
    };

    // What a scheduled refresh carries, fixed when it is started.
    struct ScheduledRefresh
    {
        double delaySeconds = 0;
        QUuid generation;
        QDateTime expiry;
        std::optional<QString> refreshToken;
        std::optional<AccountIdentity> fallbackIdentity;
        // Started because the back end refused the access token: a refusal of the refresh
        // then ends the session, however long the old token would have lasted.
        bool afterRejection = false;
    };

    // Delay in seconds before retrying a refresh that failed with a transient code, by the
    // number of transient failures so far.
    using RetryDelay = std::function<double(const QString &code, int attempt)>;

    HostedAuthManager(Configuration configuration, SignInDependencies dependencies, AuthClock &clock,
                       QObject *parent = nullptr);
    ~HostedAuthManager() override;

    // Published values.
    [[nodiscard]] const State &state() const { return m_state; }
    [[nodiscard]] const std::optional<QString> &accessToken() const { return m_accessToken; }
    [[nodiscard]] const std::optional<QString> &signInProgress() const { return m_signInProgress; }
    // The page of the running hosted sign-in when no browser could be opened for it: the
    // sign-in waits for it to be opened by hand. None otherwise, and once the sign-in ends.
    [[nodiscard]] const std::optional<QUrl> &unopenedSignInPage() const { return m_unopenedSignInPage; }
    [[nodiscard]] const std::optional<AccountRestriction> &accountRestriction() const { return m_accountRestriction; }
    [[nodiscard]] const std::optional<AccountIdentity> &accountIdentity() const { return m_accountIdentity; }
    // False once the restore has found that no session can be kept on this computer (no
    // secret store): a sign-in then lasts until the app quits. True until then.
    [[nodiscard]] bool remembersSignIn() const { return m_remembersSignIn; }
    // What the sign-in says while remembersSignIn() is false.
    static const QString unrememberedSignInNotice;

    [[nodiscard]] const Configuration &configuration() const { return m_configuration; }
    [[nodiscard]] const SignInDependencies &dependencies() const { return m_dependencies; }
    // The manager's clock; the e-mail sign-in's resend countdown runs on it too.
    [[nodiscard]] AuthClock &clock() const { return m_clock; }
    [[nodiscard]] bool isProviderEnabled(Provider provider) const;

    // Starts an interactive sign-in; the outcome arrives through the published values.
    void signIn(Provider provider);
    // The hosted sign-in with an optional "identity_provider" (a raw value of Provider, or
    // any other text, sent as it is); the native route for Apple in the store edition.
    void signIn(const std::optional<QString> &identityProvider);
    // Abandons the running interactive sign-in (also one whose browser tab was closed: the
    // browser cannot tell us). Does nothing when no sign-in is in progress.
    void cancelSignIn();

    // Restores the stored session once per process; returns when the restore has settled.
    [[nodiscard]] QCoro::Task<void> restoreStoredSession();

    void adoptTokenResponse(const TokenResponse &response, const std::optional<QString> &fallbackRefreshToken,
                            const std::optional<AccountIdentity> &fallbackIdentity);
    // The final answer of the e-mail sign-in. Throws EmailAuthFailure "unknown" when the
    // answer holds no usable e-mail session; nothing changes then.
    void adoptEmailSession(const QByteArray &responseBody);

    void cancelInFlightAuthentication();
    void signOut();

    // Refresh.
    void scheduleSessionRefresh();
    // The back end refused an access token (HTTP 401). Only the token held now counts
    // (`token`, when given, is the one refused; an answer to an earlier one changes nothing).
    // The session is renewed at once, whatever its kind, at most once a minute; when it
    // cannot be renewed (no refresh token, or the refresh refused for good) it ends as the
    // service's revocation of a session does: no token, the signed-out restriction
    // published, and its reason as the failure.
    void handleAccessTokenRejected(const std::optional<QString> &token = std::nullopt);
    [[nodiscard]] QCoro::Task<void> refreshSession(QString refreshToken, std::optional<QDateTime> expiresAt,
                                                   std::optional<AccountIdentity> fallbackIdentity,
                                                   QUuid generation, bool afterRejection = false);
    void setRefreshRetryDelay(RetryDelay rule) { m_refreshRetryDelay = std::move(rule); }

    // The pending scheduled refresh, for the account screens and tests.
    [[nodiscard]] const std::optional<ScheduledRefresh> &scheduledRefresh() const { return m_scheduledRefresh; }
    [[nodiscard]] int refreshFailures() const { return m_refreshFailures; }

    // --- rules, free of state ---------------------------------------------------------

    // 5 s × 2^(attempt−1), attempt taken within 1…7; 60 s while rate limited.
    [[nodiscard]] static double defaultRefreshRetryDelay(const QString &code, int attempt);
    // "rate_limited", "email_sign_in_unavailable", "offline" or "unknown" for a failure that
    // looks passing; nullopt otherwise.
    [[nodiscard]] static std::optional<QString> transientFailureCode(const std::exception_ptr &error);
    // Expiry of a stored session: its own, else the access token's "exp" claim.
    [[nodiscard]] static std::optional<QDateTime> sessionExpiry(const StoredAuthSession &session);
    // Lower-case hexadecimal text of `byteCount` bytes from the system's secure source.
    [[nodiscard]] static QString randomHex(int byteCount);
    // Base64url SHA-256 of the verifier, without padding.
    [[nodiscard]] static QString codeChallenge(const QString &verifier);
    // "/oauth2/authorize" below the hosted domain with the PKCE items in their order.
    [[nodiscard]] static std::optional<QUrl> authorizeURL(const Configuration &configuration,
                                                          const QString &challenge, const QString &state,
                                                          const std::optional<QString> &identityProvider);
    // The authorization code of a callback, after its URL and state checks. Throws SignInError.
    [[nodiscard]] static QString authorizationCode(const std::optional<QUrl> &callbackURL,
                                                   const QString &expectedState, const QUrl &redirectURI);
    // The token endpoint's form body: every name and value percent-encoded.
    [[nodiscard]] static QByteArray formBody(const std::vector<std::pair<QString, QString>> &items);
    // The text a failed interactive sign-in shows.
    [[nodiscard]] static QString failureMessage(const std::exception_ptr &error);

Q_SIGNALS:
    void stateChanged();
    void accessTokenChanged();
    void signInProgressChanged();
    void unopenedSignInPageChanged();
    void accountRestrictionChanged();
    void accountIdentityChanged();
    void remembersSignInChanged();

private:
    // Publication, each notifying only on a change.
    void setState(State state);
    void setAccessToken(std::optional<QString> token);
    void setSignInProgress(std::optional<QString> text);
    void setUnopenedSignInPage(std::optional<QUrl> page);
    void setAccountRestriction(std::optional<AccountRestriction> restriction);
    void setAccountIdentity(std::optional<AccountIdentity> identity);

    // Hosted route.
    void completeWebAuthentication(std::optional<QUrl> callbackURL, std::exception_ptr error, QUuid generation,
                                   QString state, QString verifier);
    QCoro::Task<void> exchangeAuthorizationCode(QString code, QString verifier, QUuid generation);
    [[nodiscard]] QCoro::Task<TokenResponse> requestTokens(std::vector<std::pair<QString, QString>> formItems);
    void handleSignInFailure(const std::exception_ptr &error, const QUuid &generation);

    // Native Apple route.
    QCoro::Task<void> runNativeAppleSignIn(QUuid generation);
    void completeAppleAuthorization(NativeAppleAuthorizing::Result result, NativeAppleChallenge challenge,
                                    QDateTime expiresAt, QUuid generation);
    QCoro::Task<void> exchangeAppleCredential(NativeAppleCredential credential,
                                                            NativeAppleChallenge challenge, QUuid generation);
    // A POST of `body` to the back end's Apple sign-in `step`, with the step's time-out.
    [[nodiscard]] HTTPRequest nativeAuthRequest(const QString &step, const QJsonObject &body) const;
    [[nodiscard]] QCoro::Task<QByteArray> postNativeAuth(QString step, QJsonObject body);
    QCoro::Task<void> sendSignOutNotice(QString refreshToken);

    // Refresh.
    void startScheduledRefresh(ScheduledRefresh refresh);
    QCoro::Task<void> runScheduledRefresh(ScheduledRefresh refresh);
    [[nodiscard]] QCoro::Task<TokenResponse> requestRefresh(QString refreshToken);
    void applyRefreshFailure(const std::exception_ptr &error, const QString &refreshToken,
                             const std::optional<QDateTime> &expiresAt,
                             const std::optional<AccountIdentity> &fallbackIdentity, const QUuid &generation,
                             bool afterRejection);
    void endSessionAfterRefreshFailure(State state, std::optional<AccountRestriction> restriction);
    // The back end refuses the session and it cannot be renewed: it ends as the service's
    // revocation of the session does.
    void endSessionRefusedByService();
    void endSessionQuietly(State state);

    [[nodiscard]] QDateTime now() const { return m_clock.now(); }
    // Ends the held session here: token, identity, refresh token and expiry gone, the
    // stored session deleted. The caller publishes the state.
    void clearSession();

    // A refresh is due this long before the access token expires.
    static constexpr double refreshLeadSeconds = 60;
    // Nothing waits longer than seven days, and no token is taken to live longer.
    static constexpr double longestWaitSeconds = 604'800;

    State m_state = State::signedOut();
    std::optional<QString> m_accessToken;
    std::optional<QString> m_signInProgress;
    std::optional<QUrl> m_unopenedSignInPage;
    std::optional<AccountRestriction> m_accountRestriction;
    std::optional<AccountIdentity> m_accountIdentity;

    std::unique_ptr<WebAuthenticationSession> m_session;
    std::unique_ptr<NativeAppleAuthorizing> m_appleAuthorization;
    std::unique_ptr<AuthClock::Timer> m_refreshTimer;
    std::optional<ScheduledRefresh> m_scheduledRefresh;
    QUuid m_authenticationGeneration;
    std::optional<QString> m_currentRefreshToken;
    std::optional<QDateTime> m_currentSessionExpiresAt;

    Configuration m_configuration;
    SignInDependencies m_dependencies;
    AuthClock &m_clock;

    bool m_didAttemptStoredSessionRestore = false;
    bool m_remembersSignIn = true;
    bool m_isRefreshingSession = false;
    std::optional<QDateTime> m_lastRejectedTokenRefreshAt;
    int m_refreshFailures = 0;
    RetryDelay m_refreshRetryDelay = &HostedAuthManager::defaultRefreshRetryDelay;
};
