/*
 * Hands each note store operation to an engine as a lambda and gives the caller a task for its
 * result. The constructor sets up a thread with an event loop and a context object living on it;
 * the destructor lets queued work finish, stops the thread and only then drops the engine. The
 * lambdas hold their arguments by value, since they may run after the calling function has
 * returned. What an operation means is decided in the engine; the methods here pass arguments and
 * results through.
 */
#include "notestore/LocalNoteStore.h"

#include "foundation/FreeHeap.h"

// The context object gets no parent, because Qt does not move an object with a parent to another
// thread.
LocalNoteStore::LocalNoteStore(QString location, NoteStoreEngine::Clock clock, QObject *parent)
    : QObject(parent)
    , m_engine(std::make_unique<NoteStoreEngine>(location, std::move(clock)))
    , m_context(new QObject)
{
    // Read before the thread starts, while nothing else can be using the engine.
    m_databasePath = m_engine->databasePath();
    m_thread.setObjectName(QStringLiteral("LocalNoteStore"));
    m_context->moveToThread(&m_thread);
    // The context belongs to the worker thread, so its deletion is left to that thread as it
    // finishes.
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

// Must not run on the store's own thread: the blocking call below would then wait for itself.
LocalNoteStore::~LocalNoteStore()
{
    // Work already handed over finishes first, so no caller waits on a dropped promise.
    QMetaObject::invokeMethod(m_context, [] {}, Qt::BlockingQueuedConnection);
    m_thread.quit();
    // The engine may be destroyed only once the thread has ended, so the wait comes before the
    // reset.
    m_thread.wait();
    m_engine.reset();
}

// Gives back the memory an operation left behind. It is noexcept, so an exception leaving it would
// end the program.
void LocalNoteStore::settleAfterLastOperation(NoteStoreEngine &engine) noexcept
{
    // A page cache this full means a listing read much of the file, and decoding it freed
    // as much again in this thread's arena.
    constexpr qint64 largeReadBytes = 512 * 1024;
    NoteDatabase &database = engine.database();
    // Measured before the release, which empties what is being measured. The limit is 524,288
    // bytes: a cache of 600,000 also returns free heap to the system, one of 40,000 only drops its
    // pages.
    const qint64 cached = database.cachedPageBytes();
    database.releaseCachedPages();
    if (cached >= largeReadBytes)
        returnFreeHeapToSystem();
}

// Takes no owner, so the list can hold notes of several; reloadNotes() in the model picks out
// those of the shown workspace.
QCoro::Task<std::vector<Note>> LocalNoteStore::notes()
{
    return perform([](NoteStoreEngine &e) { return e.notes(); });
}

QCoro::Task<std::vector<Note>> LocalNoteStore::trashedNotes(std::optional<QString> ownerID)
{
    return perform([ownerID](NoteStoreEngine &e) { return e.trashedNotes(ownerID); });
}

QCoro::Task<std::optional<Note>> LocalNoteStore::note(QString id)
{
    return perform([id](NoteStoreEngine &e) { return e.note(id); });
}

// `[=]` copies the parameters used in the lambda, including the optional ones, so an absent
// recording or anchor reaches the engine as absent.
QCoro::Task<Note> LocalNoteStore::createNote(QString ownerID, QString courseSpaceID, QString notebookID,
                                             std::optional<QString> recordingID, std::optional<NoteAnchor> anchor)
{
    return perform([=](NoteStoreEngine &e) {
        return e.createNote(ownerID, courseSpaceID, notebookID, recordingID, anchor);
    });
}

// All five parameters are strings, so the compiler does not notice a swapped pair: source course
// and notebook come first, then the destination, then the owner.
QCoro::Task<void> LocalNoteStore::relocateNotes(QString fromCourseSpaceID, QString fromNotebookID,
                                                QString toCourseSpaceID, QString toNotebookID, QString ownerID)
{
    return perform([=](NoteStoreEngine &e) {
        e.relocateNotes(fromCourseSpaceID, fromNotebookID, toCourseSpaceID, toNotebookID, ownerID);
    });
}

// The note is moved into the lambda, which saves a copy of its document. The task carries no
// value, so a caller who needs the stored note uses saveInTransaction().
QCoro::Task<void> LocalNoteStore::save(Note note, std::optional<qint64> expectedRevision)
{
    return perform([note = std::move(note), expectedRevision](NoteStoreEngine &e) { e.save(note, expectedRevision); });
}

// Unlike save(), this returns the note the engine hands back, and lets the caller say whether the
// note may change its container.
QCoro::Task<Note> LocalNoteStore::saveInTransaction(Note note, std::optional<qint64> expectedRevision,
                                                    bool allowingContainerChange)
{
    return perform([note = std::move(note), expectedRevision, allowingContainerChange](NoteStoreEngine &e) {
        return e.saveInTransaction(note, expectedRevision, allowingContainerChange);
    });
}

QCoro::Task<void> LocalNoteStore::trashNote(QString id)
{
    return perform([id](NoteStoreEngine &e) { e.trashNote(id); });
}

QCoro::Task<std::optional<Note>> LocalNoteStore::restoreNote(QString id, std::optional<QString> ownerID)
{
    return perform([id, ownerID](NoteStoreEngine &e) { return e.restoreNote(id, ownerID); });
}

QCoro::Task<bool> LocalNoteStore::purgeNote(QString id, std::optional<QString> ownerID)
{
    return perform([id, ownerID](NoteStoreEngine &e) { return e.purgeNote(id, ownerID); });
}

QCoro::Task<std::vector<PendingNoteMutation>> LocalNoteStore::pendingMutations(int limit)
{
    return perform([limit](NoteStoreEngine &e) { return e.pendingMutations(limit); });
}

// The overloads differ by argument types: pendingMutations(50) sets the limit to 50, while
// pendingMutations(100, 50) passes 100 as `after` and 50 as the limit.
QCoro::Task<std::vector<PendingNoteMutation>> LocalNoteStore::pendingMutations(std::optional<qint64> after, int limit)
{
    return perform([after, limit](NoteStoreEngine &e) { return e.pendingMutations(after, limit); });
}

QCoro::Task<std::vector<PendingNoteMutation>> LocalNoteStore::pendingMutations(QString noteID)
{
    return perform([noteID](NoteStoreEngine &e) { return e.pendingMutations(noteID); });
}

// Claims and releases name the operation, not the note, so two queued changes of one note are
// handled separately.
QCoro::Task<void> LocalNoteStore::claimMutation(QString operationID)
{
    return perform([operationID](NoteStoreEngine &e) { e.claimMutation(operationID); });
}

QCoro::Task<void> LocalNoteStore::releaseMutation(QString operationID)
{
    return perform([operationID](NoteStoreEngine &e) { e.releaseMutation(operationID); });
}

QCoro::Task<qint64> LocalNoteStore::pendingMutationCount()
{
    return perform([](NoteStoreEngine &e) { return e.pendingMutationCount(); });
}

QCoro::Task<qint64> LocalNoteStore::pendingMutationCount(QString ownerID)
{
    return perform([ownerID](NoteStoreEngine &e) { return e.pendingMutationCount(ownerID); });
}

QCoro::Task<void> LocalNoteStore::cacheRemoteNote(Note note, std::optional<QString> ownerID)
{
    return perform([note = std::move(note), ownerID](NoteStoreEngine &e) { e.cacheRemoteNote(note, ownerID); });
}

QCoro::Task<void> LocalNoteStore::acknowledgeMutation(QString operationID, std::optional<Note> note)
{
    return perform([operationID, note = std::move(note)](NoteStoreEngine &e) {
        e.acknowledgeMutation(operationID, note);
    });
}

QCoro::Task<std::optional<QString>> LocalNoteStore::pullCursor(std::optional<QString> scope)
{
    return perform([scope](NoteStoreEngine &e) { return e.pullCursor(scope); });
}

QCoro::Task<void> LocalNoteStore::setPullCursor(QString cursor, std::optional<QString> scope)
{
    return perform([cursor, scope](NoteStoreEngine &e) { e.setPullCursor(cursor, scope); });
}

// The changes and the next cursor travel in one operation, so no other operation of this store
// runs between them. Applying changes and then calling setPullCursor() would leave such a gap.
QCoro::Task<void> LocalNoteStore::applyPulledChanges(std::vector<PulledNoteChange> changes, QString nextCursor,
                                                     std::optional<QString> scope)
{
    return perform([changes = std::move(changes), nextCursor, scope](NoteStoreEngine &e) {
        e.applyPulledChanges(changes, nextCursor, scope);
    });
}

// Without an owner the engine gets none either; reloadNoteConflicts() asks that way and filters
// the result itself.
QCoro::Task<std::vector<NoteConflictSnapshot>> LocalNoteStore::conflicts(std::optional<QString> ownerID)
{
    return perform([ownerID](NoteStoreEngine &e) { return e.conflicts(ownerID); });
}

// `remote` may be absent, and is passed on as absent rather than as an empty note.
QCoro::Task<void> LocalNoteStore::preserveConflict(QString operationID, QString noteID, std::optional<Note> remote,
                                                   NoteConflictReason reason)
{
    return perform([operationID, noteID, remote = std::move(remote), reason](NoteStoreEngine &e) {
        e.preserveConflict(operationID, noteID, remote, reason);
    });
}

QCoro::Task<Note> LocalNoteStore::resolveConflict(QString conflictID, NoteConflictResolution resolution)
{
    return perform([conflictID, resolution](NoteStoreEngine &e) { return e.resolveConflict(conflictID, resolution); });
}

QCoro::Task<Note> LocalNoteStore::rebindConflictDestination(QString conflictID, QString courseSpaceID,
                                                            QString notebookID)
{
    return perform([=](NoteStoreEngine &e) {
        return e.rebindConflictDestination(conflictID, courseSpaceID, notebookID);
    });
}

// The resolution is given by name here and goes to the engine as text; nothing is checked or
// converted on the caller's side.
QCoro::Task<Note> LocalNoteStore::resolveConflict(QString conflictID, QString resolutionName)
{
    return perform([conflictID, resolutionName](NoteStoreEngine &e) {
        return e.resolveConflict(conflictID, resolutionName);
    });
}

// Takes the id of the queued operation instead of the conflict's own, so a caller need not look
// the conflict up in a separate step.
QCoro::Task<Note> LocalNoteStore::resolveConflictOfOperation(QString operationID, NoteConflictResolution resolution)
{
    return perform([operationID, resolution](NoteStoreEngine &e) {
        return e.resolveConflictOfOperation(operationID, resolution);
    });
}

QCoro::Task<void> LocalNoteStore::cacheRemoteRevision(NoteRevisionSnapshot snapshot, std::optional<QString> ownerID)
{
    return perform([snapshot = std::move(snapshot), ownerID](NoteStoreEngine &e) {
        e.cacheRemoteRevision(snapshot, ownerID);
    });
}

QCoro::Task<std::vector<NoteRevisionSnapshot>> LocalNoteStore::revisions(QString noteID,
                                                                         std::optional<QString> ownerID)
{
    return perform([noteID, ownerID](NoteStoreEngine &e) { return e.revisions(noteID, ownerID); });
}

QCoro::Task<Note> LocalNoteStore::restoreRevision(qint64 revisionID, std::optional<QString> ownerID)
{
    return perform([revisionID, ownerID](NoteStoreEngine &e) { return e.restoreRevision(revisionID, ownerID); });
}

// Again five strings in a row whose order the compiler cannot check; the operation id comes last
// here, though it comes first in recordAudioUploadFailure().
QCoro::Task<PendingAudioUpload> LocalNoteStore::enqueueAudioUpload(QString recordingID, QString ownerID,
                                                                   QString fileName, QString contentType,
                                                                   QString operationID)
{
    return perform([=](NoteStoreEngine &e) {
        return e.enqueueAudioUpload(recordingID, ownerID, fileName, contentType, operationID);
    });
}

QCoro::Task<std::vector<PendingAudioUpload>> LocalNoteStore::audioUploads(QString ownerID, int limit)
{
    return perform([ownerID, limit](NoteStoreEngine &e) { return e.audioUploads(ownerID, limit); });
}

QCoro::Task<void> LocalNoteStore::deleteAudioUpload(QString operationID)
{
    return perform([operationID](NoteStoreEngine &e) { e.deleteAudioUpload(operationID); });
}

// Goes by recording and owner, where deleteAudioUpload() names a single operation.
QCoro::Task<void> LocalNoteStore::deleteAudioUploads(QString recordingID, QString ownerID)
{
    return perform([recordingID, ownerID](NoteStoreEngine &e) { e.deleteAudioUploads(recordingID, ownerID); });
}

QCoro::Task<void> LocalNoteStore::recordAudioUploadFailure(QString operationID, QString error)
{
    return perform([operationID, error](NoteStoreEngine &e) { e.recordAudioUploadFailure(operationID, error); });
}

QCoro::Task<std::optional<QString>> LocalNoteStore::legacyOutboxProblem()
{
    return perform([](NoteStoreEngine &e) {
        // Opened first, so that the question can be the very first operation on the store and
        // still be asked of an open engine.
        e.openIfNeeded();
        return e.legacyOutboxProblem();
    });
}
