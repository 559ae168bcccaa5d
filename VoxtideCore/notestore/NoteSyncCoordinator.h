#pragma once

#include "api/SessionAPIClient.h"
#include "foundation/ThreadHop.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteSyncResult.h"
#include "notestore/SyncError.h"

#include <QObject>
#include <QSet>
#include <QThread>

#include <QCoroTask>

#include <type_traits>

// Moves note changes between the note store and the back end: pushes the outbox one
// mutation per request, turning refusals into stored conflicts, then pulls the server's
// changes page by page from the stored cursor, each page applied in one transaction.
//
// Thread contract: the coordinator's state, its requests and its runs live on its own
// thread; the public coroutines hand their work there and resume the caller on the
// caller's thread. A run belongs to one signed-in identity: a token that changes while a
// run waits makes the run stop with SyncError::accountChanged at its next check. Create
// and destroy it on one thread, after the store and before it, and keep it alive until
// every run started on it has finished.
class NoteSyncCoordinator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteSyncCoordinator)

public:
    // Requests go out through the shared network manager of the coordinator's own
    // thread, whatever session `apiClient` carries.
    NoteSyncCoordinator(LocalNoteStore &localStore, SessionAPIClient apiClient, QObject *parent = nullptr);
    ~NoteSyncCoordinator() override;

    // Takes a new access token (nullopt: signed out). Every change of the token starts a
    // new auth generation; the same token again changes nothing.
    [[nodiscard]] QCoro::Task<void> setAuth(std::optional<QString> accessToken);

    // One run: push, then pull.
    [[nodiscard]] QCoro::Task<NoteSyncResult> sync();
    // A run without the push.
    [[nodiscard]] QCoro::Task<NoteSyncResult> pullOnly();
    // Queued mutations of the scope's account; 0 for the guest scope.
    [[nodiscard]] QCoro::Task<qint64> pendingMutationCountForScope();
    // "user:" and the account id, or "guest".
    [[nodiscard]] QCoro::Task<QString> syncScope();

    // The scope rule on its own: guest once explicitly signed out; else the token's
    // subject; else the user id given at construction; else guest.
    [[nodiscard]] static QString scopeFor(bool explicitlySignedOut, const std::optional<QString> &accessToken,
                                          const std::optional<QString> &userID);

    static constexpr int pullPageSize = 100;

private:
    // Starts `work` (a coroutine) on the coordinator's thread and waits for its end.
    template <typename Result>
    QCoro::Task<Result> onOwnThread(std::function<QCoro::Task<Result>()> work)
    {
        ThreadHop::CoroutineCall<Result> call(m_context, std::move(work));
        co_return co_await call;
    }

    // --- on the coordinator's thread -----------------------------------------------
    struct PushCounts
    {
        int pushed = 0;
        int conflicts = 0;
    };

    [[nodiscard]] QString currentScope() const;
    void applyAuth(const std::optional<QString> &accessToken);
    void checkGeneration(int generation) const;
    [[nodiscard]] QCoro::Task<NoteSyncResult> run(bool withPush);
    [[nodiscard]] QCoro::Task<PushCounts> push(int generation, QString scope);
    [[nodiscard]] QCoro::Task<NoteSyncPushResponse> send(std::vector<NoteMutation> mutations);
    [[nodiscard]] QCoro::Task<int> pull(int generation, QString scope);
    [[nodiscard]] QCoro::Task<qint64> countForScope();
    [[nodiscard]] QCoro::Task<void> authChange(std::optional<QString> accessToken);
    [[nodiscard]] QCoro::Task<QString> scopeNow();

    LocalNoteStore &m_store;
    SessionAPIClient m_apiClient;
    std::optional<QString> m_userID;
    std::optional<QString> m_accessToken;
    bool m_explicitlySignedOut = false;
    bool m_synchronizing = false;
    int m_authGeneration = 0;

    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread; deleted there when it finishes
};
