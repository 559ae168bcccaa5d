#pragma once

#include "foundation/ThreadHop.h"
#include "notestore/NoteRepository.h"
#include "notestore/NoteStoreEngine.h"

#include <QObject>
#include <QScopeGuard>
#include <QThread>

#include <QCoroTask>

#include <atomic>
#include <memory>
#include <type_traits>

// The device's note database: notes, their revisions, the outbox of mutations waiting
// for the server, sync conflicts, pull cursors and the audio upload queue.
//
// Thread contract: the database lives on the store's own writer thread and nothing
// touches it from anywhere else. Every operation is a coroutine that hands its work to
// that thread and resumes the caller on the caller's thread (which needs an event loop);
// operations run one at a time, in the order they were called, each to its end without
// interleaving. Create and destroy the store on one thread, and keep it alive until every
// operation started on it has finished.
class LocalNoteStore final : public QObject, public NoteRepository
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalNoteStore)

public:
    // `location` is the folder that holds "notes.sqlite", or the database file itself
    // when it ends in ".sqlite". Builds a closed store: the folder and the file appear
    // at the first operation.
    explicit LocalNoteStore(QString location = NoteDatabase::defaultLocation(), NoteStoreEngine::Clock clock = {},
                            QObject *parent = nullptr);
    ~LocalNoteStore() override;

    [[nodiscard]] const QString &databasePath() const { return m_databasePath; }

    // Runs `work(engine)` on the writer thread and hands back its result or its failure.
    // For callers that need several steps to run as one (a transaction of their own, a
    // scan of the queue) without any other operation in between.
    template <typename Work>
    [[nodiscard]] QCoro::Task<std::invoke_result_t<Work &, NoteStoreEngine &>> perform(Work work)
    {
        using Result = std::invoke_result_t<Work &, NoteStoreEngine &>;
        NoteStoreEngine *engine = m_engine.get();
        std::atomic<int> *queued = &m_queuedOperations;
        queued->fetch_add(1);
        // The awaitable is built apart from the co_await: g++ 12 destroys some
        // temporaries inside a co_await expression twice.
        ThreadHop::Call<Result> call(m_context, [engine, queued, work = std::move(work)]() mutable {
            // Before the caller resumes, so that it finds the store as it stays.
            const auto settle = qScopeGuard([engine, queued] {
                if (queued->fetch_sub(1) == 1)
                    settleAfterLastOperation(*engine);
            });
            return work(*engine);
        });
        co_return co_await call;
    }

    // --- notes ------------------------------------------------------------------
    [[nodiscard]] QCoro::Task<std::vector<Note>> notes() override;
    [[nodiscard]] QCoro::Task<std::vector<Note>> trashedNotes(std::optional<QString> ownerID);
    [[nodiscard]] QCoro::Task<std::optional<Note>> note(QString id);
    [[nodiscard]] QCoro::Task<Note> createNote(QString ownerID, QString courseSpaceID, QString notebookID,
                                               std::optional<QString> recordingID, std::optional<NoteAnchor> anchor);
    [[nodiscard]] QCoro::Task<void> relocateNotes(QString fromCourseSpaceID, QString fromNotebookID,
                                                  QString toCourseSpaceID, QString toNotebookID, QString ownerID);
    [[nodiscard]] QCoro::Task<void> save(Note note, std::optional<qint64> expectedRevision) override;
    [[nodiscard]] QCoro::Task<Note> saveInTransaction(Note note, std::optional<qint64> expectedRevision,
                                                      bool allowingContainerChange);
    [[nodiscard]] QCoro::Task<void> trashNote(QString id) override;
    [[nodiscard]] QCoro::Task<std::optional<Note>> restoreNote(QString id, std::optional<QString> ownerID);
    [[nodiscard]] QCoro::Task<bool> purgeNote(QString id, std::optional<QString> ownerID);

    // --- outbox -----------------------------------------------------------------
    [[nodiscard]] QCoro::Task<std::vector<PendingNoteMutation>> pendingMutations(int limit);
    [[nodiscard]] QCoro::Task<std::vector<PendingNoteMutation>> pendingMutations(std::optional<qint64> after,
                                                                                 int limit);
    [[nodiscard]] QCoro::Task<std::vector<PendingNoteMutation>> pendingMutations(QString noteID);
    [[nodiscard]] QCoro::Task<void> claimMutation(QString operationID);
    [[nodiscard]] QCoro::Task<void> releaseMutation(QString operationID);
    [[nodiscard]] QCoro::Task<qint64> pendingMutationCount();
    [[nodiscard]] QCoro::Task<qint64> pendingMutationCount(QString ownerID);

    // --- server versions and the pull -------------------------------------------------
    [[nodiscard]] QCoro::Task<void> cacheRemoteNote(Note note, std::optional<QString> ownerID);
    [[nodiscard]] QCoro::Task<void> acknowledgeMutation(QString operationID, std::optional<Note> note);
    [[nodiscard]] QCoro::Task<std::optional<QString>> pullCursor(std::optional<QString> scope);
    [[nodiscard]] QCoro::Task<void> setPullCursor(QString cursor, std::optional<QString> scope);
    [[nodiscard]] QCoro::Task<void> applyPulledChanges(std::vector<PulledNoteChange> changes, QString nextCursor,
                                                       std::optional<QString> scope);

    // --- conflicts --------------------------------------------------------------
    [[nodiscard]] QCoro::Task<std::vector<NoteConflictSnapshot>> conflicts(std::optional<QString> ownerID);
    [[nodiscard]] QCoro::Task<void> preserveConflict(QString operationID, QString noteID, std::optional<Note> remote,
                                                     NoteConflictReason reason);
    [[nodiscard]] QCoro::Task<Note> resolveConflict(QString conflictID, NoteConflictResolution resolution);
    [[nodiscard]] QCoro::Task<Note> rebindConflictDestination(QString conflictID, QString courseSpaceID,
                                                              QString notebookID);
    [[nodiscard]] QCoro::Task<Note> resolveConflict(QString conflictID, QString resolutionName);
    [[nodiscard]] QCoro::Task<Note> resolveConflictOfOperation(QString operationID, NoteConflictResolution resolution);

    // --- revisions --------------------------------------------------------------
    [[nodiscard]] QCoro::Task<void> cacheRemoteRevision(NoteRevisionSnapshot snapshot, std::optional<QString> ownerID);
    [[nodiscard]] QCoro::Task<std::vector<NoteRevisionSnapshot>> revisions(QString noteID,
                                                                           std::optional<QString> ownerID);
    [[nodiscard]] QCoro::Task<Note> restoreRevision(qint64 revisionID, std::optional<QString> ownerID);

    // --- audio uploads ----------------------------------------------------------
    [[nodiscard]] QCoro::Task<PendingAudioUpload> enqueueAudioUpload(QString recordingID, QString ownerID,
                                                                     QString fileName, QString contentType,
                                                                     QString operationID);
    [[nodiscard]] QCoro::Task<std::vector<PendingAudioUpload>> audioUploads(QString ownerID, int limit);
    [[nodiscard]] QCoro::Task<void> deleteAudioUpload(QString operationID);
    [[nodiscard]] QCoro::Task<void> deleteAudioUploads(QString recordingID, QString ownerID);
    [[nodiscard]] QCoro::Task<void> recordAudioUploadFailure(QString operationID, QString error);

    // What kept the queued changes of an earlier version from being imported at the last
    // opening (the file stays where it is); nullopt when nothing did.
    [[nodiscard]] QCoro::Task<std::optional<QString>> legacyOutboxProblem();

private:
    // Runs on the writer thread when no operation is left to run: a store at rest keeps
    // neither the pages a listing read nor, after a large one, the allocator's free memory
    // its decoding left behind.
    static void settleAfterLastOperation(NoteStoreEngine &engine) noexcept;

    QString m_databasePath;
    // Operations handed to the writer thread and not yet finished there.
    std::atomic<int> m_queuedOperations{0};
    std::unique_ptr<NoteStoreEngine> m_engine; // used only on m_thread
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread; deleted there when it finishes
};
