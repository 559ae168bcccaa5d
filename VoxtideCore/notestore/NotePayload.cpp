/*
 * Turns a note or a queued mutation into JSON bytes by passing one JsonWriter down through nested
 * functions, each of which appends its part at the current position, so the order of calls is the
 * order of members. writeNote serves both ways of encoding a note: it takes the title, document,
 * plain text and anchor from a second argument, which either writes them directly or copies bytes
 * rendered beforehand. encodeWithSnapshot renders those members once and places them in both
 * payloads. The member order is a contract with noteHead and mutationHead, which walk the bytes in
 * the same order and give nullopt for any other.
 */
#include "notestore/NotePayload.h"

#include "foundation/JsonWriter.h"
#include "foundation/WireDate.h"
#include "model/NoteJsonKeys.h"

namespace {

// An unset value leaves out the key as well, since the head reader expects a string after most of
// these keys and would decline null. A set but empty string is still written.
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
    // Unset marks and an empty list stay distinct: the first writes no key, the second writes
    // "marks":[].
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

// Writes the key together with its array, so the caller must have an object open. Without runs the
// result is "children":[], because the head reader requires the member.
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
    // Only members belonging to the type are written; a level set on a paragraph, for instance, is
    // dropped.
    switch (block.type) {
    case Type::paragraph:
    case Type::quote:
        writeRuns(out, block.children);
        break;
    case Type::heading:
        out.key(QLatin1StringView("level"));
        // The head reader requires a level on each heading, so an unset one is written as 1
        // instead of being left out.
        out.integer(block.level.value_or(1));
        writeRuns(out, block.children);
        break;
    case Type::bulletList:
    case Type::orderedList:
        out.key(QLatin1StringView("items"));
        out.beginArray();
        // Items are whole blocks and may be lists themselves. Each nested list opens two more
        // brackets, its object and its items array, and the head reader gives up beyond 200 open
        // at once, leaving such a note to the full decoding.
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
        // Unlike the language, the text is required by the head reader, so an unset one becomes an
        // empty string.
        out.string(block.text.value_or(QString()));
        break;
    }
    out.endObject();
}

// Writes a bare value without a key, which lets the same function fill a note member, a patch
// member or a separately rendered buffer.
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

// The recording id, the offset and the unavailable flag are written for every anchor; the members
// between them appear only when set.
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

// How the members that a note shares with its snapshot reach the output: written in
// place, or copied from one rendering made for both payloads of a save.
struct WrittenInPlace
{
    // A reference, not a copy: the note must outlive this object. encode() creates it just for the
    // call to writeNote.
    const Note &note;

    void title(JsonWriter &out) const { out.string(note.title); }
    void document(JsonWriter &out) const { writeDocument(out, note.document); }
    void plainText(JsonWriter &out) const { out.string(note.plainText); }
    // Dereferences the optional without a test, so it may be called only when the note has an
    // anchor, as writeNote ensures.
    void anchor(JsonWriter &out) const { writeAnchor(out, *note.anchor); }
};

// Offers the same four functions as WrittenInPlace, which is all writeNote asks of its argument.
// The buffers are its own, so it no longer needs the note once constructed.
struct RenderedOnce
{
    // Each buffer holds a finished JSON value, quotes and escapes included, so it must go out
    // through raw(); string() would escape it a second time.
    QByteArray titleJson;
    QByteArray documentJson;
    QByteArray plainTextJson;
    QByteArray anchorJson; // empty without an anchor

    explicit RenderedOnce(const Note &note)
        : titleJson(rendered([&](JsonWriter &out) { out.string(note.title); }, 2 + 6 * note.title.size()))
        , documentJson(rendered([&](JsonWriter &out) { writeDocument(out, note.document); },
                                256 + 2 * note.plainText.size()))
        , plainTextJson(rendered([&](JsonWriter &out) { out.string(note.plainText); }, 2 + 6 * note.plainText.size()))
    {
        if (note.anchor)
            anchorJson = rendered([&](JsonWriter &out) { writeAnchor(out, *note.anchor); }, 256);
    }

    // Used to size both payloads, since each contains all four buffers.
    [[nodiscard]] qsizetype size() const
    {
        return titleJson.size() + documentJson.size() + plainTextJson.size() + anchorJson.size();
    }

    void title(JsonWriter &out) const { out.raw(titleJson); }
    void document(JsonWriter &out) const { out.raw(documentJson); }
    void plainText(JsonWriter &out) const { out.raw(plainTextJson); }
    void anchor(JsonWriter &out) const { out.raw(anchorJson); }

private:
    // Gives each member a writer of its own. The callback runs before this returns, so the lambdas
    // may capture the note by reference.
    template <typename Write>
    static QByteArray rendered(Write write, qsizetype expectedSize)
    {
        JsonWriter out(expectedSize);
        write(out);
        return out.take();
    }
};

template <typename Shared>
void writeNote(JsonWriter &out, const Note &note, const Shared &shared)
{
    out.beginObject();
    out.key(NoteJsonKeys::id);
    out.string(note.id);
    out.key(NoteJsonKeys::ownerId);
    out.string(note.ownerId);
    out.key(NoteJsonKeys::courseSpaceId);
    out.string(note.courseSpaceId);
    out.key(NoteJsonKeys::notebookId);
    out.string(note.notebookId);
    optionalString(out, NoteJsonKeys::recordingId, note.recordingId);
    // The note decides whether there is an anchor, so `shared` must have been made from the same
    // note; an empty anchor buffer after the key would not be JSON.
    if (note.anchor) {
        out.key(NoteJsonKeys::anchor);
        shared.anchor(out);
    }
    out.key(NoteJsonKeys::title);
    shared.title(out);
    out.key(NoteJsonKeys::document);
    shared.document(out);
    out.key(NoteJsonKeys::plainText);
    shared.plainText(out);
    out.key(NoteJsonKeys::revision);
    out.integer(note.revision);
    date(out, NoteJsonKeys::createdAt, note.createdAt);
    date(out, NoteJsonKeys::updatedAt, note.updatedAt);
    // Unset times are left out here, never written as null: noteHead accepts only a finite number
    // after these keys, while the patch reader also takes null.
    if (note.trashedAt)
        date(out, NoteJsonKeys::trashedAt, *note.trashedAt);
    if (note.deletedAt)
        date(out, NoteJsonKeys::deletedAt, *note.deletedAt);
    optionalString(out, NoteJsonKeys::trashGroupId, note.trashGroupId);
    optionalString(out, NoteJsonKeys::trashGroupState, note.trashGroupState);
    out.endObject();
}

// NoteMutation::toJson's patch: unset fields are left out, except that a complete
// snapshot writes its empty recording link, anchor and trash and deletion times as null.
void writePatch(JsonWriter &out, const NotePatch &patch, bool snapshot)
{
    // Returns true when the key is written and the caller must now supply the value, false when
    // nothing more is due. An unset recordingId gives "recordingId":null in a snapshot and nothing
    // at all in a partial patch.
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
    // The plain optionalString members are left out when unset even in a snapshot, as the patch
    // reader takes no null for them.
    optionalString(out, NoteJsonKeys::courseSpaceId, patch.courseSpaceId);
    optionalString(out, NoteJsonKeys::notebookId, patch.notebookId);
    if (nullable(NoteJsonKeys::recordingId, patch.recordingId.has_value()))
        out.string(*patch.recordingId);
    if (nullable(NoteJsonKeys::anchor, patch.anchor.has_value()))
        writeAnchor(out, *patch.anchor);
    optionalString(out, NoteJsonKeys::title, patch.title);
    if (patch.document) {
        out.key(NoteJsonKeys::document);
        writeDocument(out, *patch.document);
    }
    optionalString(out, NoteJsonKeys::plainText, patch.plainText);
    if (nullable(NoteJsonKeys::trashedAt, patch.trashedAt.has_value()))
        out.number(WireDate::toReferenceSeconds(*patch.trashedAt));
    if (nullable(NoteJsonKeys::deletedAt, patch.deletedAt.has_value()))
        out.number(WireDate::toReferenceSeconds(*patch.deletedAt));
    out.endObject();
}

// What writePatch writes for NotePatch::snapshotOf(note), kept to the same bytes by the
// test of encodeWithSnapshot.
void writeSnapshotPatch(JsonWriter &out, const Note &note, const RenderedOnce &shared)
{
    // The order of members must follow writePatch, so a member added to one belongs in the other
    // too. The note's own id is absent here because beginMutation writes it as noteId.
    out.beginObject();
    out.key(NoteJsonKeys::courseSpaceId);
    out.string(note.courseSpaceId);
    out.key(NoteJsonKeys::notebookId);
    out.string(note.notebookId);
    out.key(NoteJsonKeys::recordingId);
    if (note.recordingId)
        out.string(*note.recordingId);
    else
        out.null();
    out.key(NoteJsonKeys::anchor);
    if (note.anchor)
        shared.anchor(out);
    else
        out.null();
    out.key(NoteJsonKeys::title);
    shared.title(out);
    out.key(NoteJsonKeys::document);
    shared.document(out);
    out.key(NoteJsonKeys::plainText);
    shared.plainText(out);
    out.key(NoteJsonKeys::trashedAt);
    if (note.trashedAt)
        out.number(WireDate::toReferenceSeconds(*note.trashedAt));
    else
        out.null();
    out.key(NoteJsonKeys::deletedAt);
    if (note.deletedAt)
        out.number(WireDate::toReferenceSeconds(*note.deletedAt));
    else
        out.null();
    out.endObject();
}

// Leaves the object open right after the "patch" key: the caller must write exactly one value and
// then call endObject().
void beginMutation(JsonWriter &out, const QString &operationId, const QString &noteId, qint64 baseRevision)
{
    out.beginObject();
    out.key(NoteJsonKeys::operationId);
    out.string(operationId);
    out.key(NoteJsonKeys::noteId);
    out.string(noteId);
    out.key(NoteJsonKeys::baseRevision);
    out.integer(baseRevision);
    out.key(NoteJsonKeys::patch);
}

qsizetype expectedSize(const Note &note)
{
    // Counts UTF-16 units, not bytes: 1000 units give 2512. The output can still turn out longer.
    return 512 + note.plainText.size() * 2;
}

} // namespace

namespace NotePayload {

QByteArray encode(const Note &note)
{
    JsonWriter out(expectedSize(note));
    writeNote(out, note, WrittenInPlace{note});
    return out.take();
}

QByteArray encode(const NoteMutation &mutation)
{
    JsonWriter out(512 + (mutation.patch.plainText ? mutation.patch.plainText->size() * 2 : 0));
    beginMutation(out, mutation.operationId, mutation.noteId, mutation.baseRevision);
    // The mutation's flag decides whether unset nullable members are written as null or left out.
    writePatch(out, mutation.patch, mutation.encodesCompleteSnapshot);
    // Closes the object opened by beginMutation; writePatch has closed only the patch.
    out.endObject();
    return out.take();
}

NoteAndSnapshot encodeWithSnapshot(const Note &note, const QString &operationId, qint64 baseRevision)
{
    // Must live until both payloads are written, as each copies from its buffers.
    const RenderedOnce shared(note);
    NoteAndSnapshot payloads;
    {
        JsonWriter out(shared.size() + 512);
        writeNote(out, note, shared);
        payloads.note = out.take();
    }
    {
        JsonWriter out(shared.size() + 512);
        // The base revision comes from the caller and is independent of note.revision, which goes
        // only into the note payload.
        beginMutation(out, operationId, note.id, baseRevision);
        writeSnapshotPatch(out, note, shared);
        out.endObject();
        payloads.mutation = out.take();
    }
    return payloads;
}

NoteHead NoteHead::of(const Note &note)
{
    // Values are matched to fields by position, and three of them are QString, so reordering the
    // fields of NoteHead would mix them up without a compile error.
    return NoteHead{note.revision, note.ownerId, note.courseSpaceId, note.notebookId};
}

MutationHead MutationHead::of(const NoteMutation &mutation)
{
    // Also by position: operationId and noteId share a type and must stay in the order of
    // declaration.
    return MutationHead{mutation.operationId, mutation.noteId, mutation.baseRevision};
}

} // namespace NotePayload
