/*
 * Reads and writes the revisions in a note's history. The caller's DateCoding goes to the nested
 * note as well as to recordedAt, so reading back what toJson wrote takes the same coding.
 */
#include "model/RemoteNoteHistoryEntry.h"

#include "foundation/JsonCoding.h"

namespace {

// Shared by fromJson and toJson, so the spelling of a key cannot differ between them.
constexpr QLatin1StringView kRevision{"revision"};
constexpr QLatin1StringView kNote{"note"};
constexpr QLatin1StringView kOrigin{"origin"};
constexpr QLatin1StringView kOperationId{"operationId"};
constexpr QLatin1StringView kRecordedAt{"recordedAt"};

} // namespace

RemoteNoteHistoryEntry RemoteNoteHistoryEntry::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note history entry");
    return RemoteNoteHistoryEntry{
        Json::integer(object, kRevision),
        Note::fromJson(object.value(kNote), coding),
        Json::string(object, kOrigin),
        Json::optionalString(object, kOperationId),
        Json::date(object, kRecordedAt, coding),
    };
}

std::vector<RemoteNoteHistoryEntry> RemoteNoteHistoryEntry::listFromJson(const QJsonValue &value, DateCoding coding)
{
    // The lambda carries the coding to each entry; without it fromJson would fall back to its ISO
    // 8601 default.
    return Json::elements(Json::requireArray(value, "note history"),
                          [coding](const QJsonValue &entry) { return fromJson(entry, coding); });
}

QJsonObject RemoteNoteHistoryEntry::toJson(DateCoding coding) const
{
    QJsonObject object{{kRevision, revision}, {kNote, note.toJson(coding)}, {kOrigin, origin}};
    Json::insertIfPresent(object, kOperationId, operationId);
    object.insert(kRecordedAt, Json::fromDate(recordedAt, coding));
    return object;
}
