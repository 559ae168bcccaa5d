/*
 * Converts one trashed container between JSON and its struct. The container's own fields are read
 * strictly, while its holder goes through readParent, which gives nothing instead of throwing.
 * toJson picks the form of "parent" by whether a name is known.
 */
#include "model/RemoteTrashedContainer.h"

#include "foundation/JsonCoding.h"

namespace {

using L = QLatin1StringView;
constexpr DateCoding wire = DateCoding::iso8601;

// Both forms of the holder end up here; name stays empty when only the identifier was sent.
struct Parent
{
    QString id;
    std::optional<QString> name;
};

std::optional<Parent> readParent(const QJsonValue &value)
{
    if (value.isString())
        return Parent{value.toString(), std::nullopt};
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(L("id"));
    const QJsonValue name = object.value(L("name"));
    // The identifier is essential: an object with a name alone is no holder.
    if (!id.isString())
        return std::nullopt;
    if (name.isString())
        return Parent{id.toString(), name.toString()};
    // A missing or null name just means unnamed and keeps the identifier. Any other type, as in
    // {"id": "a", "name": 5}, falls through and drops the holder, identifier included.
    if (name.isUndefined() || name.isNull())
        return Parent{id.toString(), std::nullopt};
    return std::nullopt;
}

} // namespace

RemoteTrashedContainer RemoteTrashedContainer::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "trashed container");
    RemoteTrashedContainer container;
    container.id = Json::string(object, L("id"));
    container.kind = Json::enumeration<LibraryContainerKind>(object, L("kind"));
    container.name = Json::string(object, L("name"));
    container.state = trashGroupStateFromJson(object.value(L("state")));
    container.trashedAt = Json::date(object, L("trashedAt"), wire);
    container.purgeAfter = Json::date(object, L("purgeAfter"), wire);
    container.trashGroupId = Json::string(object, L("trashGroupId"));
    container.counts = LibraryCounts::fromJson(object.value(L("counts")));
    // Both members are set from one holder, so after reading there is no parentName without a
    // parentId.
    if (const auto parent = readParent(object.value(L("parent")))) {
        container.parentId = parent->id;
        container.parentName = parent->name;
    }
    return container;
}

QJsonObject RemoteTrashedContainer::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("name"), name},
        {QStringLiteral("state"), rawValue(state)},
        {QStringLiteral("trashedAt"), Json::fromDate(trashedAt, wire)},
        {QStringLiteral("purgeAfter"), Json::fromDate(purgeAfter, wire)},
        {QStringLiteral("trashGroupId"), trashGroupId},
        {QStringLiteral("counts"), counts.toJson()},
    };
    // An unnamed holder is written in the plain form: {"id": "a"} goes out as "a", which reads
    // back to the same members. A name without an identifier is not written.
    if (parentId && parentName)
        object.insert(QStringLiteral("parent"),
                      QJsonObject{{QStringLiteral("id"), *parentId}, {QStringLiteral("name"), *parentName}});
    else if (parentId)
        object.insert(QStringLiteral("parent"), *parentId);
    return object;
}
