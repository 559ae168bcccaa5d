/*
 * Codes a page of the change feed to JSON and back. The page hands each element of its `changes`
 * array to the change's own coding, which in turn leaves the note to Note, and the same date
 * coding is passed all the way down.
 */
#include "model/NoteSyncPullResponse.h"

#include "foundation/JsonCoding.h"

namespace {

constexpr QLatin1StringView kCursor{"cursor"};
constexpr QLatin1StringView kOperationId{"operationId"};
constexpr QLatin1StringView kNote{"note"};
constexpr QLatin1StringView kChanges{"changes"};
constexpr QLatin1StringView kNextCursor{"nextCursor"};

} // namespace

NoteSyncPullChange NoteSyncPullChange::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note sync change");
    // The members are filled by position; the cursor and the operation id are both strings, so
    // swapping them would still compile.
    return NoteSyncPullChange{
        Json::string(object, kCursor),
        Json::string(object, kOperationId),
        Note::fromJson(object.value(kNote), coding),
    };
}

QJsonObject NoteSyncPullChange::toJson(DateCoding coding) const
{
    return QJsonObject{{kCursor, cursor}, {kOperationId, operationId}, {kNote, note.toJson(coding)}};
}

NoteSyncPullResponse NoteSyncPullResponse::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note sync pull response");
    // Filled locally and returned only at the end, so an exception from a change discards those
    // already read.
    NoteSyncPullResponse response;
    response.changes = Json::elements(Json::array(object, kChanges), [coding](const QJsonValue &change) {
        return NoteSyncPullChange::fromJson(change, coding);
    });
    response.nextCursor = Json::string(object, kNextCursor);
    return response;
}

QJsonObject NoteSyncPullResponse::toJson(DateCoding coding) const
{
    QJsonArray array;
    for (const NoteSyncPullChange &change : changes)
        array.append(change.toJson(coding));
    return QJsonObject{{kChanges, array}, {kNextCursor, nextCursor}};
}
