/*
 * Converts the counts of a trash group from and to JSON. Both fromJson functions demand an object
 * and read their numbers through one helper, so a missing count is zero while a mistyped one fails
 * the whole record. The nested block of already trashed items is optional and handled by its own
 * pair of functions.
 */
#include "model/LibraryCounts.h"

#include "foundation/JsonCoding.h"

namespace {

using L = QLatin1StringView;

// Missing or null is none; any other non-number still fails the record.
qint64 count(const QJsonObject &object, QLatin1StringView key)
{
    return Json::optionalInteger(object, key).value_or(0);
}

} // namespace

LibraryCounts::AlreadyTrashed LibraryCounts::AlreadyTrashed::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "already trashed counts");
    return AlreadyTrashed{
        count(object, L("notebooks")),
        count(object, L("notes")),
        count(object, L("recordings")),
    };
}

QJsonObject LibraryCounts::AlreadyTrashed::toJson() const
{
    return QJsonObject{
        {QStringLiteral("notebooks"), notebooks},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("recordings"), recordings},
    };
}

LibraryCounts LibraryCounts::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "library counts");
    LibraryCounts counts;
    counts.notebooks = count(object, L("notebooks"));
    counts.notes = count(object, L("notes"));
    counts.recordings = count(object, L("recordings"));
    // A block that is there but is not an object throws. An absent one stays unset, which does not
    // compare equal to a block of three zeros.
    if (!Json::isAbsent(object, L("alreadyTrashed")))
        counts.alreadyTrashed = AlreadyTrashed::fromJson(object.value(L("alreadyTrashed")));
    return counts;
}

QJsonObject LibraryCounts::toJson() const
{
    // Zeros are written too, so a count that was missing when read comes back out as 0.
    QJsonObject object{
        {QStringLiteral("notebooks"), notebooks},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("recordings"), recordings},
    };
    if (alreadyTrashed)
        object.insert(QStringLiteral("alreadyTrashed"), alreadyTrashed->toJson());
    return object;
}
