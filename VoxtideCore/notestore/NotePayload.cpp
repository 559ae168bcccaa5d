#include "notestore/NotePayload.h"

#include "model/JsonWriter.h"
#include "model/WireDate.h"

namespace {

void optionalString(JsonWriter &out, QLatin1StringView key, const std::optional<QString> &value)
{
    if (value) {
        out.key(key);
        out.string(*value);
    }
}

void date(JsonWriter &out, QLatin1StringView key, const QDateTime &value)
{
    out.key(key);
    out.number(WireDate::toReferenceSeconds(value));
}

void writeRun(JsonWriter &out, const RichInline &run)
{
    out.beginObject();
    out.key(QLatin1StringView("type"));
    out.enumeration(run.type);
    out.key(QLatin1StringView("text"));
    out.string(run.text);
    if (run.marks) {
        out.key(QLatin1StringView("marks"));
        out.beginArray();
        for (const RichMark mark : *run.marks)
            out.enumeration(mark);
        out.endArray();
    }
    optionalString(out, QLatin1StringView("href"), run.href);
    out.endObject();
}

void writeRuns(JsonWriter &out, const std::vector<RichInline> &runs)
{
    out.key(QLatin1StringView("children"));
    out.beginArray();
    for (const RichInline &run : runs)
        writeRun(out, run);
    out.endArray();
}

// The keys RichBlock::toJson keeps for each block type, with its defaults.
void writeBlock(JsonWriter &out, const RichBlock &block)
{
    using Type = RichBlock::BlockType;
    out.beginObject();
    out.key(QLatin1StringView("id"));
    out.string(block.id);
    out.key(QLatin1StringView("type"));
    out.enumeration(block.type);
    switch (block.type) {
    case Type::paragraph:
    case Type::quote:
        writeRuns(out, block.children);
        break;
    case Type::heading:
        out.key(QLatin1StringView("level"));
        out.integer(block.level.value_or(1));
        writeRuns(out, block.children);
        break;
    case Type::bulletList:
    case Type::orderedList:
        out.key(QLatin1StringView("items"));
        out.beginArray();
        for (const RichBlock &item : block.items)
            writeBlock(out, item);
        out.endArray();
        break;
    case Type::checklist:
        out.key(QLatin1StringView("checked"));
        out.boolean(block.checked.value_or(false));
        writeRuns(out, block.children);
        break;
    case Type::code:
        optionalString(out, QLatin1StringView("language"), block.language);
        out.key(QLatin1StringView("text"));
        out.string(block.text.value_or(QString()));
        break;
    }
    out.endObject();
}

void writeDocument(JsonWriter &out, const RichTextDocument &document)
{
    out.beginObject();
    out.key(QLatin1StringView("schema"));
    out.string(document.schema);
    out.key(QLatin1StringView("version"));
    out.integer(document.version);
    out.key(QLatin1StringView("blocks"));
    out.beginArray();
    for (const RichBlock &block : document.blocks)
        writeBlock(out, block);
    out.endArray();
    out.endObject();
}

void writeAnchor(JsonWriter &out, const NoteAnchor &anchor)
{
    out.beginObject();
    out.key(QLatin1StringView("recordingId"));
    out.string(anchor.recordingId);
    out.key(QLatin1StringView("recordingOffsetMs"));
    out.integer(anchor.recordingOffsetMs);
    optionalString(out, QLatin1StringView("sourceSegmentId"), anchor.sourceSegmentId);
    optionalString(out, QLatin1StringView("targetSegmentId"), anchor.targetSegmentId);
    if (anchor.sourceLanguage) {
        out.key(QLatin1StringView("sourceLanguage"));
        out.enumeration(*anchor.sourceLanguage);
    }
    if (anchor.targetLanguage) {
        out.key(QLatin1StringView("targetLanguage"));
        out.enumeration(*anchor.targetLanguage);
    }
    optionalString(out, QLatin1StringView("sourceTextSnapshot"), anchor.sourceTextSnapshot);
    optionalString(out, QLatin1StringView("targetTextSnapshot"), anchor.targetTextSnapshot);
    out.key(QLatin1StringView("recordingUnavailable"));
    out.boolean(anchor.recordingUnavailable);
    out.endObject();
}

void writeNote(JsonWriter &out, const Note &note)
{
    out.beginObject();
    out.key(QLatin1StringView("id"));
    out.string(note.id);
    out.key(QLatin1StringView("ownerId"));
    out.string(note.ownerId);
    out.key(QLatin1StringView("courseSpaceId"));
    out.string(note.courseSpaceId);
    out.key(QLatin1StringView("notebookId"));
    out.string(note.notebookId);
    optionalString(out, QLatin1StringView("recordingId"), note.recordingId);
    if (note.anchor) {
        out.key(QLatin1StringView("anchor"));
        writeAnchor(out, *note.anchor);
    }
    out.key(QLatin1StringView("title"));
    out.string(note.title);
    out.key(QLatin1StringView("document"));
    writeDocument(out, note.document);
    out.key(QLatin1StringView("plainText"));
    out.string(note.plainText);
    out.key(QLatin1StringView("revision"));
    out.integer(note.revision);
    date(out, QLatin1StringView("createdAt"), note.createdAt);
    date(out, QLatin1StringView("updatedAt"), note.updatedAt);
    if (note.trashedAt)
        date(out, QLatin1StringView("trashedAt"), *note.trashedAt);
    if (note.deletedAt)
        date(out, QLatin1StringView("deletedAt"), *note.deletedAt);
    optionalString(out, QLatin1StringView("trashGroupId"), note.trashGroupId);
    optionalString(out, QLatin1StringView("trashGroupState"), note.trashGroupState);
    out.endObject();
}

// NoteMutation::toJson's patch: unset fields are left out, except that a complete
// snapshot writes its empty recording link, anchor and trash and deletion times as null.
void writePatch(JsonWriter &out, const NotePatch &patch, bool snapshot)
{
    const auto nullable = [&](QLatin1StringView key, bool present) {
        if (present) {
            out.key(key);
            return true;
        }
        if (snapshot) {
            out.key(key);
            out.null();
        }
        return false;
    };
    out.beginObject();
    optionalString(out, QLatin1StringView("courseSpaceId"), patch.courseSpaceId);
    optionalString(out, QLatin1StringView("notebookId"), patch.notebookId);
    if (nullable(QLatin1StringView("recordingId"), patch.recordingId.has_value()))
        out.string(*patch.recordingId);
    if (nullable(QLatin1StringView("anchor"), patch.anchor.has_value()))
        writeAnchor(out, *patch.anchor);
    optionalString(out, QLatin1StringView("title"), patch.title);
    if (patch.document) {
        out.key(QLatin1StringView("document"));
        writeDocument(out, *patch.document);
    }
    optionalString(out, QLatin1StringView("plainText"), patch.plainText);
    if (nullable(QLatin1StringView("trashedAt"), patch.trashedAt.has_value()))
        out.number(WireDate::toReferenceSeconds(*patch.trashedAt));
    if (nullable(QLatin1StringView("deletedAt"), patch.deletedAt.has_value()))
        out.number(WireDate::toReferenceSeconds(*patch.deletedAt));
    out.endObject();
}

qsizetype expectedSize(const Note &note)
{
    return 512 + note.plainText.size() * 2;
}

} // namespace

namespace NotePayload {

QByteArray encode(const Note &note)
{
    JsonWriter out(expectedSize(note));
    writeNote(out, note);
    return out.take();
}

QByteArray encode(const NoteMutation &mutation)
{
    JsonWriter out(512 + (mutation.patch.plainText ? mutation.patch.plainText->size() * 2 : 0));
    out.beginObject();
    out.key(QLatin1StringView("operationId"));
    out.string(mutation.operationId);
    out.key(QLatin1StringView("noteId"));
    out.string(mutation.noteId);
    out.key(QLatin1StringView("baseRevision"));
    out.integer(mutation.baseRevision);
    out.key(QLatin1StringView("patch"));
    writePatch(out, mutation.patch, mutation.encodesCompleteSnapshot);
    out.endObject();
    return out.take();
}

} // namespace NotePayload
