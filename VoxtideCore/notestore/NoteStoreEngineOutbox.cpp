// The note outbox: queued mutations in sequence order, in-flight claims and rebasing.
#include "notestore/NoteStoreEngine.h"

#include "notestore/NoteStoreError.h"

#include <algorithm>

namespace {

// Holds local note changes until they are pushed, as encoded mutations read in ascending sequence.
// Rows are read in two ways: decoded in full for the callers that need the patch, or only as far
// as their head for saves and paging. Both readers address columns by index, so the four SELECTs
// must list the same six columns in the same order. Claims on mutations being sent live in
// m_inFlight, in memory and not in the table, and saveNoteInTransaction consults them before
// folding rows. Rebasing moves a note's remaining rows onto a newer server revision.
constexpr std::string_view kSelectRows =
    "SELECT sequence, operation_id, note_id, base_revision, payload, queued_at FROM note_outbox ORDER BY sequence ASC LIMIT ?";
// The comparison is strict: a caller passes the sequence of the last row it got, and that row is
// not returned twice.
constexpr std::string_view kSelectRowsAfter =
    "SELECT sequence, operation_id, note_id, base_revision, payload, queued_at FROM note_outbox WHERE sequence > ? ORDER BY sequence ASC LIMIT ?";
// Has no LIMIT, because folding and rebasing a note must see all of its rows.
constexpr std::string_view kSelectRowsOfNote = "SELECT sequence, operation_id, note_id, base_revision, payload, queued_at\n"
                                               "FROM note_outbox\n"
                                               "WHERE note_id = ?\n"
                                               "ORDER BY sequence ASC";
constexpr std::string_view kSelectRowOfOperation = "SELECT sequence, operation_id, note_id, base_revision, payload, queued_at\n"
                                                   "FROM note_outbox WHERE operation_id = ?";

// Zero and negative limits become 1. SQLite takes a negative LIMIT as no limit at all, so an
// unclamped -1 would load the whole queue.
int clampedLimit(int limit)
{
    return std::clamp(limit, 1, NoteStoreEngine::maximumOutboxPage);
}

// Reads, with `read`, up to `limit` rows (clamped) in queue order after the sequence
// `after`, or from the start of the queue without one.
template <typename Read>
auto readPage(NoteDatabase &database, std::optional<qint64> after, int limit, Read read)
{
    if (!after) {
        NoteDatabase::Query select = database.query(kSelectRows);
        select.bind(1, clampedLimit(limit));
        // The query ends with this function, so `read` has to return finished rows and nothing
        // that still refers to the query.
        return read(select);
    }
    NoteDatabase::Query select = database.query(kSelectRowsAfter);
    select.bind(1, *after).bind(2, clampedLimit(limit));
    return read(select);
}

// Whether a row's operation_id and note_id columns were changed behind its payload's
// back; they then decide, with the base_revision column.
bool columnsOverride(const std::optional<QString> &operationID, const std::optional<QString> &noteID,
                     const QString &payloadOperationID, const QString &payloadNoteID)
{
    // A NULL column leaves the payload in charge. The base_revision column alone does not trigger
    // the override: with matching ids, a column of 7 and a payload of 5, readers use 5. Code that
    // changes the base must therefore write both.
    return operationID && noteID && (*operationID != payloadOperationID || *noteID != payloadNoteID);
}

} // namespace

// Turns each remaining row of a query into a full mutation. A missing payload throws instead of
// being skipped, so a damaged row cannot silently drop an edit from the queue.
std::vector<PendingNoteMutation> NoteStoreEngine::readPendingMutations(NoteDatabase::Query &query)
{
    std::vector<PendingNoteMutation> rows;
    // A failing step throws; only the end of the rows ends the loop.
    while (query.step()) {
        const std::optional<QByteArray> payload = query.blob(4);
        if (!payload)
            throw NoteStoreError::invalidDatabase(QStringLiteral("An outbox payload is missing"));
        NoteMutation mutation = decodeMutation(*payload);
        const std::optional<QString> operationID = query.text(1);
        const std::optional<QString> noteID = query.text(2);
        if (columnsOverride(operationID, noteID, mutation.operationId, mutation.noteId)) {
            // The patch can no longer count as the whole note.
            mutation = NoteMutation::partial(*operationID, *noteID, query.int64(3), std::move(mutation.patch));
        }
        rows.push_back(PendingNoteMutation{query.int64(0), std::move(mutation), query.date(5)});
    }
    return rows;
}

std::optional<PendingNoteMutation> NoteStoreEngine::firstPendingMutation(NoteDatabase::Query &query)
{
    std::vector<PendingNoteMutation> rows = readPendingMutations(query);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::vector<PendingNoteMutation> NoteStoreEngine::pendingMutations(int limit)
{
    openIfNeeded();
    return loadPendingMutations(std::nullopt, limit);
}

std::vector<PendingNoteMutation> NoteStoreEngine::pendingMutations(std::optional<qint64> after, int limit)
{
    openIfNeeded();
    return loadPendingMutations(after, limit);
}

// The variant for callers that have already opened the store. Without `after` it starts at the
// head of the queue; if the last row of a page had sequence 40, passing 40 continues with the next
// higher one, gaps included.
std::vector<PendingNoteMutation> NoteStoreEngine::loadPendingMutations(std::optional<qint64> after, int limit)
{
    return readPage(m_database, after, limit, [this](NoteDatabase::Query &select) { return readPendingMutations(select); });
}

std::vector<PendingNoteMutation> NoteStoreEngine::pendingMutations(const QString &noteID)
{
    openIfNeeded();
    NoteDatabase::Query select = m_database.query(kSelectRowsOfNote);
    select.bind(1, noteID);
    return readPendingMutations(select);
}

// Does not open the store itself; claimMutation does that before it gets here. Empty when the
// operation is no longer queued, for instance because a save has folded it under a new operation
// id.
std::optional<PendingNoteMutation> NoteStoreEngine::pendingMutation(const QString &operationID)
{
    NoteDatabase::Query select = m_database.query(kSelectRowOfOperation);
    select.bind(1, operationID);
    return firstPendingMutation(select);
}

void NoteStoreEngine::claimMutation(const QString &operationID)
{
    openIfNeeded();
    (void)claimPendingMutation(operationID);
}

// Marks the mutation as being sent, but only if its row still exists, so an unknown id leaves no
// claim behind. While the claim stands, a save of that note appends a new row instead of folding,
// which keeps the claimed row's id and content as they were read.
std::optional<PendingNoteMutation> NoteStoreEngine::claimPendingMutation(const QString &operationID)
{
    std::optional<PendingNoteMutation> pending = pendingMutation(operationID);
    if (pending)
        m_inFlight.insert(operationID);
    return pending;
}

// Ends the claim only. The row stays queued, so a mutation that was accepted has to be deleted
// separately; releasing an id that was not claimed does nothing.
void NoteStoreEngine::releaseMutation(const QString &operationID)
{
    m_inFlight.remove(operationID);
}

qint64 NoteStoreEngine::pendingMutationCount()
{
    openIfNeeded();
    NoteDatabase::Query count = m_database.query("SELECT COUNT(*) FROM note_outbox");
    // COUNT yields one row even for an empty table, so getting none means the query failed.
    if (!count.step())
        m_database.fail();
    return count.int64(0);
}

// The inner join counts only rows whose note is still in the notes table. The counts of all owners
// can thus add up to less than the total from the overload without an owner.
qint64 NoteStoreEngine::pendingMutationCount(const QString &ownerID)
{
    openIfNeeded();
    // One query over the queue: the owner sits inside each note's payload, which SQLite
    // reads as JSON text. A payload that is not JSON fails the count.
    NoteDatabase::Query count =
        m_database.query("SELECT COUNT(*) FROM note_outbox AS o JOIN notes AS n ON n.id = o.note_id\n"
                         "WHERE json_extract(CAST(n.payload AS TEXT), '$.ownerId') = ?");
    count.bind(1, ownerID);
    if (!count.step())
        m_database.fail();
    return count.int64(0);
}

// The lighter counterpart of readPendingMutations, giving the ids and the base revision without
// the patch. The same column override applies, so both readers agree on what a row stands for.
std::vector<NoteStoreEngine::QueuedRow> NoteStoreEngine::readQueuedRows(NoteDatabase::Query &query)
{
    std::vector<QueuedRow> rows;
    // A failing step throws; only the end of the rows ends the loop.
    while (query.step()) {
        const std::optional<QByteArray> payload = query.blob(4);
        if (!payload)
            throw NoteStoreError::invalidDatabase(QStringLiteral("An outbox payload is missing"));
        std::optional<NotePayload::MutationHead> head = NotePayload::mutationHead(*payload);
        // A head that cannot be read alone is taken from the fully decoded mutation, so an unusual
        // but valid payload still works and a broken one is reported by the decoder.
        if (!head)
            head = NotePayload::MutationHead::of(decodeMutation(*payload));
        const std::optional<QString> operationID = query.text(1);
        const std::optional<QString> noteID = query.text(2);
        if (columnsOverride(operationID, noteID, head->operationId, head->noteId))
            rows.push_back(QueuedRow{query.int64(0), *operationID, *noteID, query.int64(3)});
        else
            rows.push_back(QueuedRow{query.int64(0), std::move(head->operationId), std::move(head->noteId),
                                     head->baseRevision});
    }
    return rows;
}

std::vector<NoteStoreEngine::QueuedRow> NoteStoreEngine::queuedRows(const QString &noteID)
{
    NoteDatabase::Query select = m_database.query(kSelectRowsOfNote);
    select.bind(1, noteID);
    return readQueuedRows(select);
}

std::vector<NoteStoreEngine::QueuedRow> NoteStoreEngine::queuedRowPage(std::optional<qint64> after, int limit)
{
    return readPage(m_database, after, limit, [this](NoteDatabase::Query &select) { return readQueuedRows(select); });
}

void NoteStoreEngine::insertOutboxMutation(const NoteMutation &mutation, const QDateTime &queuedAt)
{
    insertOutboxPayload(mutation.operationId, mutation.noteId, mutation.baseRevision, encode(mutation), queuedAt);
}

// The sequence is left to the table. OR IGNORE drops a row that breaks a uniqueness constraint
// without an error, so the caller is not told whether a row was added.
void NoteStoreEngine::insertOutboxPayload(const QString &operationID, const QString &noteID, qint64 baseRevision,
                                          const QByteArray &payload, const QDateTime &queuedAt)
{
    NoteDatabase::Query insert =
        m_database.query("INSERT OR IGNORE INTO note_outbox(operation_id, note_id, base_revision, payload, queued_at)\n"
                         "VALUES(?, ?, ?, ?, ?)");
    insert.bind(1, operationID).bind(2, noteID).bind(3, baseRevision);
    insert.bindBlob(4, payload).bindDate(5, queuedAt).run();
}

// Looks at the whole queue, not just one note. If this note's row has sequence 4 and another
// note's row has 5, the answer is false, and folding in place would put the newer edit ahead of
// that other change.
bool NoteStoreEngine::isLastQueuedRow(qint64 sequence)
{
    NoteDatabase::Query select = m_database.query("SELECT 1 FROM note_outbox WHERE sequence > ? LIMIT 1");
    select.bind(1, sequence);
    return !select.step();
}

// Rewrites a row at its place in the queue under a new operation id, after which the old id finds
// nothing. note_id is not updated, so the row must already belong to the same note, and it must
// not be claimed, since the claim is held under the old id.
void NoteStoreEngine::replaceOutboxPayload(qint64 sequence, const QString &operationID, qint64 baseRevision,
                                           const QByteArray &payload, const QDateTime &queuedAt)
{
    NoteDatabase::Query update =
        m_database.query("UPDATE note_outbox SET operation_id = ?, base_revision = ?, payload = ?, queued_at = ?\n"
                         "WHERE sequence = ?");
    update.bind(1, operationID).bind(2, baseRevision).bindBlob(3, payload).bindDate(4, queuedAt);
    update.bind(5, sequence).run();
}

void NoteStoreEngine::deleteOutboxMutation(const QString &operationID)
{
    m_database.query("DELETE FROM note_outbox WHERE operation_id = ?").bind(1, operationID).run();
}

// Removes every queued row of the note, claimed or not, and leaves m_inFlight alone. Callers that
// still need the edits sent must queue a snapshot of the whole note.
void NoteStoreEngine::deleteOutboxMutations(const QString &noteID)
{
    m_database.query("DELETE FROM note_outbox WHERE note_id = ?").bind(1, noteID).run();
}

bool NoteStoreEngine::hasQueuedRow(const QString &noteID)
{
    NoteDatabase::Query select = m_database.query("SELECT 1 FROM note_outbox WHERE note_id = ? LIMIT 1");
    select.bind(1, noteID);
    return select.step();
}

// Moves the note's queued rows onto revision `onto`, except the operation named in `excluding`.
// With rows on base 3 and `onto` 4, each of the others is afterwards sent as a change to revision
// 4. It opens no transaction, so a caller that needs all rows moved together must provide one.
void NoteStoreEngine::rebasePendingMutations(const QString &noteID, qint64 onto, const QString &excluding,
                                             const std::optional<Relocation> &relocation,
                                             const std::optional<QString> &detachedRecordingID)
{
    // Every row of the note, however deep in the queue: a row left on the old base
    // revision would be refused by the server as a conflict with the device's own edit.
    NoteDatabase::Query select = m_database.query(kSelectRowsOfNote);
    select.bind(1, noteID);
    const std::vector<PendingNoteMutation> rows = readPendingMutations(select);

    for (const PendingNoteMutation &row : rows) {
        if (row.noteId() != noteID || row.id() == excluding)
            continue;
        NoteMutation mutation = row.mutation;
        mutation.baseRevision = onto;
        NotePatch &patch = mutation.patch;
        // Both ids must be present and match the old place. A patch that names no destination, or
        // already points somewhere else, keeps what it has.
        if (relocation && patch.courseSpaceId && patch.notebookId && *patch.courseSpaceId == relocation->from.courseSpaceId
            && *patch.notebookId == relocation->from.notebookId) {
            patch.courseSpaceId = relocation->to.courseSpaceId;
            patch.notebookId = relocation->to.notebookId;
        }
        // The first test matters: two empty optionals compare equal, so without it a patch with no
        // recording would match when none was detached. The anchor is kept, only marked as having
        // no recording to point to.
        if (detachedRecordingID && patch.recordingId == detachedRecordingID) {
            patch.recordingId.reset();
            if (patch.anchor)
                patch.anchor->recordingUnavailable = true;
        }
        // The base goes into the column and the payload, because readers take it from the payload
        // while the ids agree and from the column once they differ. The sequence is untouched, so
        // the order of the edits holds.
        m_database.query("UPDATE note_outbox SET base_revision = ?, payload = ? WHERE operation_id = ?")
            .bind(1, onto)
            .bindBlob(2, encode(mutation))
            .bind(3, row.id())
            .run();
    }
}
