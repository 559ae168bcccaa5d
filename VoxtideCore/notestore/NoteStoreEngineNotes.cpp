// Local note writes and reads: the notes table, the core save and what is built on it.
#include "foundation/JsonCoding.h"
#include "notestore/NotePayload.h"
#include "notestore/NoteStoreEngine.h"
#include "notestore/NoteStoreError.h"

#include <algorithm>

namespace {

const QString kOriginLocal = QStringLiteral("local");

std::optional<QDateTime> deletedColumn(const Note &note)
{
    // A trashed note and a deleted one both count as "not live" in the table.
    return note.trashedAt ? note.trashedAt : note.deletedAt;
}

[[noreturn]] void failOtherAccount()
{
    throw NoteStoreError::invalidDatabase(QStringLiteral("The note belongs to another account"));
}

} // namespace

// --- rows ---------------------------------------------------------------------

std::vector<Note> NoteStoreEngine::loadNotes(NoteRows rows, const std::function<bool(const QByteArray &)> &worthDecoding)
{
    NoteDatabase::Query select = [&] {
        switch (rows) {
        case NoteRows::live:
            return m_database.query("SELECT payload FROM notes WHERE deleted_at IS NULL ORDER BY updated_at DESC");
        case NoteRows::trashedOrDeleted:
            return m_database.query(
                "SELECT payload FROM notes WHERE deleted_at IS NOT NULL ORDER BY updated_at DESC");
        case NoteRows::all:
            break;
        }
        return m_database.query("SELECT payload FROM notes ORDER BY updated_at DESC");
    }();
    std::vector<Note> notes;
    while (select.step()) {
        const std::optional<QByteArray> payload = select.blob(0);
        if (!payload)
            throw NoteStoreError::invalidDatabase(QStringLiteral("A note payload is missing"));
        if (!worthDecoding || worthDecoding(*payload))
            notes.push_back(decodeNote(*payload));
    }
    return notes;
}

std::optional<QByteArray> NoteStoreEngine::storedNotePayload(const QString &id)
{
    NoteDatabase::Query select = m_database.query("SELECT payload FROM notes WHERE id = ?");
    select.bind(1, id);
    if (!select.step())
        return std::nullopt;
    std::optional<QByteArray> payload = select.blob(0);
    if (!payload)
        throw NoteStoreError::invalidDatabase(QStringLiteral("A note payload is missing"));
    return payload;
}

std::optional<Note> NoteStoreEngine::loadNote(const QString &id)
{
    const std::optional<QByteArray> payload = storedNotePayload(id);
    if (!payload)
        return std::nullopt;
    return decodeNote(*payload);
}

void NoteStoreEngine::upsertNote(const Note &note)
{
    upsertNotePayload(note, encode(note));
}

void NoteStoreEngine::upsertNotePayload(const Note &note, const QByteArray &payload)
{
    NoteDatabase::Query upsert = m_database.query("INSERT INTO notes(id, revision, updated_at, deleted_at, payload)\n"
                                                  "VALUES(?, ?, ?, ?, ?)\n"
                                                  "ON CONFLICT(id) DO UPDATE SET\n"
                                                  "    revision = excluded.revision,\n"
                                                  "    updated_at = excluded.updated_at,\n"
                                                  "    deleted_at = excluded.deleted_at,\n"
                                                  "    payload = excluded.payload");
    upsert.bind(1, note.id).bind(2, note.revision).bindDate(3, note.updatedAt);
    if (const auto deleted = deletedColumn(note))
        upsert.bindDate(4, *deleted);
    else
        upsert.bindNull(4);
    upsert.bindBlob(5, payload).run();
}

// --- listing ------------------------------------------------------------------

std::vector<Note> NoteStoreEngine::notes()
{
    openIfNeeded();
    return loadNotes(NoteRows::live);
}

std::vector<Note> NoteStoreEngine::trashedNotes(const std::optional<QString> &ownerID)
{
    openIfNeeded();
    std::vector<Note> trashed;
    // A live note's row has no deletion time: only the others can be in the trash, and
    // the live ones, most of a library, are not decoded to be dropped.
    for (Note &note : loadNotes(NoteRows::trashedOrDeleted)) {
        if (note.trashedAt && !note.deletedAt && (!ownerID || note.ownerId == *ownerID))
            trashed.push_back(std::move(note));
    }
    std::stable_sort(trashed.begin(), trashed.end(),
                     [](const Note &a, const Note &b) { return *a.trashedAt > *b.trashedAt; });
    return trashed;
}

std::optional<Note> NoteStoreEngine::note(const QString &id)
{
    openIfNeeded();
    return loadNote(id);
}

// --- the core save ------------------------------------------------------------------

std::optional<NotePayload::NoteHead> NoteStoreEngine::loadNoteHead(const QString &id)
{
    const std::optional<QByteArray> payload = storedNotePayload(id);
    if (!payload)
        return std::nullopt;
    if (std::optional<NotePayload::NoteHead> head = NotePayload::noteHead(*payload))
        return head;
    return NotePayload::NoteHead::of(decodeNote(*payload));
}

std::optional<QString> NoteStoreEngine::storedNoteOwner(const QString &id)
{
    std::optional<NotePayload::NoteHead> head = loadNoteHead(id);
    if (!head)
        return std::nullopt;
    return std::move(head->ownerId);
}

Note NoteStoreEngine::saveNoteInTransaction(const Note &note, std::optional<qint64> expectedRevision,
                                            bool allowingContainerChange)
{
    // The editor saves often: the stored note and the queued rows are read only as far
    // as the save needs them, yet every one that does not decode still fails the save.
    const std::optional<NotePayload::NoteHead> stored = loadNoteHead(note.id);
    if (expectedRevision) {
        if (stored && stored->revision != *expectedRevision)
            throw NoteStoreError::conflict(*loadNote(note.id));
        if (!stored && *expectedRevision != 0)
            throw NoteStoreError::invalidDatabase(QStringLiteral("Cannot create a note from non-zero revision ")
                                                  + QString::number(*expectedRevision));
    }
    const std::vector<QueuedRow> queued = queuedRows(note.id);
    const bool conflicted = hasConflict(note.id);

    // An editor save folds the note's queued snapshots into one, so a stretch of typing
    // is pushed once; never while one of them is on the wire or waits in a conflict.
    const bool coalesce = !expectedRevision && !queued.empty() && !conflicted
        && std::none_of(queued.begin(), queued.end(),
                        [this](const QueuedRow &row) { return m_inFlight.contains(row.operationId); });
    const qint64 baseRevision = coalesce ? queued.front().baseRevision : (stored ? stored->revision : 0);

    const QDateTime at = now();
    Note written = note;
    if (!allowingContainerChange && stored && stored->ownerId == note.ownerId
        && (stored->courseSpaceId != note.courseSpaceId || stored->notebookId != note.notebookId)) {
        // A plain save never moves a note.
        written.courseSpaceId = stored->courseSpaceId;
        written.notebookId = stored->notebookId;
    }
    written.plainText = written.document.plainText();
    written.updatedAt = at;
    written.revision = stored ? std::max(stored->revision + 1, note.revision) : std::max<qint64>(note.revision, 1);

    const QString operationID = newIdentifier();
    const NotePayload::NoteAndSnapshot payloads = NotePayload::encodeWithSnapshot(written, operationID, baseRevision);
    // The folded snapshot is queued anew, behind every other note's changes. The old rows
    // go first: a page their removal frees is then filled again within this commit
    // instead of being written once empty and once more in use.
    // A stretch of typing in one note finds its note's only queued row already at the end
    // of the queue: folding into that row keeps the order a new row at the end would have,
    // and spares the queue and its indexes a removal and an insertion on every save.
    const bool foldInPlace = coalesce && queued.size() == 1 && isLastQueuedRow(queued.front().sequence);
    if (coalesce && !foldInPlace)
        deleteOutboxMutations(note.id);
    upsertNotePayload(written, payloads.note);
    insertRevisionPayload(written, payloads.note, kOriginLocal, operationID);
    if (foldInPlace)
        replaceOutboxPayload(queued.front().sequence, operationID, baseRevision, payloads.mutation, at);
    else
        insertOutboxPayload(operationID, written.id, baseRevision, payloads.mutation, at);
    if (conflicted) {
        // This computer's side of a conflict is what it holds now: the words typed since the
        // conflict was found belong to it, and a resolution must neither drop them nor be
        // refused because the note moved on from the copy the conflict took.
        m_database.query("UPDATE note_conflicts SET local_payload = ? WHERE note_id = ?")
            .bindBlob(1, payloads.note)
            .bind(2, written.id)
            .run();
    }
    m_database.applyFilePermissions();
    return written;
}

void NoteStoreEngine::save(const Note &note, std::optional<qint64> expectedRevision)
{
    inTransaction([&] { saveNoteInTransaction(note, expectedRevision, false); });
}

Note NoteStoreEngine::saveInTransaction(const Note &note, std::optional<qint64> expectedRevision,
                                        bool allowingContainerChange)
{
    return inTransaction([&] { return saveNoteInTransaction(note, expectedRevision, allowingContainerChange); });
}

Note NoteStoreEngine::createNote(const QString &ownerID, const QString &courseSpaceID, const QString &notebookID,
                                 const std::optional<QString> &recordingID, const std::optional<NoteAnchor> &anchor)
{
    const QDateTime at = now();
    const Note note = Note::make(newIdentifier(), ownerID, courseSpaceID, notebookID, recordingID, anchor,
                                 QStringLiteral("Untitled note"),
                                 RichTextDocument::withBlocks(RichTextDocument::emptyBlocks()), 0, at, at);
    return inTransaction([&] { return saveNoteInTransaction(note, std::nullopt, false); });
}

void NoteStoreEngine::trashNote(const QString &id)
{
    openIfNeeded();
    std::optional<Note> note = loadNote(id);
    if (!note || note->deletedAt || note->trashedAt)
        return;
    const qint64 expected = note->revision;
    note->trashedAt = now();
    inTransaction([&] { saveNoteInTransaction(*note, expected, false); });
}

std::optional<Note> NoteStoreEngine::restoreNote(const QString &id, const std::optional<QString> &ownerID)
{
    openIfNeeded();
    std::optional<Note> note = loadNote(id);
    if (!note || note->deletedAt)
        return std::nullopt;
    if (ownerID && *ownerID != note->ownerId)
        failOtherAccount();
    if (!note->trashedAt)
        return note;
    const qint64 expected = note->revision;
    note->trashedAt.reset();
    return inTransaction([&] { return saveNoteInTransaction(*note, expected, false); });
}

bool NoteStoreEngine::purgeNoteInTransaction(const QString &id, const std::optional<QString> &ownerID)
{
    const std::optional<Note> note = loadNote(id);
    if (!note)
        return false;
    if (ownerID && *ownerID != note->ownerId)
        failOtherAccount();
    for (const char *sql : {"DELETE FROM notes WHERE id = ?", "DELETE FROM note_revisions WHERE note_id = ?",
                            "DELETE FROM note_outbox WHERE note_id = ?", "DELETE FROM note_conflicts WHERE note_id = ?"})
        m_database.query(sql).bind(1, id).run();
    // Purging is local only; a queued mutation on the wire loses its claim with its row.
    m_database.applyFilePermissions();
    return true;
}

bool NoteStoreEngine::purgeNote(const QString &id, const std::optional<QString> &ownerID)
{
    const bool purged = inTransaction([&] { return purgeNoteInTransaction(id, ownerID); });
    m_purged.insert(id);
    return purged;
}

void NoteStoreEngine::relocateNotes(const QString &fromCourseSpaceID, const QString &fromNotebookID,
                                    const QString &toCourseSpaceID, const QString &toNotebookID,
                                    const QString &ownerID)
{
    if (fromCourseSpaceID.isEmpty() || fromNotebookID.isEmpty() || toCourseSpaceID.isEmpty()
        || toNotebookID.isEmpty() || (fromCourseSpaceID == toCourseSpaceID && fromNotebookID == toNotebookID))
        return;
    inTransaction([&] {
        bool moved = false;
        // Only the few notes in the device-only container are decoded; a payload whose head
        // cannot be read is decoded, which reads it or names its fault.
        const auto mayBeInContainer = [&](const QByteArray &payload) {
            const std::optional<NotePayload::NoteHead> head = NotePayload::noteHead(payload);
            return !head
                   || (head->ownerId == ownerID && head->courseSpaceId == fromCourseSpaceID
                       && head->notebookId == fromNotebookID);
        };
        for (Note note : loadNotes(NoteRows::all, mayBeInContainer)) {
            if (note.ownerId != ownerID || note.courseSpaceId != fromCourseSpaceID
                || note.notebookId != fromNotebookID)
                continue;
            // The device-only container never reached the server: the note goes there as new.
            note.courseSpaceId = toCourseSpaceID;
            note.notebookId = toNotebookID;
            note.revision = 1;
            note.updatedAt = now();
            upsertNote(note);
            deleteOutboxMutations(note.id);
            deleteConflicts(note.id);
            insertOutboxMutation(NoteMutation::snapshot(newIdentifier(), note.id, 0, note), note.updatedAt);
            moved = true;
        }
        if (moved)
            m_database.applyFilePermissions();
    });
}
