/*
 * Turns a sync conflict into JSON and back, using one set of keys for both directions. The
 * DateCoding passed in governs the detection time and the dates of the nested notes alike, so a
 * document must be read with the coding it was written with.
 */
#include "notestore/NoteConflictSnapshot.h"

#include "foundation/JsonCoding.h"

namespace {

constexpr QLatin1StringView kId{"id"};
constexpr QLatin1StringView kOperationId{"operationId"};
constexpr QLatin1StringView kNoteId{"noteId"};
constexpr QLatin1StringView kLocal{"local"};
constexpr QLatin1StringView kRemote{"remote"};
constexpr QLatin1StringView kReason{"reason"};
constexpr QLatin1StringView kDetectedAt{"detectedAt"};

} // namespace

NoteConflictSnapshot NoteConflictSnapshot::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note conflict");
    NoteConflictSnapshot snapshot;
    snapshot.id = Json::string(object, kId);
    snapshot.operationId = Json::string(object, kOperationId);
    snapshot.noteId = Json::string(object, kNoteId);
    snapshot.local = Note::fromJson(object.value(kLocal), coding);
    // Only the server's version may be missing; remote then stays nullopt.
    if (!Json::isAbsent(object, kRemote))
        snapshot.remote = Note::fromJson(object.value(kRemote), coding);
    snapshot.reason = Json::enumeration<NoteConflictReason>(object, kReason);
    snapshot.detectedAt = Json::date(object, kDetectedAt, coding);
    return snapshot;
}

QJsonObject NoteConflictSnapshot::toJson(DateCoding coding) const
{
    QJsonObject object{
        {kId, id},
        {kOperationId, operationId},
        {kNoteId, noteId},
        {kLocal, local.toJson(coding)},
        {kReason, rawValue(reason)},
        {kDetectedAt, Json::fromDate(detectedAt, coding)},
    };
    // Without a server version the key is left out altogether, and fromJson reads that absence
    // back as nullopt.
    if (remote)
        object.insert(kRemote, remote->toJson(coding));
    return object;
}
