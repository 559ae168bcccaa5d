#include "model/Note.h"

#include "foundation/JsonCoding.h"

namespace {

constexpr QLatin1StringView kId{"id"};
constexpr QLatin1StringView kOwnerId{"ownerId"};
constexpr QLatin1StringView kCourseSpaceId{"courseSpaceId"};
constexpr QLatin1StringView kNotebookId{"notebookId"};
constexpr QLatin1StringView kRecordingId{"recordingId"};
constexpr QLatin1StringView kAnchor{"anchor"};
constexpr QLatin1StringView kTitle{"title"};
constexpr QLatin1StringView kDocument{"document"};
constexpr QLatin1StringView kPlainText{"plainText"};
constexpr QLatin1StringView kRevision{"revision"};
constexpr QLatin1StringView kCreatedAt{"createdAt"};
constexpr QLatin1StringView kUpdatedAt{"updatedAt"};
constexpr QLatin1StringView kTrashedAt{"trashedAt"};
constexpr QLatin1StringView kDeletedAt{"deletedAt"};
constexpr QLatin1StringView kTrashGroupId{"trashGroupId"};
constexpr QLatin1StringView kTrashGroupState{"trashGroupState"};

void insertDate(QJsonObject &object, QLatin1StringView key, const std::optional<QDateTime> &date, DateCoding coding)
{
    if (date)
        object.insert(key, Json::fromDate(*date, coding));
}

} // namespace

Note Note::make(QString id, QString ownerId, QString courseSpaceId, QString notebookId,
                std::optional<QString> recordingId, std::optional<NoteAnchor> anchor, QString title,
                RichTextDocument document, qint64 revision, QDateTime createdAt, QDateTime updatedAt,
                std::optional<QDateTime> trashedAt, std::optional<QDateTime> deletedAt,
                std::optional<QString> trashGroupId, std::optional<QString> trashGroupState)
{
    QString plainText = document.plainText();
    return Note{std::move(id),           std::move(ownerId),         std::move(courseSpaceId),
                std::move(notebookId),   std::move(recordingId),     std::move(anchor),
                std::move(title),        std::move(document),        std::move(plainText),
                revision,                std::move(createdAt),       std::move(updatedAt),
                std::move(trashedAt),    std::move(deletedAt),       std::move(trashGroupId),
                std::move(trashGroupState)};
}

Note Note::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note");
    Note note;
    note.id = Json::string(object, kId);
    note.ownerId = Json::string(object, kOwnerId);
    note.courseSpaceId = Json::string(object, kCourseSpaceId);
    note.notebookId = Json::string(object, kNotebookId);
    note.recordingId = Json::optionalString(object, kRecordingId);
    if (!Json::isAbsent(object, kAnchor))
        note.anchor = NoteAnchor::fromJson(object.value(kAnchor));
    note.title = Json::string(object, kTitle);
    note.document = RichTextDocument::fromJson(object.value(kDocument));
    note.plainText = Json::string(object, kPlainText);
    note.revision = Json::integer(object, kRevision);
    note.createdAt = Json::date(object, kCreatedAt, coding);
    note.updatedAt = Json::date(object, kUpdatedAt, coding);
    note.trashedAt = Json::optionalDate(object, kTrashedAt, coding);
    note.deletedAt = Json::optionalDate(object, kDeletedAt, coding);
    note.trashGroupId = Json::optionalString(object, kTrashGroupId);
    note.trashGroupState = Json::optionalString(object, kTrashGroupState);
    return note;
}

QJsonObject Note::toJson(DateCoding coding) const
{
    QJsonObject object{
        {kId, id},
        {kOwnerId, ownerId},
        {kCourseSpaceId, courseSpaceId},
        {kNotebookId, notebookId},
    };
    Json::insertIfPresent(object, kRecordingId, recordingId);
    if (anchor)
        object.insert(kAnchor, anchor->toJson());
    object.insert(kTitle, title);
    object.insert(kDocument, document.toJson());
    object.insert(kPlainText, plainText);
    object.insert(kRevision, revision);
    object.insert(kCreatedAt, Json::fromDate(createdAt, coding));
    object.insert(kUpdatedAt, Json::fromDate(updatedAt, coding));
    insertDate(object, kTrashedAt, trashedAt, coding);
    insertDate(object, kDeletedAt, deletedAt, coding);
    Json::insertIfPresent(object, kTrashGroupId, trashGroupId);
    Json::insertIfPresent(object, kTrashGroupState, trashGroupState);
    return object;
}

bool noteListFilterIncludes(NoteListFilter filter, const Note &note)
{
    const bool detached = note.anchor && note.anchor->recordingUnavailable;
    const bool linked = note.recordingId || note.anchor;
    switch (filter) {
    case NoteListFilter::all:
        return true;
    case NoteListFilter::linked:
        return linked && !detached;
    case NoteListFilter::independent:
        return !linked;
    case NoteListFilter::detached:
        return detached;
    }
    return false;
}
