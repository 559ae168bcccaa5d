/*
 * Converts the answer to trashing a course space or notebook between JSON and its struct. All
 * fields are required, dates use one fixed coding in both directions, and the nested counts read
 * and write themselves.
 */
#include "model/RemoteTrashGroupResult.h"

#include "foundation/JsonCoding.h"

namespace {
using L = QLatin1StringView;
constexpr DateCoding wire = DateCoding::iso8601;
} // namespace

RemoteTrashGroupResult RemoteTrashGroupResult::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "trash group result");
    // The order is that of the members: trashedAt comes before purgeAfter, and as both are dates
    // the compiler would not notice a swap. State and counts get the raw value, since their own
    // readers decide what is acceptable.
    return RemoteTrashGroupResult{
        Json::string(object, L("trashGroupId")),
        Json::enumeration<LibraryContainerKind>(object, L("rootKind")),
        Json::string(object, L("rootId")),
        trashGroupStateFromJson(object.value(L("state"))),
        Json::date(object, L("trashedAt"), wire),
        Json::date(object, L("purgeAfter"), wire),
        LibraryCounts::fromJson(object.value(L("counts"))),
    };
}

QJsonObject RemoteTrashGroupResult::toJson() const
{
    return QJsonObject{
        {QStringLiteral("trashGroupId"), trashGroupId},
        {QStringLiteral("rootKind"), rawValue(rootKind)},
        {QStringLiteral("rootId"), rootId},
        {QStringLiteral("state"), rawValue(state)},
        {QStringLiteral("trashedAt"), Json::fromDate(trashedAt, wire)},
        {QStringLiteral("purgeAfter"), Json::fromDate(purgeAfter, wire)},
        {QStringLiteral("counts"), counts.toJson()},
    };
}
