// Stored sync conflicts: recording, listing, the three resolutions and rebinding.
#include "notestore/NoteStoreEngine.h"

#include "notestore/NoteStoreError.h"

namespace {

// Keeps a note whose local and server sides disagree as a conflict row holding both, until a
// resolution settles it. Recording writes the row and copies both sides into the history; the
// origin strings tag those history rows, and the newest server copy is later searched for by
// origin. A resolution loads the row, compares its local side with the stored note, then writes
// the outcome to the notes table, the history and, where the server must hear of it, the outbox.
// It ends by deleting every conflict of that note. The methods named InTransaction open no
// transaction of their own and rely on their caller for one.
const QString kOriginConflict = QStringLiteral("conflict");
const QString kOriginConflictRemote = QStringLiteral("conflict_remote");
const QString kOriginResolveLocal = QStringLiteral("resolve_local");
const QString kOriginResolveRemote = QStringLiteral("resolve_remote");
const QString kOriginResolveCopyRemote = QStringLiteral("resolve_copy_remote");
const QString kOriginResolveCopy = QStringLiteral("resolve_copy");
const QString kOriginResolveDestination = QStringLiteral("resolve_destination");

// The newest copy the server sent of a note, under every origin the history keeps one.
constexpr const char *kNewestServerCopySQL
    = "SELECT payload FROM note_revisions\n"
      "WHERE note_id = ? AND origin IN ('remote', 'remote_ack', 'remote_cache', 'remote_history', 'pull_conflict',\n"
      "                                 'conflict_remote', 'resolve_remote', 'resolve_copy_remote')\n"
      "ORDER BY revision DESC, id DESC LIMIT 1";

// Never returns, so readConflictRow can dereference its optionals straight after the checks.
[[noreturn]] void failCorrupt()
{
    throw NoteStoreError::invalidDatabase(QStringLiteral("A note conflict row is corrupt"));
}

} // namespace

// One row per operation: when the same operation is recorded again, reason, date and both payloads
// are replaced, but the id of the first row stays and the new one in `conflict` is dropped. An id
// handed out earlier therefore still finds the conflict.
void NoteStoreEngine::upsertConflict(const NoteConflictSnapshot &conflict)
{
    const QByteArray local = encode(conflict.local);
    const std::optional<QByteArray> remote = conflict.remote ? std::optional(encode(*conflict.remote)) : std::nullopt;
    NoteDatabase::Query upsert = m_database.query("INSERT INTO note_conflicts(\n"
                                                  "    id, operation_id, note_id, reason, detected_at, local_payload, remote_payload\n"
                                                  ") VALUES(?, ?, ?, ?, ?, ?, ?)\n"
                                                  "ON CONFLICT(operation_id) DO UPDATE SET\n"
                                                  "    reason = excluded.reason,\n"
                                                  "    detected_at = excluded.detected_at,\n"
                                                  "    local_payload = excluded.local_payload,\n"
                                                  "    remote_payload = excluded.remote_payload");
    upsert.bind(1, conflict.id).bind(2, conflict.operationId).bind(3, conflict.noteId);
    upsert.bind(4, rawValue(conflict.reason)).bindDate(5, conflict.detectedAt).bindBlob(6, local);
    // NULL records that there is no server copy. The resolutions depend on it: keepLocal then
    // starts from base 0 and keepRemote refuses.
    if (remote)
        upsert.bindBlob(7, *remote);
    else
        upsert.bindNull(7);
    upsert.run();
}

// Reads six columns starting at `first`, in the order operation, note, reason, date, local,
// remote. The id comes separately because loadConflict already knows it while conflicts() selects
// it as column 0. With first = 1 the local payload is column 5 and the remote one column 6, so
// both SELECT lists must keep this order.
NoteConflictSnapshot NoteStoreEngine::readConflictRow(NoteDatabase::Query &query, int first,
                                                      std::optional<QString> id)
{
    const std::optional<QString> operationID = query.text(first);
    const std::optional<QString> noteID = query.text(first + 1);
    const std::optional<QString> reasonText = query.text(first + 2);
    const std::optional<QByteArray> local = query.blob(first + 4);
    if (!id || !operationID || !noteID || !reasonText || !local)
        failCorrupt();
    // A reason text the enum does not know counts as corruption and is not skipped, so one such
    // row makes the whole conflicts() listing throw.
    const std::optional<NoteConflictReason> reason = fromRawValue<NoteConflictReason>(*reasonText);
    if (!reason)
        failCorrupt();
    NoteConflictSnapshot conflict;
    conflict.id = *id;
    conflict.operationId = *operationID;
    conflict.noteId = *noteID;
    conflict.local = decodeNote(*local);
    // A missing remote payload is a valid state, unlike the fields checked above.
    if (const std::optional<QByteArray> remote = query.blob(first + 5))
        conflict.remote = decodeNote(*remote);
    conflict.reason = *reason;
    conflict.detectedAt = query.date(first + 3);
    return conflict;
}

std::optional<NoteConflictSnapshot> NoteStoreEngine::loadConflict(const QString &conflictID)
{
    NoteDatabase::Query select =
        m_database.query("SELECT operation_id, note_id, reason, detected_at, local_payload, remote_payload\n"
                         "FROM note_conflicts WHERE id = ?");
    select.bind(1, conflictID);
    if (!select.step())
        return std::nullopt;
    return readConflictRow(select, 0, conflictID);
}

// Works by note and not by conflict id, since a note can have one row for each refused operation.
void NoteStoreEngine::deleteConflicts(const QString &noteID)
{
    m_database.query("DELETE FROM note_conflicts WHERE note_id = ?").bind(1, noteID).run();
}

bool NoteStoreEngine::hasConflict(const QString &noteID)
{
    NoteDatabase::Query select = m_database.query("SELECT 1 FROM note_conflicts WHERE note_id = ? LIMIT 1");
    select.bind(1, noteID);
    return select.step();
}

// Oldest conflict first. The owner is known only from the decoded local note, so the filter runs
// after decoding, and a corrupt row of another account fails the listing too. Without an owner,
// the conflicts of every account are returned.
std::vector<NoteConflictSnapshot> NoteStoreEngine::conflicts(const std::optional<QString> &ownerID)
{
    openIfNeeded();
    NoteDatabase::Query select =
        m_database.query("SELECT id, operation_id, note_id, reason, detected_at, local_payload, remote_payload\n"
                         "FROM note_conflicts\n"
                         "ORDER BY detected_at ASC");
    std::vector<NoteConflictSnapshot> list;
    while (select.step()) {
        NoteConflictSnapshot conflict = readConflictRow(select, 1, select.text(0));
        if (ownerID && conflict.local.ownerId != *ownerID)
            continue;
        list.push_back(std::move(conflict));
    }
    return list;
}

// The conflict row and its history entries are written in one transaction. The local side is the
// note as stored at this moment, not what the refused operation carried.
void NoteStoreEngine::preserveConflict(const QString &operationID, const QString &noteID,
                                       const std::optional<Note> &remote, NoteConflictReason reason)
{
    inTransaction([&] {
        const std::optional<Note> local = loadNote(noteID);
        if (!local)
            throw NoteStoreError::invalidDatabase(QStringLiteral("Cannot preserve conflict for missing local note ")
                                                  + noteID);
        // Checked before anything is written: keepRemote and saveCopy later store the remote note
        // as it is, which would bring another account's note into this one.
        if (remote && remote->ownerId != local->ownerId)
            throw NoteStoreError::invalidDatabase(QStringLiteral("The conflict belongs to another account"));
        upsertConflict(NoteConflictSnapshot{newIdentifier(), operationID, noteID, *local, remote, reason, now()});
        // Both sides also go into the history, which outlives the conflict row. The remote one
        // gets an origin that kNewestServerCopySQL looks for, so newestServerCopy can find it
        // again.
        insertRevision(*local, kOriginConflict, operationID);
        if (remote)
            insertRevision(*remote, kOriginConflictRemote, operationID);
        m_database.applyFilePermissions();
    });
}

// Picks the higher revision of the conflict's own server copy and the newest one in the history.
// If the conflict took revision 5 and a later pull recorded 7, the result is 7; at equal revisions
// the conflict's copy stays. The result is empty only if neither source has one, so callers that
// checked conflict.remote may dereference it.
std::optional<Note> NoteStoreEngine::newestServerCopy(const NoteConflictSnapshot &conflict)
{
    // A conflict keeps the server copy of when it was found, and later pulls of the note
    // only pass through the history while local edits are queued. Taking the server's side
    // must not put back a copy older than what this computer has already been sent: the
    // pull cursor is past the newer one, so nothing would ever bring it again.
    std::optional<Note> newest = conflict.remote;
    NoteDatabase::Query select = m_database.query(kNewestServerCopySQL);
    select.bind(1, conflict.noteId);
    if (select.step()) {
        if (const std::optional<QByteArray> payload = select.blob(0)) {
            Note copy = decodeNote(*payload);
            if (!newest || copy.revision > newest->revision)
                newest = std::move(copy);
        }
    }
    return newest;
}

// Settles the conflict and returns the note the user is left with: the original for keepLocal and
// keepRemote, the new note for saveCopy. All refusals are thrown before the first write of their
// branch.
Note NoteStoreEngine::resolveConflictInTransaction(const QString &conflictID, NoteConflictResolution resolution)
{
    const std::optional<NoteConflictSnapshot> found = loadConflict(conflictID);
    if (!found)
        throw NoteStoreError::conflictNotFound(conflictID);
    const NoteConflictSnapshot &conflict = *found;
    const std::optional<Note> stored = loadNote(conflict.noteId);
    // The whole note is compared, not just its revision. Ordinary saves pass because
    // saveNoteInTransaction refreshes the local side of the note's conflict rows; a note that is
    // gone or was changed by another route is refused, so that a choice made on outdated text does
    // not overwrite it.
    if (!stored || *stored != conflict.local)
        throw NoteStoreError::conflictChanged(conflict.noteId);

    Note result;
    switch (resolution) {
    case NoteConflictResolution::keepLocal: {
        // Pushed over the newest copy the server sent, not the one the conflict took: over
        // an older one the server would refuse it again and ask the same question once more.
        // A conflict without a server copy (the server does not know the note) starts anew.
        const qint64 base = conflict.remote ? newestServerCopy(conflict)->revision : 0;
        // With a newest server copy at revision 7, base is 7 and the note becomes revision 8.
        // Without a server copy, base is 0 and the note becomes revision 1.
        Note note = conflict.local;
        note.plainText = note.document.plainText();
        note.revision = base + 1;
        note.updatedAt = now();
        // The new snapshot carries the whole note, so the older queued rows add nothing, and they
        // still name the base they were queued on.
        deleteOutboxMutations(note.id);
        const NoteMutation mutation = NoteMutation::snapshot(newIdentifier(), note.id, base, note);
        const QByteArray payload = encode(note);
        upsertNotePayload(note, payload);
        insertRevisionPayload(note, payload, kOriginResolveLocal, mutation.operationId);
        insertOutboxMutation(mutation, note.updatedAt);
        result = std::move(note);
        break;
    }
    // Nothing is queued here, because the stored note becomes what the server already has. The old
    // rows must leave the outbox, or the rejected local edits would still be pushed over the
    // chosen copy.
    case NoteConflictResolution::keepRemote: {
        if (!conflict.remote)
            throw NoteStoreError::remoteVersionRequired();
        const Note remote = *newestServerCopy(conflict);
        deleteOutboxMutations(conflict.noteId);
        const QByteArray payload = encode(remote);
        upsertNotePayload(remote, payload);
        insertRevisionPayload(remote, payload, kOriginResolveRemote, conflict.operationId);
        result = remote;
        break;
    }
    // The original note takes the server's side if there is one, and the local text moves to a new
    // note with its own id.
    case NoteConflictResolution::saveCopy: {
        if (conflict.remote) {
            const Note remote = *newestServerCopy(conflict);
            const QByteArray payload = encode(remote);
            upsertNotePayload(remote, payload);
            insertRevisionPayload(remote, payload, kOriginResolveCopyRemote, conflict.operationId);
        }
        deleteOutboxMutations(conflict.noteId);
        const Note &local = conflict.local;
        const QDateTime at = now();
        // A note titled "Limits" becomes "Limits (conflict copy)", and an untitled one "Untitled
        // note (conflict copy)". The suffix is added again if a copy is itself copied.
        const QString title = (local.title.isEmpty() ? QStringLiteral("Untitled note") : local.title)
            + QStringLiteral(" (conflict copy)");
        const Note copy = Note::make(newIdentifier(), local.ownerId, local.courseSpaceId, local.notebookId,
                                     local.recordingId, local.anchor, title, local.document, 0, at, at);
        // Base 0 presents the copy to the server as a new note, so it cannot collide with the
        // revisions of the original.
        const NoteMutation mutation = NoteMutation::snapshot(newIdentifier(), copy.id, 0, copy);
        const QByteArray payload = encode(copy);
        upsertNotePayload(copy, payload);
        insertRevisionPayload(copy, payload, kOriginResolveCopy, mutation.operationId);
        insertOutboxMutation(mutation, at);
        result = copy;
        break;
    }
    }
    // Other conflicts of the same note go as well: the choice has replaced the local side they
    // were holding.
    deleteConflicts(conflict.noteId);
    m_database.applyFilePermissions();
    return result;
}

Note NoteStoreEngine::resolveConflict(const QString &conflictID, NoteConflictResolution resolution)
{
    return inTransaction([&] { return resolveConflictInTransaction(conflictID, resolution); });
}

// Accepts a short and a long name for each resolution, in any letter case. An unknown name throws
// before the database is touched.
Note NoteStoreEngine::resolveConflict(const QString &conflictID, const QString &resolutionName)
{
    const QString name = resolutionName.toLower();
    NoteConflictResolution resolution;
    if (name == u"local" || name == u"keep_local")
        resolution = NoteConflictResolution::keepLocal;
    else if (name == u"remote" || name == u"keep_remote")
        resolution = NoteConflictResolution::keepRemote;
    else if (name == u"copy" || name == u"save_copy")
        resolution = NoteConflictResolution::saveCopy;
    else
        throw NoteStoreError::invalidDatabase(QStringLiteral("Unknown conflict resolution ") + resolutionName);
    return resolveConflict(conflictID, resolution);
}

// Scans the conflicts of all accounts for the operation, then resolves by conflict id, which loads
// the row afresh inside the transaction. The upsert keeps one row per operation, so the first
// match is the only one.
Note NoteStoreEngine::resolveConflictOfOperation(const QString &operationID, NoteConflictResolution resolution)
{
    for (const NoteConflictSnapshot &conflict : conflicts(std::nullopt)) {
        if (conflict.operationId == operationID)
            return resolveConflict(conflict.id, resolution);
    }
    throw NoteStoreError::conflictNotFound(operationID);
}

// Keeps the note's text, revision and update time and changes only where it lives, then lets its
// edits be pushed again. Unlike a resolution it does not compare with the conflict's local side:
// it works on the note as stored now.
Note NoteStoreEngine::rebindConflictDestinationInTransaction(const QString &conflictID, const QString &courseSpaceID,
                                                             const QString &notebookID)
{
    const std::optional<NoteConflictSnapshot> conflict = loadConflict(conflictID);
    if (!conflict)
        throw NoteStoreError::conflictNotFound(conflictID);
    std::optional<Note> stored = loadNote(conflict->noteId);
    if (!stored)
        throw NoteStoreError::invalidDatabase(QStringLiteral("Cannot rebind missing local note ") + conflict->noteId);
    Note note = std::move(*stored);
    note.courseSpaceId = courseSpaceID;
    note.notebookId = notebookID;

    const std::vector<PendingNoteMutation> rows = pendingMutations(note.id);
    // With no queued row there is nothing to send again, so the whole note is queued on the server
    // revision the conflict took, or on the note's own revision if there was no server copy.
    if (rows.empty()) {
        const qint64 base = conflict->remote ? conflict->remote->revision : note.revision;
        insertOutboxMutation(NoteMutation::snapshot(newIdentifier(), note.id, base, note), now());
    } else {
        // The refused rows go out again as they were, only with the new destination.
        for (const PendingNoteMutation &row : rows) {
            NoteMutation mutation = row.mutation;
            mutation.patch.courseSpaceId = courseSpaceID;
            mutation.patch.notebookId = notebookID;
            // Only the payload changes. Operation id, base revision and sequence stay, so each row
            // keeps its place in the queue.
            m_database.query("UPDATE note_outbox SET payload = ? WHERE operation_id = ?")
                .bindBlob(1, encode(mutation))
                .bind(2, row.id())
                .run();
        }
    }
    const QByteArray payload = encode(note);
    upsertNotePayload(note, payload);
    insertRevisionPayload(note, payload, kOriginResolveDestination, conflict->operationId);
    deleteConflicts(note.id);
    m_database.applyFilePermissions();
    return note;
}

Note NoteStoreEngine::rebindConflictDestination(const QString &conflictID, const QString &courseSpaceID,
                                                const QString &notebookID)
{
    if (courseSpaceID.isEmpty() || notebookID.isEmpty())
        throw NoteStoreError::invalidDatabase(QStringLiteral("A destination needs a course and a notebook"));
    return inTransaction(
        [&] { return rebindConflictDestinationInTransaction(conflictID, courseSpaceID, notebookID); });
}
