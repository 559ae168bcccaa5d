/*
 * Codes the server's answer to a push and translates its refusals into local conflict reasons. The
 * response hands each applied note and each conflict to that type's own coding, passing the date
 * coding along. `localReason` works on the decoded strings afterwards, so an unfamiliar code or
 * reason does not stop the answer from being read.
 */
#include "model/NoteSyncPushResponse.h"

#include "foundation/JsonCoding.h"

namespace {

constexpr QLatin1StringView kOperationId{"operationId"};
constexpr QLatin1StringView kNoteId{"noteId"};
constexpr QLatin1StringView kCurrent{"current"};
constexpr QLatin1StringView kReason{"reason"};
constexpr QLatin1StringView kCode{"code"};
constexpr QLatin1StringView kApplied{"applied"};
constexpr QLatin1StringView kConflicts{"conflicts"};
constexpr QLatin1StringView kCursor{"cursor"};
constexpr QLatin1StringView kPurgeInProgress{"purge_in_progress"};

} // namespace

std::optional<NoteConflictReason> RemoteNoteSyncConflict::localReason() const
{
    // A code that is present wins even if it is an empty string. Both branches are const strings
    // of this object, so the reference binds without a copy.
    const QString &primary = code ? *code : reason;
    // Tested before the lookups, so that this value cannot end in the validationError fallback and
    // be taken for a conflict.
    if (primary == kPurgeInProgress)
        return std::nullopt;
    if (const auto named = fromRawValue<NoteConflictReason>(primary))
        return named;
    // Makes a difference only when a code is present but names no known reason; without a code,
    // `primary` already is `reason`.
    if (const auto named = fromRawValue<NoteConflictReason>(reason))
        return named;
    return NoteConflictReason::validationError;
}

RemoteNoteSyncConflict RemoteNoteSyncConflict::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note sync conflict");
    RemoteNoteSyncConflict conflict;
    conflict.operationId = Json::optionalString(object, kOperationId);
    conflict.noteId = Json::optionalString(object, kNoteId);
    // Without this check a conflict that carries no server note would be decoded as a note;
    // instead `current` stays unset.
    if (!Json::isAbsent(object, kCurrent))
        conflict.current = Note::fromJson(object.value(kCurrent), coding);
    conflict.reason = Json::string(object, kReason);
    conflict.code = Json::optionalString(object, kCode);
    return conflict;
}

QJsonObject RemoteNoteSyncConflict::toJson(DateCoding coding) const
{
    QJsonObject object;
    Json::insertIfPresent(object, kOperationId, operationId);
    Json::insertIfPresent(object, kNoteId, noteId);
    if (current)
        object.insert(kCurrent, current->toJson(coding));
    object.insert(kReason, reason);
    Json::insertIfPresent(object, kCode, code);
    return object;
}

NoteSyncPushResponse NoteSyncPushResponse::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note sync push response");
    NoteSyncPushResponse response;
    response.applied = Json::elements(Json::array(object, kApplied),
                                      [coding](const QJsonValue &note) { return Note::fromJson(note, coding); });
    response.conflicts = Json::elements(Json::array(object, kConflicts), [coding](const QJsonValue &conflict) {
        return RemoteNoteSyncConflict::fromJson(conflict, coding);
    });
    response.cursor = Json::optionalString(object, kCursor);
    return response;
}

QJsonObject NoteSyncPushResponse::toJson(DateCoding coding) const
{
    QJsonArray appliedArray;
    for (const Note &note : applied)
        appliedArray.append(note.toJson(coding));
    QJsonArray conflictArray;
    for (const RemoteNoteSyncConflict &conflict : conflicts)
        conflictArray.append(conflict.toJson(coding));
    // Both arrays are written even when empty, since `fromJson` reads them without allowing for
    // their absence. The cursor is optional on both sides.
    QJsonObject object{{kApplied, appliedArray}, {kConflicts, conflictArray}};
    Json::insertIfPresent(object, kCursor, cursor);
    return object;
}
