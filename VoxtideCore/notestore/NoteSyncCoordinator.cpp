#include "notestore/NoteSyncCoordinator.h"

#include "auth/JWTClaims.h"
#include "notestore/NoteStoreLog.h"
#include "notestore/SyncScope.h"

namespace {

const QString kGuestScope = QStringLiteral("guest");

// The next queued row this run may push: the first, after `after`, whose note is stored,
// belongs to the scope's account and is not blocked; claimed as in flight before the
// store does anything else, so that no local save can replace the row between the
// choice and the push. Runs on the store's thread in one go. The queue is read page by
// page as loadPendingMutations reads it, and every unblocked row's note as loadNote
// reads it: a row or a note that does not decode fails the run. The caller resumes
// after the row it got, so a run reads every row of the queue at most once however many
// rows it pushes or skips.
std::optional<PendingNoteMutation> nextPushableMutation(NoteStoreEngine &engine, const QSet<QString> &blocked,
                                                        const QString &scope, std::optional<qint64> after)
{
    engine.openIfNeeded();
    // Under the guest scope nothing is ever pushed.
    if (!scope.startsWith(SyncScope::userPrefix))
        return std::nullopt;
    const QString owner = scope.mid(SyncScope::userPrefix.size());
    for (;;) {
        const std::vector<NoteStoreEngine::QueuedRow> rows =
            engine.queuedRowPage(after, NoteStoreEngine::maximumOutboxPage);
        for (const NoteStoreEngine::QueuedRow &row : rows) {
            after = row.sequence;
            // Rows of blocked notes, of notes not stored here and of other accounts stay.
            if (blocked.contains(row.noteId) || engine.storedNoteOwner(row.noteId) != owner)
                continue;
            if (std::optional<PendingNoteMutation> pending = engine.claimPendingMutation(row.operationId))
                return pending;
        }
        if (rows.size() < std::size_t(NoteStoreEngine::maximumOutboxPage))
            return std::nullopt;
    }
}

// A failed pull as the run reports it.
[[noreturn]] void throwPullFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const APIClientError &error) {
        if (error.kind() != APIClientError::Kind::httpStatus)
            throw SyncError::invalidResponse();
        if (const auto restriction = AccountRestriction::fromResponse(*error.statusCode(), error.bodyText()))
            throw SyncError::accountRestricted(*restriction);
        throw SyncError::serverRejected(*error.statusCode());
    }
}

} // namespace

NoteSyncCoordinator::NoteSyncCoordinator(LocalNoteStore &localStore, SessionAPIClient apiClient, QObject *parent)
    : QObject(parent)
    , m_store(localStore)
    , m_apiClient(std::move(apiClient))
    , m_context(new QObject)
{
    m_apiClient.session = HTTPSession();
    m_userID = m_apiClient.userID;
    m_accessToken = m_apiClient.accessToken;
    m_thread.setObjectName(QStringLiteral("NoteSyncCoordinator"));
    m_context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

NoteSyncCoordinator::~NoteSyncCoordinator()
{
    QMetaObject::invokeMethod(m_context, [] {}, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString NoteSyncCoordinator::scopeFor(bool explicitlySignedOut, const std::optional<QString> &accessToken,
                                      const std::optional<QString> &userID)
{
    if (explicitlySignedOut)
        return kGuestScope;
    if (accessToken) {
        if (const std::optional<QString> subject = jwtSubject(*accessToken))
            return SyncScope::userPrefix + *subject;
    }
    if (userID && !userID->isEmpty())
        return SyncScope::userPrefix + *userID;
    return kGuestScope;
}

// --- public, from any thread -------------------------------------------------------------

QCoro::Task<void> NoteSyncCoordinator::setAuth(std::optional<QString> accessToken)
{
    return onOwnThread<void>([this, accessToken] { return authChange(accessToken); });
}

QCoro::Task<NoteSyncResult> NoteSyncCoordinator::sync()
{
    return onOwnThread<NoteSyncResult>([this] { return run(true); });
}

QCoro::Task<NoteSyncResult> NoteSyncCoordinator::pullOnly()
{
    return onOwnThread<NoteSyncResult>([this] { return run(false); });
}

QCoro::Task<qint64> NoteSyncCoordinator::pendingMutationCountForScope()
{
    return onOwnThread<qint64>([this] { return countForScope(); });
}

QCoro::Task<QString> NoteSyncCoordinator::syncScope()
{
    return onOwnThread<QString>([this] { return scopeNow(); });
}

// --- on the coordinator's thread --------------------------------------------------------

QString NoteSyncCoordinator::currentScope() const
{
    return scopeFor(m_explicitlySignedOut, m_accessToken, m_userID);
}

QCoro::Task<QString> NoteSyncCoordinator::scopeNow()
{
    co_return currentScope();
}

QCoro::Task<void> NoteSyncCoordinator::authChange(std::optional<QString> accessToken)
{
    applyAuth(accessToken);
    co_return;
}

void NoteSyncCoordinator::applyAuth(const std::optional<QString> &accessToken)
{
    if (!accessToken && !m_accessToken) {
        m_explicitlySignedOut = true;
        return;
    }
    if (accessToken && m_accessToken && *accessToken == *m_accessToken)
        return;
    m_accessToken = accessToken;
    m_explicitlySignedOut = !accessToken;
    ++m_authGeneration;
    m_apiClient.accessToken = accessToken;
}

void NoteSyncCoordinator::checkGeneration(int generation) const
{
    if (m_authGeneration != generation)
        throw SyncError::accountChanged();
}

QCoro::Task<qint64> NoteSyncCoordinator::countForScope()
{
    const QString scope = currentScope();
    if (!scope.startsWith(SyncScope::userPrefix))
        co_return 0;
    co_return co_await m_store.pendingMutationCount(scope.mid(SyncScope::userPrefix.size()));
}

QCoro::Task<NoteSyncResult> NoteSyncCoordinator::run(bool withPush)
{
    if (m_synchronizing)
        throw SyncError::alreadyRunning();
    m_synchronizing = true;
    const int generation = m_authGeneration;
    const QString scope = currentScope();
    NoteSyncResult result;
    std::exception_ptr failure;
    try {
        if (withPush) {
            const PushCounts counts = co_await push(generation, scope);
            result.pushed = counts.pushed;
            result.conflicts = counts.conflicts;
        }
        checkGeneration(generation);
        result.pulled = co_await pull(generation, scope);
    } catch (...) {
        failure = std::current_exception();
    }
    m_synchronizing = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<NoteSyncPushResponse> NoteSyncCoordinator::send(std::vector<NoteMutation> mutations)
{
    const SessionAPIClient client = m_apiClient;
    std::exception_ptr failure;
    try {
        co_return co_await client.pushNoteMutations(std::move(mutations));
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const APIClientError &error) {
        if (const auto restriction = error.accountRestriction())
            throw SyncError::accountRestricted(*restriction);
        throw;
    }
}

QCoro::Task<NoteSyncCoordinator::PushCounts> NoteSyncCoordinator::push(int generation, QString scope)
{
    // A note with an unresolved conflict is never pushed.
    QSet<QString> blocked;
    const std::vector<NoteConflictSnapshot> conflicts = co_await m_store.conflicts(std::nullopt);
    for (const NoteConflictSnapshot &conflict : conflicts)
        blocked.insert(conflict.noteId);
    checkGeneration(generation);

    const QString owner = scope.startsWith(SyncScope::userPrefix) ? scope.mid(SyncScope::userPrefix.size()) : QString();
    PushCounts counts;
    std::optional<qint64> after;
    for (;;) {
        // The task is made apart from the co_await: g++ 12 destroys a lambda temporary
        // inside a co_await expression twice.
        QCoro::Task<std::optional<PendingNoteMutation>> search = m_store.perform(
            [blocked, scope, after](NoteStoreEngine &engine) { return nextPushableMutation(engine, blocked, scope, after); });
        const std::optional<PendingNoteMutation> candidate = co_await search;
        if (!candidate)
            co_return counts;
        const PendingNoteMutation &row = *candidate;
        after = row.sequence;
        // The row is in flight: a local save of the note now appends instead of replacing it.
        if (m_authGeneration != generation) {
            co_await m_store.releaseMutation(row.id());
            throw SyncError::accountChanged();
        }

        std::optional<NoteSyncPushResponse> answer;
        std::exception_ptr failure;
        try {
            std::vector<NoteMutation> batch{row.mutation}; // one mutation per request
            answer = co_await send(std::move(batch));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure || m_authGeneration != generation) {
            co_await m_store.releaseMutation(row.id());
            if (failure)
                std::rethrow_exception(failure);
            throw SyncError::accountChanged();
        }
        const NoteSyncPushResponse &response = *answer;

        if (!response.conflicts.empty()) {
            const RemoteNoteSyncConflict &conflict = response.conflicts.front();
            const QString noteID = conflict.noteId.value_or(row.noteId());
            const QString operationID = conflict.operationId.value_or(row.id());
            const std::optional<NoteConflictReason> reason = conflict.localReason();
            if (noteID != row.noteId() || operationID != row.id()) {
                co_await m_store.releaseMutation(row.id());
                throw SyncError::invalidResponse();
            }
            if (!reason) {
                // A purge is under way on the server: the row stays queued and the note
                // waits for a later run.
                co_await m_store.releaseMutation(row.id());
                blocked.insert(noteID);
                checkGeneration(generation);
                continue;
            }
            // Released and recorded in one store step: between the two, a local save could
            // fold the refused row into a new one, and the conflict would name an
            // operation that is no longer queued.
            const std::optional<Note> current = conflict.current;
            const NoteConflictReason refusal = *reason;
            QCoro::Task<void> record = m_store.perform([operationID, noteID, current, refusal](NoteStoreEngine &engine) {
                engine.releaseMutation(operationID);
                engine.preserveConflict(operationID, noteID, current, refusal);
            });
            co_await record;
            blocked.insert(noteID);
            ++counts.conflicts;
            checkGeneration(generation);
            continue;
        }

        // The answer must be about the note just pushed and the account pushing it; any
        // other note would be stored in its place.
        const auto applied = std::find_if(response.applied.begin(), response.applied.end(), [&](const Note &note) {
            return note.id == row.noteId() && note.ownerId == owner;
        });
        if (applied == response.applied.end()) {
            co_await m_store.releaseMutation(row.id());
            qCWarning(noteStoreLog) << "push answer without the pushed note";
            throw SyncError::invalidResponse();
        }
        co_await m_store.acknowledgeMutation(row.id(), *applied);
        ++counts.pushed;
        checkGeneration(generation);
    }
}

QCoro::Task<int> NoteSyncCoordinator::pull(int generation, QString scope)
{
    QCoro::Task<std::optional<QString>> storedCursor = m_store.perform([scope](NoteStoreEngine &engine) {
        engine.openIfNeeded();
        return engine.storedPullCursor(scope);
    });
    std::optional<QString> cursor = co_await storedCursor;
    checkGeneration(generation);

    int pulled = 0;
    for (;;) {
        const SessionAPIClient client = m_apiClient;
        std::optional<NoteSyncPullResponse> page;
        std::exception_ptr failure;
        try {
            page = co_await client.pullNoteChanges(cursor, pullPageSize);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            throwPullFailure(failure);
        checkGeneration(generation);
        if (cursor && page->nextCursor == *cursor && !page->changes.empty())
            throw SyncError::cursorDidNotAdvance();

        std::vector<PulledNoteChange> changes;
        changes.reserve(page->changes.size());
        for (const NoteSyncPullChange &change : page->changes)
            changes.push_back(PulledNoteChange::from(change));
        const int count = int(changes.size());
        // The cursor is stored in the same transaction as the changes it covers.
        co_await m_store.applyPulledChanges(std::move(changes), page->nextCursor, scope);
        pulled += count;
        if (count < pullPageSize)
            co_return pulled;
        cursor = page->nextCursor;
        checkGeneration(generation);
    }
}
