/*
 * Builds pulled changes from entries of a pull response or from JSON, and writes them back to JSON
 * under the same keys.
 */
#include "notestore/PulledNoteChange.h"

#include "foundation/JsonCoding.h"
#include "model/NoteSyncPullResponse.h"

namespace {

constexpr QLatin1StringView kCursor{"cursor"};
constexpr QLatin1StringView kOperationId{"operationId"};
constexpr QLatin1StringView kNote{"note"};

} // namespace

PulledNoteChange PulledNoteChange::from(const NoteSyncPullChange &change)
{
    return PulledNoteChange{change.cursor, change.operationId, change.note};
}

PulledNoteChange PulledNoteChange::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "pulled note change");
    // Only the cursor is read as optional.
    return PulledNoteChange{
        Json::optionalString(object, kCursor),
        Json::string(object, kOperationId),
        Note::fromJson(object.value(kNote), coding),
    };
}

QJsonObject PulledNoteChange::toJson(DateCoding coding) const
{
    QJsonObject object{{kOperationId, operationId}, {kNote, note.toJson(coding)}};
    // Added apart from the list above because an entry there would need a value even when the
    // change has no cursor.
    Json::insertIfPresent(object, kCursor, cursor);
    return object;
}
