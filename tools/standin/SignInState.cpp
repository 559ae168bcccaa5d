/*
 * Keeps sign-in sessions and e-mail accounts, and makes and judges the tokens issued for them. A
 * session is stored under its refresh token, and each noted access token remembers that refresh
 * token, so marking the session revoked is enough to end its access tokens. Revoked sessions stay
 * in the hash, flagged, and lookups must check the flag. Expiry is measured on the shiftable clock
 * of now().
 */
#include "standin/SignInState.h"

#include <QJsonDocument>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

QDateTime SignInState::now() const
{
    return QDateTime::currentDateTimeUtc().addSecs(clockOffset.count());
}

EmailAccount &SignInState::seedEmailAccount(const QString &email, const QString &password, bool confirmed)
{
    EmailAccount account;
    account.email = email.trimmed();
    account.password = password;
    account.confirmed = confirmed;
    account.subject = QStringLiteral("email:") + randomToken(12);
    // The reference points into the hash, so it must not be kept across later changes to the
    // accounts.
    return *emailAccounts.insert(emailKey(email), account);
}

const EmailAccount *SignInState::emailAccountOf(const QString &subject) const
{
    for (const EmailAccount &account : emailAccounts) {
        if (account.subject == subject)
            return &account;
    }
    return nullptr;
}

EmailAccount *SignInState::emailAccountOf(const QString &subject)
{
    for (EmailAccount &account : emailAccounts) {
        if (account.subject == subject)
            return &account;
    }
    return nullptr;
}

bool SignInState::revokeRefreshToken(const QString &refreshToken)
{
    const auto session = sessions.find(refreshToken);
    if (session == sessions.end())
        return false;
    // A session that was revoked already still gives true; false means only that the token is
    // unknown.
    session->revoked = true;
    return true;
}

void SignInState::revokeSessionsOf(const QString &subject)
{
    for (SignInSession &session : sessions) {
        if (session.subject == subject)
            session.revoked = true;
    }
}

void SignInState::forgetAccount(const QString &subject)
{
    revokeSessionsOf(subject);
    for (auto account = emailAccounts.begin(); account != emailAccounts.end();) {
        if (account->subject == subject) {
            // The pending code shares the account's key, which must be read before the erase
            // invalidates the iterator.
            emailCodes.remove(account.key());
            account = emailAccounts.erase(account);
        } else {
            ++account;
        }
    }
}

SignInSession *SignInState::liveSession(const QString &refreshToken, SignInSession::Kind kind)
{
    const auto session = sessions.find(refreshToken);
    if (session == sessions.end() || session->revoked || session->kind != kind)
        return nullptr;
    return &*session;
}

// Fills in only the kind, subject and refresh token. The caller sets the client, e-mail address
// and name on the returned reference, before tokenAnswer() reads them for the claims.
SignInSession &SignInState::startSession(SignInSession::Kind kind, const QString &subject)
{
    SignInSession session;
    session.kind = kind;
    session.subject = subject;
    switch (kind) {
    case SignInSession::Kind::hosted:
        // Opaque, like the hosted service's own; base64url has no ".", so it can never
        // pass for a back-end session's "nat1." or "eml1.".
        session.refreshToken = randomToken(48);
        break;
    case SignInSession::Kind::apple:
        session.refreshToken = QStringLiteral("nat1.") + randomToken();
        break;
    case SignInSession::Kind::email:
        session.refreshToken = QStringLiteral("eml1.") + randomToken();
        break;
    }
    return *sessions.insert(session.refreshToken, session);
}

bool SignInState::acceptsAccessToken(const QString &token) const
{
    const auto record = m_accessTokens.constFind(token);
    if (record == m_accessTokens.cend())
        return true;
    // A token is dead from the very second of its expiry: issued at 10:00:00 for 3600 seconds, it
    // is refused at 11:00:00.
    if (record->expiresAt <= now())
        return false;
    const auto session = sessions.constFind(record->refreshToken);
    // An issued token whose session cannot be found is refused, unlike an unknown token above.
    return session != sessions.cend() && !session->revoked;
}

void SignInState::noteAccessToken(const QString &token, const QDateTime &expiresAt, const QString &refreshToken)
{
    m_accessTokens.insert(token, AccessTokenRecord{expiresAt, refreshToken});
    const auto session = sessions.find(refreshToken);
    if (session != sessions.end())
        session->accessTokens.append(token);
}

QString SignInState::signedToken(const QJsonObject &payload) const
{
    static const QByteArray header = base64url(QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})"));
    // The signature covers the encoded text, dot included, not the raw JSON, so a verifier can
    // check it without serialising anything again.
    const QByteArray signingInput =
        header + '.' + base64url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    const QByteArray signature = QMessageAuthenticationCode::hash(signingInput, signingKey, QCryptographicHash::Sha256);
    return QString::fromLatin1(signingInput + '.' + base64url(signature));
}

QString SignInState::randomToken(int byteCount)
{
    // The generator fills whole 32-bit words, so the count is rounded up: 13 bytes take (13 + 3) /
    // 4 = 4 words, and the 3 spare bytes are left out below.
    QList<quint32> words((byteCount + 3) / 4);
    QRandomGenerator::system()->generate(words.begin(), words.end());
    const QByteArray bytes(reinterpret_cast<const char *>(words.constData()), byteCount);
    return QString::fromLatin1(base64url(bytes));
}

QString SignInState::randomDigits(int count)
{
    QString digits;
    digits.reserve(count);
    for (int i = 0; i < count; ++i)
        digits.append(QChar(u'0' + QRandomGenerator::system()->bounded(10)));
    return digits;
}

QByteArray SignInState::base64url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
