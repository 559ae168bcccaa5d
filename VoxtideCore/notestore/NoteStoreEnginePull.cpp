// Server versions entering the store: cached notes, acknowledged pushes and pulled pages.
#include "notestore/NoteStoreEngine.h"

#include "notestore/NoteStoreError.h"
#include "notestore/SyncScope.h"

namespace {

const QString kOriginRemote = QStringLiteral("remote");
const QString kOriginRemoteAck = QStringLiteral("remote_ack");
const QString kOriginRemoteCache = QStringLiteral("remote_cache");
const QString kOriginPullConflict = QStringLiteral("pull_conflict");

// An optional sign and at least one ASCII digit, nothing else, within 64 bits.
std::optional<qint64> decimalInteger(const QString &text)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Whether the server's copy already says what this computer's does: the same words in the
// same place, whatever revision and times each carries.
bool holdsSameContent(Note server, const Note &local)
{
    server.revision = local.revision;
    server.createdAt = local.createdAt;
    server.updatedAt = local.updatedAt;
    return server == local;
}

} // namespace

bool NoteStoreEngine::pullCursorAdvances(const QString &from, const QString &to)
{
    if (from == to)
        return true;
    const auto stored = decimalInteger(from);
    if (!stored)
        return true;
    const auto next = decimalInteger(to);
    if (!next)
        return true;
    return *next >= *stored;
}

// --- caching a fetched note ----------------------------------------------------------

void NoteStoreEngine::cacheRemoteNoteInTransaction(const Note &note, const std::optional<QString> &ownerID)
{
    if (ownerID && *ownerID != note.ownerId)
        throw NoteStoreError::invalidDatabase(QStringLiteral("The cached note belongs to another account"));
    // A queued local edit wins over anything fetched outside a sync run.
    if (m_purged.contains(note.id) || hasQueuedRow(note.id))
        return;
    const std::optional<Note> stored = loadNote(note.id);
    // The same revision guard as the pull: a listing fetched a while ago must not put an
    // older server version over a newer stored one.
    if (stored && stored->revision > note.revision)
        return;
    if (stored && *stored == note)
        return;
    const QByteArray payload = encode(note);
    upsertNotePayload(note, payload);
    insertRevisionPayload(note, payload, kOriginRemoteCache, std::nullopt);
    m_database.applyFilePermissions();
}

void NoteStoreEngine::cacheRemoteNote(const Note &note, const std::optional<QString> &ownerID)
{
    inTransaction([&] { cacheRemoteNoteInTransaction(note, ownerID); });
}

// --- acknowledging a push ----------------------------------------------------------

void NoteStoreEngine::acknowledgeMutationInTransaction(const QString &operationID, const std::optional<Note> &note)
{
    m_inFlight.remove(operationID);
    const std::optional<PendingNoteMutation> row = pendingMutation(operationID);
    if (!row)
        return; // already gone, for example through the pull's echo
    deleteOutboxMutation(operationID);
    const NoteMutation &mutation = row->mutation;
    const QString &noteID = mutation.noteId;
    const bool rowsRemain = hasQueuedRow(noteID);

    if (!note) {
        m_database.applyFilePermissions();
        return;
    }
    const Note &server = *note;
    if (!rowsRemain) {
        const QByteArray payload = encode(server);
        upsertNotePayload(server, payload);
        insertRevisionPayload(server, payload, kOriginRemote, operationID);
        m_database.applyFilePermissions();
        return;
    }

    // Later local edits are still queued: the stored note keeps them, and the server's
    // answer only fixes what the remaining rows and the stored note point at.
    const NotePatch &patch = mutation.patch;
    std::optional<Relocation> relocation;
    if (patch.courseSpaceId && patch.notebookId
        && (*patch.courseSpaceId != server.courseSpaceId || *patch.notebookId != server.notebookId))
        relocation = Relocation{{*patch.courseSpaceId, *patch.notebookId}, {server.courseSpaceId, server.notebookId}};
    std::optional<QString> detachedRecordingID;
    if (patch.recordingId && !server.recordingId && server.anchor && server.anchor->recordingUnavailable)
        detachedRecordingID = patch.recordingId;

    rebasePendingMutations(noteID, server.revision, operationID, relocation, detachedRecordingID);

    if (std::optional<Note> local = loadNote(noteID)) {
        if (relocation && local->courseSpaceId == relocation->from.courseSpaceId
            && local->notebookId == relocation->from.notebookId) {
            local->courseSpaceId = relocation->to.courseSpaceId;
            local->notebookId = relocation->to.notebookId;
        }
        if (detachedRecordingID && local->recordingId == detachedRecordingID) {
            local->recordingId.reset();
            if (local->anchor)
                local->anchor->recordingUnavailable = true;
        }
        if (relocation || detachedRecordingID)
            upsertNote(*local);
    }
    insertRevision(server, kOriginRemoteAck, operationID);
    m_database.applyFilePermissions();
}

void NoteStoreEngine::acknowledgeMutation(const QString &operationID, const std::optional<Note> &note)
{
    inTransaction([&] { acknowledgeMutationInTransaction(operationID, note); });
}

// --- the pull cursor and pages ---------------------------------------------------------

std::optional<QString> NoteStoreEngine::pullCursor(const std::optional<QString> &scope)
{
    openIfNeeded();
    return storedPullCursor(scope);
}

void NoteStoreEngine::setPullCursor(const QString &cursor, const std::optional<QString> &scope)
{
    openIfNeeded();
    const std::optional<QString> stored = storedPullCursor(scope);
    if (stored && !pullCursorAdvances(*stored, cursor))
        return;
    m_database.setMeta(pullCursorKey(scope), cursor);
    m_database.applyFilePermissions();
}

void NoteStoreEngine::applyPulledChangesInTransaction(const std::vector<PulledNoteChange> &changes,
                                                      const QString &nextCursor, const std::optional<QString> &scope)
{
    if (const std::optional<QString> stored = storedPullCursor(scope);
        stored && !pullCursorAdvances(*stored, nextCursor)) {
        throw NoteStoreError::invalidDatabase(QStringLiteral("The pull cursor moved backwards from ") + *stored
                                              + QStringLiteral(" to ") + nextCursor);
    }

    std::optional<QString> account;
    if (scope && scope->startsWith(SyncScope::userPrefix))
        account = scope->mid(SyncScope::userPrefix.size());

    for (const PulledNoteChange &change : changes) {
        const Note &server = change.note;
        if (account && (account->isEmpty() || *account != server.ownerId))
            throw NoteStoreError::invalidDatabase(
                QStringLiteral("The sync response contains a note for another account"));
        if (m_purged.contains(server.id))
            continue;

        std::optional<PendingNoteMutation> echoed;
        {
            NoteDatabase::Query select = m_database.query("SELECT sequence, operation_id, note_id, base_revision, payload, queued_at\n"
                                                          "FROM note_outbox WHERE operation_id = ?");
            select.bind(1, change.operationId);
            echoed = firstPendingMutation(select);
        }
        std::optional<PendingNoteMutation> oldest;
        {
            NoteDatabase::Query select = m_database.query("SELECT sequence, operation_id, note_id, base_revision, payload, queued_at\n"
                                                          "FROM note_outbox WHERE note_id = ? ORDER BY sequence ASC LIMIT 1");
            select.bind(1, server.id);
            oldest = firstPendingMutation(select);
        }

        if (echoed && oldest && echoed->id() == oldest->id()) {
            // The server reports this device's own oldest pending change of the note.
            deleteOutboxMutation(change.operationId);
            if (!hasQueuedRow(server.id)) {
                const std::optional<NotePayload::NoteHead> local = loadNoteHead(server.id);
                if (!local || server.revision >= local->revision)
                    upsertNote(server);
            }
            insertRevision(server, kOriginRemoteAck, change.operationId);
            continue;
        }

        // The stored note is read on every path, so one that no longer decodes fails the
        // page instead of being overwritten unseen.
        const std::optional<NotePayload::NoteHead> local = loadNoteHead(server.id);
        if (oldest) {
            if (oldest->mutation.baseRevision < server.revision) {
                // The queued edit started from an older revision than the server has now.
                if (!local)
                    throw NoteStoreError::invalidDatabase(QStringLiteral("Pending mutation has no local note ")
                                                          + server.id);
                const Note edited = *loadNote(server.id);
                if (holdsSameContent(server, edited)) {
                    // Another device already put this computer's words on the server (the
                    // user settled the conflict there, say): nothing is left to push or decide.
                    deleteOutboxMutations(server.id);
                    deleteConflicts(server.id);
                    const QByteArray payload = encode(server);
                    upsertNotePayload(server, payload);
                    insertRevisionPayload(server, payload, kOriginRemote, change.operationId);
                    continue;
                }
                upsertConflict(NoteConflictSnapshot{newIdentifier(), oldest->id(), server.id, edited, server,
                                                    NoteConflictReason::revisionMismatch, now()});
                insertRevision(server, kOriginPullConflict, change.operationId);
            }
            continue;
        }

        if (!local || server.revision >= local->revision) {
            const QByteArray payload = encode(server);
            upsertNotePayload(server, payload);
            insertRevisionPayload(server, payload, kOriginRemote, change.operationId);
        }
    }

    m_database.setMeta(pullCursorKey(scope), nextCursor);
    m_database.applyFilePermissions();
}

void NoteStoreEngine::applyPulledChanges(const std::vector<PulledNoteChange> &changes, const QString &nextCursor,
                                         const std::optional<QString> &scope)
{
    inTransaction([&] { applyPulledChangesInTransaction(changes, nextCursor, scope); });
}
