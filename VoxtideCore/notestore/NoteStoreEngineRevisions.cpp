// The revision history of notes: writing rows, caching server history, reading, restoring.
#include "notestore/NoteStoreEngine.h"

#include "notestore/NoteStoreError.h"

namespace {

// Appends note versions to note_revisions as encoded payloads and reads them back for listing,
// duplicate checks and restoring. Local and server paths write through insertRevisionPayload,
// which adds a row without looking for an earlier equal one; only server history fetched for
// caching is checked first, by hasCachedRemoteRevision. Restoring does not touch the history row:
// it decodes the old payload and hands it to the ordinary save path as a new edit of the stored
// note.
const QString kOriginRemoteHistory = QStringLiteral("remote_history");

} // namespace

void NoteStoreEngine::insertRevision(const Note &note, const QString &origin, const std::optional<QString> &operationID)
{
    insertRevisionPayload(note, encode(note), origin, operationID);
}

// The payload must be the encoding of this same note: the note_id and revision columns come from
// the note, while readers decode the payload alone. Callers that also write the note row pass the
// bytes they already have, which saves a second encoding.
void NoteStoreEngine::insertRevisionPayload(const Note &note, const QByteArray &payload, const QString &origin,
                                            const std::optional<QString> &operationID)
{
    m_database
        .query("INSERT INTO note_revisions(note_id, revision, origin, operation_id, recorded_at, payload)\n"
               "VALUES(?, ?, ?, ?, ?, ?)")
        .bind(1, note.id)
        .bind(2, note.revision)
        .bind(3, origin)
        .bind(4, operationID)
        .bindDate(5, now())
        .bindBlob(6, payload)
        .run();
}

bool NoteStoreEngine::hasCachedRemoteRevision(const Note &note)
{
    NoteDatabase::Query select =
        m_database.query("SELECT payload FROM note_revisions WHERE note_id = ? AND revision = ? AND origin = ?");
    select.bind(1, note.id).bind(2, note.revision).bind(3, kOriginRemoteHistory);
    // Several rows can share note, revision and origin yet differ in content, so each is decoded
    // until one equals the note in full. A differing copy of the same revision is therefore stored
    // as a further row.
    while (select.step()) {
        const std::optional<QByteArray> payload = select.blob(0);
        if (!payload)
            continue;
        if (decodeNote(*payload) == note)
            return true;
    }
    return false;
}

void NoteStoreEngine::cacheRemoteRevisionInTransaction(const NoteRevisionSnapshot &snapshot,
                                                       const std::optional<QString> &ownerID)
{
    const Note &note = snapshot.note;
    if (ownerID && *ownerID != note.ownerId)
        throw NoteStoreError::invalidDatabase(QStringLiteral("The cached revision belongs to another account"));
    if (hasCachedRemoteRevision(note))
        return;
    // Without an operation id from the server, one is built from the note: id n1 at revision 7
    // gives "remote-history:n1:7".
    const QString operationID = snapshot.operationId.value_or(QStringLiteral("remote-history:") + note.id
                                                              + QStringLiteral(":") + QString::number(note.revision));
    insertRevision(note, kOriginRemoteHistory, operationID);
    m_database.applyFilePermissions();
}

void NoteStoreEngine::cacheRemoteRevision(const NoteRevisionSnapshot &snapshot, const std::optional<QString> &ownerID)
{
    inTransaction([&] { cacheRemoteRevisionInTransaction(snapshot, ownerID); });
}

std::vector<NoteRevisionSnapshot> NoteStoreEngine::revisions(const QString &noteID,
                                                             const std::optional<QString> &ownerID)
{
    openIfNeeded();
    // The order is that of insertion, not of revision number: server revision 3 cached after
    // revision 9 was recorded is listed above it.
    NoteDatabase::Query select = m_database.query("SELECT id, payload, origin, operation_id, recorded_at\n"
                                                  "FROM note_revisions\n"
                                                  "WHERE note_id = ?\n"
                                                  "ORDER BY id DESC");
    select.bind(1, noteID);
    std::vector<NoteRevisionSnapshot> list;
    while (select.step()) {
        const std::optional<QByteArray> payload = select.blob(1);
        const std::optional<QString> origin = select.text(2);
        // One such row fails the whole listing, whereas hasCachedRemoteRevision skips a row
        // without a payload.
        if (!payload || !origin)
            throw NoteStoreError::invalidDatabase(QStringLiteral("A note revision row is corrupt"));
        Note note = decodeNote(*payload);
        if (ownerID && note.ownerId != *ownerID)
            continue;
        list.push_back(NoteRevisionSnapshot{select.int64(0), std::move(note), *origin, select.text(3), select.date(4)});
    }
    return list;
}

Note NoteStoreEngine::restoreRevision(qint64 revisionID, const std::optional<QString> &ownerID)
{
    openIfNeeded();
    std::optional<QByteArray> payload;
    {
        NoteDatabase::Query select = m_database.query("SELECT payload FROM note_revisions WHERE id = ?");
        select.bind(1, revisionID);
        if (select.step())
            payload = select.blob(0);
    }
    if (!payload)
        throw NoteStoreError::invalidDatabase(QStringLiteral("Revision ") + QString::number(revisionID)
                                              + QStringLiteral(" was not found"));
    const Note revision = decodeNote(*payload);
    if (ownerID && *ownerID != revision.ownerId)
        throw NoteStoreError::invalidDatabase(QStringLiteral("The revision belongs to another account"));
    const std::optional<Note> stored = loadNote(revision.id);
    if (!stored)
        throw NoteStoreError::invalidDatabase(QStringLiteral("The note for revision ") + QString::number(revisionID)
                                              + QStringLiteral(" was deleted"));
    // The save is checked against the revision stored now, not the one being restored. Restoring
    // revision 3 over a stored revision 8 passes 8; passing 3 would be refused as a conflict.
    const qint64 expected = stored->revision;
    return inTransaction([&] { return saveNoteInTransaction(revision, expected, false); });
}
