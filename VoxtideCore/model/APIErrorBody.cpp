/*
 * Reads a refusal's JSON leniently for the plain texts and strictly for the container reference
 * inside it. Bytes pass from fromBytes to fromObject, which hands `current` to
 * RemoteContainerRef::fromJson and absorbs the DecodingError that may throw. Bytes that do not
 * parse as an object give nullopt.
 */
#include "model/APIErrorBody.h"

#include "foundation/JsonCoding.h"

RemoteContainerRef RemoteContainerRef::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "container reference");
    return RemoteContainerRef{
        Json::optionalString(object, QLatin1StringView("courseSpaceId")),
        Json::optionalString(object, QLatin1StringView("notebookId")),
    };
}

QJsonObject RemoteContainerRef::toJson() const
{
    QJsonObject object;
    Json::insertIfPresent(object, QLatin1StringView("courseSpaceId"), courseSpaceId);
    Json::insertIfPresent(object, QLatin1StringView("notebookId"), notebookId);
    return object;
}

std::optional<APIErrorBody> APIErrorBody::fromBytes(const QByteArray &bytes)
{
    if (const auto object = Json::parseObject(bytes))
        return fromObject(*object);
    return std::nullopt;
}

APIErrorBody APIErrorBody::fromObject(const QJsonObject &object)
{
    APIErrorBody body;
    body.error = Json::lenientString(object, QLatin1StringView("error"));
    body.code = Json::lenientString(object, QLatin1StringView("code"));
    body.reason = Json::lenientString(object, QLatin1StringView("reason"));
    body.message = Json::lenientString(object, QLatin1StringView("message"));
    body.parentGroupId = Json::lenientString(object, QLatin1StringView("parentGroupId"));
    if (!Json::isAbsent(object, QLatin1StringView("current"))) {
        // The reference decodes as a whole: with a good courseSpaceId but a numeric notebookId,
        // fromJson throws before the assignment, so `current` stays empty while the texts read
        // above survive.
        try {
            body.current = RemoteContainerRef::fromJson(object.value(QLatin1StringView("current")));
        } catch (const DecodingError &) {
        }
    }
    return body;
}
