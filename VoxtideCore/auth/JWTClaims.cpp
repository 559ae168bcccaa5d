#include "auth/JWTClaims.h"

#include <QJsonDocument>

std::optional<QJsonObject> jwtClaims(const QString &token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    // Issuers differ in which alphabet and padding they use, so both alphabets are taken: the
    // base64url characters are mapped onto standard Base64, which already holds "+" and "/",
    // and the padding is restored. Any other character, or padding in the wrong place, fails.
    QByteArray payload = parts[1].toLatin1();
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded =
        QByteArray::fromBase64Encoding(payload, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(decoded.decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> jwtSubject(const QString &token)
{
    const std::optional<QJsonObject> claims = jwtClaims(token);
    if (!claims)
        return std::nullopt;
    const QJsonValue subject = claims->value(QLatin1StringView("sub"));
    if (!subject.isString())
        return std::nullopt;
    const QString trimmed = subject.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}
