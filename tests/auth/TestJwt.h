#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace AuthTest {

// A base64url JWT with the given payload; the signature is never checked.
inline QString jwt(const QJsonObject &payload)
{
    const auto encode = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return encode(R"({"alg":"none"})") + u'.' + encode(QJsonDocument(payload).toJson(QJsonDocument::Compact))
           + QStringLiteral(".c2ln");
}

} // namespace AuthTest
