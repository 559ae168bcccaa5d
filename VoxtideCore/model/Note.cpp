/*
 * Builds notes in code or from JSON, writes them back, and sorts them into the filters of the
 * notes list. Reading is strict about the identifying members, title, plain text, revision and the
 * two main dates, while the recording link and the trash members may be missing. Unset optional
 * members are left out when writing, so they come back unset. The same DateCoding has to be used
 * in both directions.
 */
#include "model/Note.h"

#include "foundation/JsonCoding.h"
#include "model/NoteJsonKeys.h"

namespace {

// Leaves the key out when there is no date, which optionalDate reads back as unset.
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
    // Has to run before the return below, which moves the document away; taken later, the text
    // would come from a moved-from document.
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
    note.id = Json::string(object, NoteJsonKeys::id);
    note.ownerId = Json::string(object, NoteJsonKeys::ownerId);
    note.courseSpaceId = Json::string(object, NoteJsonKeys::courseSpaceId);
    note.notebookId = Json::string(object, NoteJsonKeys::notebookId);
    note.recordingId = Json::optionalString(object, NoteJsonKeys::recordingId);
    // The check keeps a missing anchor apart from a broken one: the first leaves the note without
    // an anchor, the second throws and fails the whole note.
    if (!Json::isAbsent(object, NoteJsonKeys::anchor))
        note.anchor = NoteAnchor::fromJson(object.value(NoteJsonKeys::anchor));
    note.title = Json::string(object, NoteJsonKeys::title);
    // Passed on without a presence check, so a missing document arrives as an undefined value and
    // RichTextDocument decides what that means.
    note.document = RichTextDocument::fromJson(object.value(NoteJsonKeys::document));
    note.plainText = Json::string(object, NoteJsonKeys::plainText);
    note.revision = Json::integer(object, NoteJsonKeys::revision);
    note.createdAt = Json::date(object, NoteJsonKeys::createdAt, coding);
    note.updatedAt = Json::date(object, NoteJsonKeys::updatedAt, coding);
    note.trashedAt = Json::optionalDate(object, NoteJsonKeys::trashedAt, coding);
    note.deletedAt = Json::optionalDate(object, NoteJsonKeys::deletedAt, coding);
    note.trashGroupId = Json::optionalString(object, NoteJsonKeys::trashGroupId);
    note.trashGroupState = Json::optionalString(object, NoteJsonKeys::trashGroupState);
    return note;
}

QJsonObject Note::toJson(DateCoding coding) const
{
    // QJsonObject keeps its keys sorted, so the order of these inserts has no effect on the
    // output.
    QJsonObject object{
        {NoteJsonKeys::id, id},
        {NoteJsonKeys::ownerId, ownerId},
        {NoteJsonKeys::courseSpaceId, courseSpaceId},
        {NoteJsonKeys::notebookId, notebookId},
    };
    Json::insertIfPresent(object, NoteJsonKeys::recordingId, recordingId);
    if (anchor)
        object.insert(NoteJsonKeys::anchor, anchor->toJson());
    object.insert(NoteJsonKeys::title, title);
    object.insert(NoteJsonKeys::document, document.toJson());
    object.insert(NoteJsonKeys::plainText, plainText);
    object.insert(NoteJsonKeys::revision, revision);
    object.insert(NoteJsonKeys::createdAt, Json::fromDate(createdAt, coding));
    object.insert(NoteJsonKeys::updatedAt, Json::fromDate(updatedAt, coding));
    insertDate(object, NoteJsonKeys::trashedAt, trashedAt, coding);
    insertDate(object, NoteJsonKeys::deletedAt, deletedAt, coding);
    Json::insertIfPresent(object, NoteJsonKeys::trashGroupId, trashGroupId);
    Json::insertIfPresent(object, NoteJsonKeys::trashGroupState, trashGroupState);
    return object;
}

bool noteListFilterIncludes(NoteListFilter filter, const Note &note)
{
    // Only an anchor can say that its recording is gone; a note with just a recordingId is never
    // detached.
    const bool detached = note.anchor && note.anchor->recordingUnavailable;
    // Either link is enough, and a detached note counts as linked here too, since it still has its
    // anchor.
    const bool linked = note.recordingId || note.anchor;
    switch (filter) {
    case NoteListFilter::all:
        return true;
    case NoteListFilter::linked:
        // Excluding detached notes puts each note under exactly one of linked, independent and
        // detached. An anchor marked unavailable gives linked and detached both true, so the note
        // shows only under detached and all.
        return linked && !detached;
    case NoteListFilter::independent:
        return !linked;
    case NoteListFilter::detached:
        return detached;
    }
    return false;
}
