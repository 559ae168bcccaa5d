#include "model/NoteMutation.h"

#include "foundation/JsonCoding.h"

namespace {

constexpr QLatin1StringView kCourseSpaceId{"courseSpaceId"};
constexpr QLatin1StringView kNotebookId{"notebookId"};
constexpr QLatin1StringView kRecordingId{"recordingId"};
constexpr QLatin1StringView kAnchor{"anchor"};
constexpr QLatin1StringView kTitle{"title"};
constexpr QLatin1StringView kDocument{"document"};
constexpr QLatin1StringView kPlainText{"plainText"};
constexpr QLatin1StringView kTrashedAt{"trashedAt"};
constexpr QLatin1StringView kDeletedAt{"deletedAt"};

constexpr QLatin1StringView kOperationId{"operationId"};
constexpr QLatin1StringView kNoteId{"noteId"};
constexpr QLatin1StringView kBaseRevision{"baseRevision"};
constexpr QLatin1StringView kPatch{"patch"};

// How an unset field is written: left out of a partial patch, null in a snapshot.
enum class WhenUnset {
    omit,
    writeNull,
};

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
    put(object, key, value, whenUnset, [](const T &v) { return QJsonValue(v); });
}

QJsonObject encodePatch(const NotePatch &patch, DateCoding coding, bool snapshot)
{
    const WhenUnset nullable = snapshot ? WhenUnset::writeNull : WhenUnset::omit;
    const auto date = [coding](const QDateTime &d) { return Json::fromDate(d, coding); };
    QJsonObject object;
    put(object, kCourseSpaceId, patch.courseSpaceId, WhenUnset::omit);
    put(object, kNotebookId, patch.notebookId, WhenUnset::omit);
    put(object, kRecordingId, patch.recordingId, nullable);
    put(object, kAnchor, patch.anchor, nullable, [](const NoteAnchor &a) { return a.toJson(); });
    put(object, kTitle, patch.title, WhenUnset::omit);
    put(object, kDocument, patch.document, WhenUnset::omit, [](const RichTextDocument &d) { return d.toJson(); });
    put(object, kPlainText, patch.plainText, WhenUnset::omit);
    put(object, kTrashedAt, patch.trashedAt, nullable, date);
    put(object, kDeletedAt, patch.deletedAt, nullable, date);
    return object;
}

} // namespace

NotePatch NotePatch::snapshotOf(const Note &note)
{
    return NotePatch{note.courseSpaceId, note.notebookId, note.recordingId, note.anchor, note.title,
                     note.document,      note.plainText,  note.trashedAt,   note.deletedAt};
}

NotePatch NotePatch::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note patch");
    NotePatch patch;
    patch.courseSpaceId = Json::optionalString(object, kCourseSpaceId);
    patch.notebookId = Json::optionalString(object, kNotebookId);
    patch.recordingId = Json::optionalString(object, kRecordingId);
    if (!Json::isAbsent(object, kAnchor))
        patch.anchor = NoteAnchor::fromJson(object.value(kAnchor));
    patch.title = Json::optionalString(object, kTitle);
    if (!Json::isAbsent(object, kDocument))
        patch.document = RichTextDocument::fromJson(object.value(kDocument));
    patch.plainText = Json::optionalString(object, kPlainText);
    patch.trashedAt = Json::optionalDate(object, kTrashedAt, coding);
    patch.deletedAt = Json::optionalDate(object, kDeletedAt, coding);
    return patch;
}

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
    NoteMutation copy = *this;
    copy.baseRevision = revision;
    return copy;
}

NoteMutation NoteMutation::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note mutation");
    NoteMutation mutation;
    mutation.operationId = Json::string(object, kOperationId);
    mutation.noteId = Json::string(object, kNoteId);
    mutation.baseRevision = Json::integer(object, kBaseRevision);
    const QJsonObject patch = Json::object(object, kPatch);
    mutation.patch = NotePatch::fromJson(patch, coding);
    // A snapshot always writes these three keys, null or not, so their presence
    // marks one; the trash time is deliberately not consulted.
    mutation.encodesCompleteSnapshot =
        patch.contains(kRecordingId) && patch.contains(kAnchor) && patch.contains(kDeletedAt);
    return mutation;
}

QJsonObject NoteMutation::toJson(DateCoding coding) const
{
    return QJsonObject{
        {kOperationId, operationId},
        {kNoteId, noteId},
        {kBaseRevision, baseRevision},
        {kPatch, encodePatch(patch, coding, encodesCompleteSnapshot)},
    };
}
