#pragma once

#include "model/Note.h"
#include "model/NoteConflictReason.h"
#include "model/NoteMutation.h"
#include "notestore/NoteConflictResolution.h"
#include "notestore/NoteConflictSnapshot.h"
#include "notestore/NoteDatabase.h"
#include "notestore/NotePayload.h"
#include "notestore/NoteRevisionSnapshot.h"
#include "notestore/PendingAudioUpload.h"
#include "notestore/PendingNoteMutation.h"
#include "notestore/PulledNoteChange.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Everything the note store does, as plain synchronous calls on one connection.
//
// Thread contract: one engine belongs to one thread (the store's writer thread; a test or
// a benchmark may own one directly). Operations that stand for the store's public ones
// open the database first; the row-level helpers expect it open and, where they say so,
// a transaction begun by the caller. Failures are NoteStoreError; a stored payload that
// does not decode is a DecodingError.
class NoteStoreEngine final
{
public:
    using Clock = std::function<QDateTime()>;

    struct ContainerIDs
    {
        QString courseSpaceId;
        QString notebookId;
        friend bool operator==(const ContainerIDs &, const ContainerIDs &) = default;
    };

    // Where a note or queued patch points now, and where it must point instead.
    struct Relocation
    {
        ContainerIDs from;
        ContainerIDs to;
    };

    // `location` as for NoteDatabase::databasePathFor; `clock` gives "now" (UTC).
    explicit NoteStoreEngine(const QString &location, Clock clock = {});
    ~NoteStoreEngine();
    NoteStoreEngine(const NoteStoreEngine &) = delete;
    NoteStoreEngine &operator=(const NoteStoreEngine &) = delete;

    [[nodiscard]] const QString &databasePath() const { return m_database.path(); }
    [[nodiscard]] NoteDatabase &database() { return m_database; }

    // --- opening ---------------------------------------------------------------

    void openIfNeeded();
    // Once per database, the queued mutations of the legacy "note-outbox.json".
    void importLegacyOutbox();
    // What the last opening found wrong with the legacy file, if anything; kept until an
    // import succeeds.
    [[nodiscard]] const std::optional<QString> &legacyOutboxProblem() const { return m_legacyOutboxProblem; }

    // "note_pull_cursor", or "note_pull_cursor:" and the scope with everything outside
    // [A-Za-z0-9_.:-] replaced by "_".
    [[nodiscard]] static QString pullCursorKey(const std::optional<QString> &scope);
    [[nodiscard]] std::optional<QString> storedPullCursor(const std::optional<QString> &scope);

    // --- notes -----------------------------------------------------------------

    [[nodiscard]] std::vector<Note> notes();
    [[nodiscard]] std::vector<Note> trashedNotes(const std::optional<QString> &ownerID);
    [[nodiscard]] std::optional<Note> note(const QString &id);
    Note createNote(const QString &ownerID, const QString &courseSpaceID, const QString &notebookID,
                    const std::optional<QString> &recordingID, const std::optional<NoteAnchor> &anchor);
    void relocateNotes(const QString &fromCourseSpaceID, const QString &fromNotebookID,
                       const QString &toCourseSpaceID, const QString &toNotebookID, const QString &ownerID);
    void save(const Note &note, std::optional<qint64> expectedRevision);
    Note saveInTransaction(const Note &note, std::optional<qint64> expectedRevision, bool allowingContainerChange);
    void trashNote(const QString &id);
    std::optional<Note> restoreNote(const QString &id, const std::optional<QString> &ownerID);
    bool purgeNote(const QString &id, const std::optional<QString> &ownerID);

    // Core routines; a transaction must be open.
    Note saveNoteInTransaction(const Note &note, std::optional<qint64> expectedRevision,
                               bool allowingContainerChange);
    bool purgeNoteInTransaction(const QString &id, const std::optional<QString> &ownerID);

    // Which rows of the notes table a listing reads: a row's deletion time is set once its
    // note is in the trash or deleted.
    enum class NoteRows { live, trashedOrDeleted, all };
    // The notes of `rows`, newest first; with `worthDecoding`, only those whose payload it
    // accepts.
    [[nodiscard]] std::vector<Note> loadNotes(NoteRows rows,
                                              const std::function<bool(const QByteArray &)> &worthDecoding = {});
    [[nodiscard]] std::optional<Note> loadNote(const QString &id);
    // The owner of the stored note, read as loadNote reads the note and failing where it
    // fails; nullopt when there is no such note.
    [[nodiscard]] std::optional<QString> storedNoteOwner(const QString &id);
    void upsertNote(const Note &note);

    // --- outbox ----------------------------------------------------------------

    static constexpr int maximumOutboxPage = 500;

    [[nodiscard]] std::vector<PendingNoteMutation> pendingMutations(int limit);
    [[nodiscard]] std::vector<PendingNoteMutation> pendingMutations(std::optional<qint64> after, int limit);
    [[nodiscard]] std::vector<PendingNoteMutation> loadPendingMutations(std::optional<qint64> after, int limit);
    [[nodiscard]] std::vector<PendingNoteMutation> pendingMutations(const QString &noteID);
    // A queued row as far as the queue's order and the save's folding need it: what
    // readPendingMutations would give for it, and failing where that read fails.
    struct QueuedRow
    {
        qint64 sequence = 0;
        QString operationId;
        QString noteId;
        qint64 baseRevision = 0;
    };
    // The rows loadPendingMutations(after, limit) reads, and a note's rows in queue order.
    [[nodiscard]] std::vector<QueuedRow> queuedRowPage(std::optional<qint64> after, int limit);
    [[nodiscard]] std::vector<QueuedRow> queuedRows(const QString &noteID);
    void claimMutation(const QString &operationID);
    // Claims the row as claimMutation does and hands it back; nullopt when it is gone.
    [[nodiscard]] std::optional<PendingNoteMutation> claimPendingMutation(const QString &operationID);
    void releaseMutation(const QString &operationID);
    [[nodiscard]] bool isInFlight(const QString &operationID) const { return m_inFlight.contains(operationID); }
    [[nodiscard]] qint64 pendingMutationCount();
    [[nodiscard]] qint64 pendingMutationCount(const QString &ownerID);

    void insertOutboxMutation(const NoteMutation &mutation, const QDateTime &queuedAt);
    [[nodiscard]] std::optional<PendingNoteMutation> pendingMutation(const QString &operationID);
    void deleteOutboxMutation(const QString &operationID);
    void deleteOutboxMutations(const QString &noteID);
    // Every queued row of the note but `excluding` gets base revision `onto` and, when
    // given, the relocation and the detached recording applied to its patch.
    void rebasePendingMutations(const QString &noteID, qint64 onto, const QString &excluding,
                                const std::optional<Relocation> &relocation,
                                const std::optional<QString> &detachedRecordingID);

    // --- server versions and the pull ----------------------------------------------

    void cacheRemoteNote(const Note &note, const std::optional<QString> &ownerID);
    void acknowledgeMutation(const QString &operationID, const std::optional<Note> &note);
    [[nodiscard]] std::optional<QString> pullCursor(const std::optional<QString> &scope);
    void setPullCursor(const QString &cursor, const std::optional<QString> &scope);
    void applyPulledChanges(const std::vector<PulledNoteChange> &changes, const QString &nextCursor,
                            const std::optional<QString> &scope);

    void cacheRemoteNoteInTransaction(const Note &note, const std::optional<QString> &ownerID);
    void acknowledgeMutationInTransaction(const QString &operationID, const std::optional<Note> &note);
    void applyPulledChangesInTransaction(const std::vector<PulledNoteChange> &changes, const QString &nextCursor,
                                         const std::optional<QString> &scope);

    // Whether `to` may replace the stored cursor `from`: only a numerically smaller
    // decimal integer is refused.
    [[nodiscard]] static bool pullCursorAdvances(const QString &from, const QString &to);

    // --- conflicts -------------------------------------------------------------

    [[nodiscard]] std::vector<NoteConflictSnapshot> conflicts(const std::optional<QString> &ownerID);
    void preserveConflict(const QString &operationID, const QString &noteID, const std::optional<Note> &remote,
                          NoteConflictReason reason);
    Note resolveConflict(const QString &conflictID, NoteConflictResolution resolution);
    Note rebindConflictDestination(const QString &conflictID, const QString &courseSpaceID,
                                   const QString &notebookID);
    // Names as a person or a script writes them: "local"/"keep_local", "remote"/"keep_remote",
    // "copy"/"save_copy", in any letter case.
    Note resolveConflict(const QString &conflictID, const QString &resolutionName);
    Note resolveConflictOfOperation(const QString &operationID, NoteConflictResolution resolution);

    Note resolveConflictInTransaction(const QString &conflictID, NoteConflictResolution resolution);
    Note rebindConflictDestinationInTransaction(const QString &conflictID, const QString &courseSpaceID,
                                                const QString &notebookID);
    void upsertConflict(const NoteConflictSnapshot &conflict);
    [[nodiscard]] std::optional<Note> newestServerCopy(const NoteConflictSnapshot &conflict);
    [[nodiscard]] std::optional<NoteConflictSnapshot> loadConflict(const QString &conflictID);
    void deleteConflicts(const QString &noteID);
    [[nodiscard]] bool hasConflict(const QString &noteID);

    // --- revisions -------------------------------------------------------------

    void insertRevision(const Note &note, const QString &origin, const std::optional<QString> &operationID);
    [[nodiscard]] bool hasCachedRemoteRevision(const Note &note);
    void cacheRemoteRevision(const NoteRevisionSnapshot &snapshot, const std::optional<QString> &ownerID);
    void cacheRemoteRevisionInTransaction(const NoteRevisionSnapshot &snapshot,
                                          const std::optional<QString> &ownerID);
    [[nodiscard]] std::vector<NoteRevisionSnapshot> revisions(const QString &noteID,
                                                              const std::optional<QString> &ownerID);
    Note restoreRevision(qint64 revisionID, const std::optional<QString> &ownerID);

    // --- audio uploads ---------------------------------------------------------

    static constexpr int maximumAudioUploadPage = 100;
    static constexpr int maximumAudioUploadErrorLength = 1000; // user-perceived characters

    PendingAudioUpload enqueueAudioUpload(const QString &recordingID, const QString &ownerID, const QString &fileName,
                                          const QString &contentType, const QString &operationID);
    // The owner's first `limit` uploads (clamped to 1...maximumAudioUploadPage): fewest
    // failed attempts first, then oldest first.
    [[nodiscard]] std::vector<PendingAudioUpload> audioUploads(const QString &ownerID, int limit);
    void deleteAudioUpload(const QString &operationID);
    void deleteAudioUploads(const QString &recordingID, const QString &ownerID);
    void recordAudioUploadFailure(const QString &operationID, const QString &error);
    [[nodiscard]] std::vector<PendingAudioUpload> loadAudioUploads(const QString &ownerID, int limit);

    // --- helpers ---------------------------------------------------------------

    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] static QString newIdentifier(); // an upper-case UUID

    [[nodiscard]] static QByteArray encode(const Note &note);
    [[nodiscard]] static QByteArray encode(const NoteMutation &mutation);
    [[nodiscard]] static Note decodeNote(const QByteArray &payload);
    [[nodiscard]] static NoteMutation decodeMutation(const QByteArray &payload);

private:
    template <typename Body>
    auto inTransaction(Body &&body)
    {
        openIfNeeded();
        return m_database.transaction(std::forward<Body>(body));
    }

    // What the core save and the pull need of a stored note, read without building the
    // note when its payload is in the form this store writes; any other payload is
    // decoded in full, so one that does not decode fails as loadNote fails.
    [[nodiscard]] std::optional<NotePayload::NoteHead> loadNoteHead(const QString &id);
    // The stored payload of a note; nullopt when there is no such note.
    [[nodiscard]] std::optional<QByteArray> storedNotePayload(const QString &id);
    [[nodiscard]] std::vector<QueuedRow> readQueuedRows(NoteDatabase::Query &query);

    void upsertNotePayload(const Note &note, const QByteArray &payload);
    void insertOutboxPayload(const QString &operationID, const QString &noteID, qint64 baseRevision,
                             const QByteArray &payload, const QDateTime &queuedAt);
    // Whether no row is queued behind the one at `sequence`.
    [[nodiscard]] bool isLastQueuedRow(qint64 sequence);
    // Gives the row at `sequence` another operation, base revision, payload and queue time,
    // leaving it where it stands in the queue.
    void replaceOutboxPayload(qint64 sequence, const QString &operationID, qint64 baseRevision,
                              const QByteArray &payload, const QDateTime &queuedAt);
    void insertRevisionPayload(const Note &note, const QByteArray &payload, const QString &origin,
                               const std::optional<QString> &operationID);
    [[nodiscard]] std::vector<PendingNoteMutation> readPendingMutations(NoteDatabase::Query &query);
    [[nodiscard]] std::optional<PendingNoteMutation> firstPendingMutation(NoteDatabase::Query &query);
    [[nodiscard]] bool hasQueuedRow(const QString &noteID);
    [[nodiscard]] NoteConflictSnapshot readConflictRow(NoteDatabase::Query &query, int firstColumn,
                                                       std::optional<QString> id);
    [[nodiscard]] std::optional<PendingAudioUpload> readAudioUpload(const QString &recordingID,
                                                                    const QString &ownerID);

    NoteDatabase m_database;
    Clock m_clock;
    QSet<QString> m_inFlight; // operations being pushed; memory only
    // Notes deleted for good here. What the server said of one before it was purged (a pull
    // or a trash listing still on the way) must not bring it back; ids are never reused, so
    // the set only grows, in memory.
    QSet<QString> m_purged;
    std::optional<QString> m_legacyOutboxProblem;
};
