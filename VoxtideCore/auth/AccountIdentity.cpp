/*
 * Reads and writes the identity as a JSON object under the same two keys, "name" and "email"; the
 * two directions must change together, or a written identity no longer reads back.
 */
#include "auth/AccountIdentity.h"

#include "model/JsonCoding.h"

AccountIdentity AccountIdentity::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "account identity");
    return AccountIdentity{
        Json::optionalString(object, QLatin1StringView("name")),
        Json::optionalString(object, QLatin1StringView("email")),
    };
}

QJsonObject AccountIdentity::toJson() const
{
    QJsonObject object;
    Json::insertIfPresent(object, QLatin1StringView("name"), name);
    Json::insertIfPresent(object, QLatin1StringView("email"), email);
    return object;
}
