#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// One session that a sign-in route started: its refresh token and every access token
// issued under it. Revoking it ends them all.
struct SignInSession
{
    enum class Kind { hosted, apple, email };

    Kind kind = Kind::hosted;
    QString subject;      // the account the tokens name
    QString refreshToken; // opaque for hosted sessions, "nat1." or "eml1." for the others
    QString clientID;     // hosted sessions: the client the tokens were issued to
    std::optional<QString> email; // carried by the ID tokens
    std::optional<QString> name;
    QStringList accessTokens;
    bool revoked = false;
};

// A one-time code of the hosted authorize endpoint, with what it was bound to.
struct HostedAuthorizationCode
{
    QString clientID;
    QString redirectURI;
    QString codeChallenge;
    std::optional<QString> identityProvider;
    QString subject;
    std::optional<QString> email;
    std::optional<QString> name;
    QDateTime expiresAt;
    bool used = false;
    QString issuedRefreshToken; // set by the one exchange that used it
};

// A challenge of the native Apple route.
struct AppleChallenge
{
    QString nonce;
    QDateTime expiresAt;
    bool used = false;
};

// An e-mail sign-in account, keyed by its lower-cased address.
struct EmailAccount
{
    QString email; // as it was first given
    QString password;
    bool confirmed = false;
    std::optional<QString> name;
    // "Google", "SignInWithApple" or "Microsoft": the address signs in through that
    // provider and has no password here.
    std::optional<QString> provider;
    bool disabled = false;
    QString subject; // "email:" + random
};

// A six-digit code sent to an address, for confirming a sign-up or for a reset.
struct EmailCode
{
    enum class Purpose { confirmation, reset };

    QString code;
    Purpose purpose = Purpose::confirmation;
    QDateTime expiresAt;
    int wrongAttempts = 0;
};

// What the back end holds against an account: every sign-in, exchange and refresh of the
// back end's own routes (native Apple and e-mail; the hosted identity service knows
// nothing of it) is refused with it while it is set.
struct SignInRestriction
{
    enum class Kind { suspended, banned, sessionRevoked };

    Kind kind = Kind::suspended;
    QString message; // empty: the server's standard text for the kind
};

// The sign-in side of the stand-in: the hosted identity service (authorize and token
// endpoints), the back end's native Apple and e-mail sign-in steps, and the tokens they
// issue. Lives on the server's thread, like the routes that use it; tests change it
// through StandInBackend::onServerThread.
struct SignInState
{
    // Settings tests may change.

    // The hosted service's one registered client and its redirect URI.
    QString hostedClientID = QStringLiteral("5tandin0c1ient0identif1er0");
    QString hostedRedirectURI = QStringLiteral("voxtide://oauth/callback");
    // The identity providers the hosted service knows ("identity_provider" values).
    QStringList hostedIdentityProviders{QStringLiteral("COGNITO"), QStringLiteral("SignInWithApple"),
                                        QStringLiteral("Google"), QStringLiteral("Microsoft")};
    // The test account that every hosted authorization signs in at once.
    QString hostedSubject = QStringLiteral("hosted-user");
    std::optional<QString> hostedEmail = QStringLiteral("hosted-user@example.test");
    std::optional<QString> hostedName = QStringLiteral("Hosted User");
    // When set, the authorize endpoint redirects with "error=<it>" instead of a code.
    std::optional<QString> hostedAuthorizeError;

    std::chrono::seconds accessTokenLifetime{3600};
    std::chrono::seconds hostedCodeLifetime{300};
    std::chrono::seconds appleChallengeLifetime{300};
    std::chrono::seconds emailCodeLifetime{600};
    int emailCodeAttempts = 5; // wrong tries after which a code is dead

    // Every e-mail step answers 503 "email_sign_in_unavailable" while this holds.
    bool emailUnavailable = false;

    // By account subject.
    QHash<QString, SignInRestriction> restrictions;

    // The stand-in's clock runs this far ahead of the system's, so that tests can let
    // tokens, codes and challenges expire without waiting.
    std::chrono::seconds clockOffset{0};

    // Key of the HS256 signatures of every token the stand-in issues.
    QByteArray signingKey = QByteArrayLiteral("standin-sign-in-signing-key");

    // What the routes keep.

    QHash<QString, HostedAuthorizationCode> hostedCodes;       // by code
    QHash<QString, SignInSession> sessions;                    // by refresh token
    QHash<QString, AppleChallenge> appleChallenges;            // by challenge id
    QHash<QString, EmailAccount> emailAccounts;                // by lower-cased address
    QHash<QString, EmailCode> emailCodes;                      // the pending code, by lower-cased address
    QHash<QString, QString> lastCodeSentTo;                    // by lower-cased address
    QHash<QString, int> codeCountSentTo;                       // by lower-cased address
    QStringList appleSignOuts; // the refresh token of every Apple sign-out notice, in arrival order

    // Helpers.

    [[nodiscard]] QDateTime now() const;

    // Adds (or replaces) an e-mail account, confirmed unless said otherwise; returns it
    // so that a test can give it a name, a provider or the disabled flag.
    EmailAccount &seedEmailAccount(const QString &email, const QString &password, bool confirmed = true);
    // The e-mail account of an account subject, or null.
    [[nodiscard]] const EmailAccount *emailAccountOf(const QString &subject) const;
    [[nodiscard]] EmailAccount *emailAccountOf(const QString &subject);
    [[nodiscard]] QString lastCode(const QString &email) const { return lastCodeSentTo.value(emailKey(email)); }
    [[nodiscard]] int codesSentTo(const QString &email) const { return codeCountSentTo.value(emailKey(email)); }
    [[nodiscard]] qsizetype appleSignOutCount() const { return appleSignOuts.size(); }

    // Ends the session of a refresh token and every access token issued under it; false
    // when the token is unknown.
    bool revokeRefreshToken(const QString &refreshToken);
    void revokeSessionsOf(const QString &subject);
    // Called when the account is deleted: its sessions end and its e-mail account goes.
    void forgetAccount(const QString &subject);

    // The session an unrevoked refresh token of that kind belongs to, or null. Valid until
    // the sessions next change.
    [[nodiscard]] SignInSession *liveSession(const QString &refreshToken, SignInSession::Kind kind);
    SignInSession &startSession(SignInSession::Kind kind, const QString &subject);

    // False for an access token that a sign-in route issued and that has expired or whose
    // session was revoked; true for any other token (the stand-in's other tokens are
    // judged by StandInState::subjectByToken alone).
    [[nodiscard]] bool acceptsAccessToken(const QString &token) const;
    // Notes an issued access token: it expires at `expiresAt` and belongs to the session
    // of `refreshToken`.
    void noteAccessToken(const QString &token, const QDateTime &expiresAt, const QString &refreshToken);

    // "<header>.<payload>.<signature>" with HS256 over `signingKey`.
    [[nodiscard]] QString signedToken(const QJsonObject &payload) const;

    [[nodiscard]] static QString emailKey(const QString &email) { return email.trimmed().toLower(); }
    // `byteCount` random bytes from the system's secure source, base64url without padding.
    [[nodiscard]] static QString randomToken(int byteCount = 32);
    [[nodiscard]] static QString randomDigits(int count);
    [[nodiscard]] static QByteArray base64url(const QByteArray &bytes);

private:
    struct AccessTokenRecord
    {
        QDateTime expiresAt;
        QString refreshToken;
    };
    QHash<QString, AccessTokenRecord> m_accessTokens;
};
