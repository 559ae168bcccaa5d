/*
 * Converts course spaces and the notebooks inside them between JSON and plain records. The two
 * types do not call each other: a notebook names its course space only by id, and whether that
 * space exists is not checked here.
 */
#include "model/RemoteCourseSpace.h"

#include "foundation/JsonCoding.h"

namespace {
using L = QLatin1StringView;
// Shared by every date read and written below, so that both directions use the same coding.
constexpr DateCoding wire = DateCoding::iso8601;
} // namespace

RemoteCourseSpace RemoteCourseSpace::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "course space");
    // Filled by position: id, owner and name are all strings, so this order must follow the
    // struct's declaration.
    return RemoteCourseSpace{
        Json::string(object, L("id")),
        Json::string(object, L("ownerId")),
        Json::string(object, L("name")),
        Json::optionalString(object, L("description")),
        Json::date(object, L("createdAt"), wire),
        Json::date(object, L("updatedAt"), wire),
    };
}

QJsonObject RemoteCourseSpace::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("ownerId"), ownerId},
        {QStringLiteral("name"), name},
        {QStringLiteral("createdAt"), Json::fromDate(createdAt, wire)},
        {QStringLiteral("updatedAt"), Json::fromDate(updatedAt, wire)},
    };
    // A missing description adds no key, so it reads back as missing; a present but empty one is a
    // different value.
    Json::insertIfPresent(object, L("description"), description);
    return object;
}

RemoteNotebook RemoteNotebook::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "notebook");
    // Also positional, with courseSpaceId between owner and name. It is read as required, so a
    // notebook without a course space fails to decode.
    return RemoteNotebook{
        Json::string(object, L("id")),
        Json::string(object, L("ownerId")),
        Json::string(object, L("courseSpaceId")),
        Json::string(object, L("name")),
        Json::optionalString(object, L("description")),
        Json::date(object, L("createdAt"), wire),
        Json::date(object, L("updatedAt"), wire),
    };
}

QJsonObject RemoteNotebook::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("ownerId"), ownerId},
        {QStringLiteral("courseSpaceId"), courseSpaceId},
        {QStringLiteral("name"), name},
        {QStringLiteral("createdAt"), Json::fromDate(createdAt, wire)},
        {QStringLiteral("updatedAt"), Json::fromDate(updatedAt, wire)},
    };
    Json::insertIfPresent(object, L("description"), description);
    return object;
}
