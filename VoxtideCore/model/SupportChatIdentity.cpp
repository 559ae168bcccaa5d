/*
 * Maps the support chat identity to and from a JSON object under the same four keys. Decoding
 * throws unless identifier and identifierHash are strings, while email and name may be missing and
 * are then left out again on writing.
 */
#include "model/SupportChatIdentity.h"

#include "foundation/JsonCoding.h"

SupportChatIdentity SupportChatIdentity::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "support chat identity");
    return SupportChatIdentity{
        Json::string(object, QLatin1StringView("identifier")),
        Json::string(object, QLatin1StringView("identifierHash")),
        Json::optionalString(object, QLatin1StringView("email")),
        Json::optionalString(object, QLatin1StringView("name")),
    };
}

QJsonObject SupportChatIdentity::toJson() const
{
    QJsonObject object{
        {QStringLiteral("identifier"), identifier},
        {QStringLiteral("identifierHash"), identifierHash},
    };
    Json::insertIfPresent(object, QLatin1StringView("email"), email);
    Json::insertIfPresent(object, QLatin1StringView("name"), name);
    return object;
}
