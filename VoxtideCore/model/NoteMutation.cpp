/*
 * Codes a queued note change to JSON and back. Writing goes through `encodePatch`, where the
 * snapshot flag decides whether an unset nullable field becomes a null or no key at all. Reading
 * fills the optionals first and then looks at the raw patch object again, because an empty
 * optional no longer tells whether its key was there. The factories set the flag that the writing
 * side later obeys.
 */
#include "model/NoteMutation.h"

#include "foundation/JsonCoding.h"
#include "model/NoteJsonKeys.h"

namespace {

// How an unset field is written: left out of a partial patch, null in a snapshot.
enum class WhenUnset {
    omit,
    writeNull,
};

// `convert` runs only on a value that is set, so converters need no empty case. With `omit`, an
// unset field leaves the object untouched.
template <typename T, typename Convert>
void put(QJsonObject &object, QLatin1StringView key, const std::optional<T> &value, WhenUnset whenUnset,
         Convert convert)
{
    if (value)
        object.insert(key, convert(*value));
    else if (whenUnset == WhenUnset::writeNull)
        object.insert(key, QJsonValue::Null);
}

template <typename T>
void put(QJsonObject &object, QLatin1StringView key, const std::optional<T> &value, WhenUnset whenUnset)
{
    // For types QJsonValue can be built from directly, here the strings; anchors, documents and
    // dates have to pass their own converter.
    put(object, key, value, whenUnset, [](const T &v) { return QJsonValue(v); });
}

// The one writer of patch members, shared by both `toJson` methods. For a patch holding only the
// title "A", a partial gives just that title, while a snapshot adds null for `recordingId`,
// `anchor`, `trashedAt` and `deletedAt`.
QJsonObject encodePatch(const NotePatch &patch, DateCoding coding, bool snapshot)
{
    const WhenUnset nullable = snapshot ? WhenUnset::writeNull : WhenUnset::omit;
    const auto date = [coding](const QDateTime &d) { return Json::fromDate(d, coding); };
    QJsonObject object;
    // Fields passed `omit` outright get no null even in a snapshot; only those passed `nullable`
    // follow the flag.
    put(object, NoteJsonKeys::courseSpaceId, patch.courseSpaceId, WhenUnset::omit);
    put(object, NoteJsonKeys::notebookId, patch.notebookId, WhenUnset::omit);
    put(object, NoteJsonKeys::recordingId, patch.recordingId, nullable);
    put(object, NoteJsonKeys::anchor, patch.anchor, nullable, [](const NoteAnchor &a) { return a.toJson(); });
    put(object, NoteJsonKeys::title, patch.title, WhenUnset::omit);
    put(object, NoteJsonKeys::document, patch.document, WhenUnset::omit,
        [](const RichTextDocument &d) { return d.toJson(); });
    put(object, NoteJsonKeys::plainText, patch.plainText, WhenUnset::omit);
    put(object, NoteJsonKeys::trashedAt, patch.trashedAt, nullable, date);
    put(object, NoteJsonKeys::deletedAt, patch.deletedAt, nullable, date);
    return object;
}

} // namespace

NotePatch NotePatch::snapshotOf(const Note &note)
{
    // The values are matched to the members by position, and several neighbours are strings, so a
    // changed field order in NotePatch could compile here and still swap their contents.
    return NotePatch{note.courseSpaceId, note.notebookId, note.recordingId, note.anchor, note.title,
                     note.document,      note.plainText,  note.trashedAt,   note.deletedAt};
}

NotePatch NotePatch::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note patch");
    NotePatch patch;
    patch.courseSpaceId = Json::optionalString(object, NoteJsonKeys::courseSpaceId);
    patch.notebookId = Json::optionalString(object, NoteJsonKeys::notebookId);
    patch.recordingId = Json::optionalString(object, NoteJsonKeys::recordingId);
    if (!Json::isAbsent(object, NoteJsonKeys::anchor))
        patch.anchor = NoteAnchor::fromJson(object.value(NoteJsonKeys::anchor));
    patch.title = Json::optionalString(object, NoteJsonKeys::title);
    if (!Json::isAbsent(object, NoteJsonKeys::document))
        patch.document = RichTextDocument::fromJson(object.value(NoteJsonKeys::document));
    patch.plainText = Json::optionalString(object, NoteJsonKeys::plainText);
    patch.trashedAt = Json::optionalDate(object, NoteJsonKeys::trashedAt, coding);
    patch.deletedAt = Json::optionalDate(object, NoteJsonKeys::deletedAt, coding);
    return patch;
}

// The flag lives in the mutation, not in the patch, so a patch taken with `snapshotOf` and written
// through here leaves its empty fields out instead of writing null.
QJsonObject NotePatch::toJson(DateCoding coding) const
{
    return encodePatch(*this, coding, false);
}

NoteMutation NoteMutation::snapshot(QString operationId, QString noteId, qint64 baseRevision, const Note &note)
{
    return NoteMutation{std::move(operationId), std::move(noteId), baseRevision, NotePatch::snapshotOf(note), true};
}

NoteMutation NoteMutation::partial(QString operationId, QString noteId, qint64 baseRevision, NotePatch patch)
{
    return NoteMutation{std::move(operationId), std::move(noteId), baseRevision, std::move(patch), false};
}

NoteMutation NoteMutation::withBaseRevision(qint64 revision) const
{
    // Operation id, patch and snapshot flag go along unchanged, so the copy still counts as the
    // same operation; the original keeps its old revision.
    NoteMutation copy = *this;
    copy.baseRevision = revision;
    return copy;
}

NoteMutation NoteMutation::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note mutation");
    NoteMutation mutation;
    mutation.operationId = Json::string(object, NoteJsonKeys::operationId);
    mutation.noteId = Json::string(object, NoteJsonKeys::noteId);
    mutation.baseRevision = Json::integer(object, NoteJsonKeys::baseRevision);
    // The raw object is kept beside the decoded patch because `contains` is also true for a key
    // whose value is null, which the check below depends on.
    const QJsonObject patch = Json::object(object, NoteJsonKeys::patch);
    mutation.patch = NotePatch::fromJson(patch, coding);
    // A snapshot always writes these three keys, null or not, so their presence
    // marks one; the trash time is deliberately not consulted.
    mutation.encodesCompleteSnapshot = patch.contains(NoteJsonKeys::recordingId)
                                       && patch.contains(NoteJsonKeys::anchor)
                                       && patch.contains(NoteJsonKeys::deletedAt);
    return mutation;
}

// Calls `encodePatch` with the stored flag rather than `patch.toJson`, which would drop a
// snapshot's nulls and make it read back as a partial change.
QJsonObject NoteMutation::toJson(DateCoding coding) const
{
    return QJsonObject{
        {NoteJsonKeys::operationId, operationId},
        {NoteJsonKeys::noteId, noteId},
        {NoteJsonKeys::baseRevision, baseRevision},
        {NoteJsonKeys::patch, encodePatch(patch, coding, encodesCompleteSnapshot)},
    };
}
