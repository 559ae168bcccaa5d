/*
 * Applies access tokens one at a time and tells the window when the account behind them changes.
 * applyAccessToken() lets one request through to applyAccessTokenNow(), which runs the
 * owner-change steps under the old token, swaps the token, clears account details, raises the
 * epoch and runs the token steps. Coroutines compare that epoch through a ResumeGuard after a
 * wait. Restrictions, busy items and network reports are kept here too.
 */
#include "workspace/AccountWorkspace.h"

#include "auth/JWTClaims.h"
#include "model/TrimmedText.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>

ResumeGuard::ResumeGuard(const QObject *owner, const AccountWorkspace &workspace)
    : m_owner(owner)
    , m_workspace(&workspace)
    , m_accountEpoch(workspace.accountEpoch())
{
}

bool ResumeGuard::current() const
{
    // A guard made at epoch 3 stops being current once beginNewOwner() moves the workspace to 4,
    // even while alive() still holds.
    return alive() && m_workspace && m_workspace->accountEpoch() == m_accountEpoch;
}

AccountWorkspace::AccountWorkspace(SessionAPIClient client, QString anonymousOwnerId, QObject *parent)
    : QObject(parent)
    , m_apiClient(std::move(client))
    , m_anonymousOwnerId(std::move(anonymousOwnerId))
{
    reportRefusalsOf(m_apiClient);
}

void AccountWorkspace::setAPIClient(SessionAPIClient client)
{
    m_apiClient = std::move(client);
    reportRefusalsOf(m_apiClient);
}

void AccountWorkspace::reportRefusalsOf(SessionAPIClient &client)
{
    // Every copy of the client carries this, to whichever thread it goes: the report hops to
    // the application's thread, where the workspace lives, and is dropped once it is gone.
    const QPointer<AccountWorkspace> self(this);
    client.onAccessTokenRefused = [self](const QString &token) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, token] {
                // The handler is looked up when the queued call runs, so one installed after the
                // request was sent still gets the report.
                if (self && self->m_onAccessTokenRejected)
                    self->m_onAccessTokenRejected(token);
            },
            Qt::QueuedConnection);
    };
}

std::optional<QString> AccountWorkspace::accountUserID(const std::optional<QString> &token) const
{
    if (!token)
        return std::nullopt;
    if (std::optional<QString> subject = jwtSubject(*token))
        return subject;
    return nonBlankTrimmed(m_apiClient.userID);
}

std::optional<QString> AccountWorkspace::currentUserID() const
{
    // Tested first because setAccessToken() without a token leaves the client's userID in place,
    // and that id must not name an owner once signed out.
    if (m_isAnonymousWorkspace)
        return std::nullopt;
    if (m_apiClient.accessToken)
        return accountUserID(m_apiClient.accessToken);
    return nonBlankTrimmed(m_apiClient.userID);
}

bool AccountWorkspace::hasAPICredentials() const
{
    return !m_isAnonymousWorkspace && m_apiClient.hasCredentials();
}

std::optional<AccountRestriction> AccountWorkspace::currentAccountRestriction() const
{
    return m_state.accountRestrictions.get().current();
}

void AccountWorkspace::setAccessToken(std::optional<QString> token)
{
    m_isAnonymousWorkspace = !token;
    m_apiClient.accessToken = std::move(token);
}

void AccountWorkspace::clearAccountDetails()
{
    m_state.emailPreferences.set(std::nullopt);
    m_state.emailPreferencesSaving.set(std::nullopt);
    m_state.accountRestrictions.modify([](AccountRestrictionState &state) { state.resetForAccountChange(); });
}

void AccountWorkspace::beginNewOwner()
{
    // Raised before the signal, so that a guard taken in a directly connected slot already belongs
    // to the new owner.
    ++m_accountEpoch;
    Q_EMIT accountChanged();
}

bool AccountWorkspace::recordRestriction(const AccountRestriction &restriction)
{
    return m_state.accountRestrictions.modify([&](AccountRestrictionState &state) { (void)state.record(restriction); });
}

AccountWorkspace::TakenRestrictionAlert AccountWorkspace::takeRestrictionAlert()
{
    TakenRestrictionAlert taken;
    // Both flags are read while the alert is still there; takeAlert() has to come last.
    m_state.accountRestrictions.modify([&](AccountRestrictionState &state) {
        taken.signsOut = state.alertSignsOut();
        taken.ofSigningOutKind = state.alert() && AccountRestriction::signsOut(state.alert()->kind());
        taken.hadAlert = state.takeAlert().has_value();
    });
    return taken;
}

// Holds its key in m_busyItems from construction to destruction. Claims are shared, so the item is
// freed when the last holder lets go, also when a coroutine ends by an exception.
class AccountWorkspace::ItemClaim final
{
public:
    ItemClaim(AccountWorkspace &workspace, QString key)
        : m_workspace(&workspace)
        , m_key(std::move(key))
    {
        m_workspace->m_busyItems.insert(m_key);
    }
    ~ItemClaim()
    {
        // A claim held by a running coroutine can outlive the workspace.
        if (m_workspace)
            m_workspace->m_busyItems.remove(m_key);
    }
    ItemClaim(const ItemClaim &) = delete;
    ItemClaim &operator=(const ItemClaim &) = delete;

private:
    QPointer<AccountWorkspace> m_workspace;
    QString m_key;
};

std::shared_ptr<AccountWorkspace::ItemClaim> AccountWorkspace::claimItem(const QString &key)
{
    // The set keeps no count: two claims of one key would free it as soon as the first ended.
    if (m_busyItems.contains(key))
        return nullptr;
    return std::make_shared<ItemClaim>(*this, key);
}

QCoro::Task<void> AccountWorkspace::refreshWorkspace()
{
    co_await runSteps(m_refreshSteps);
}

QCoro::Task<bool> AccountWorkspace::runSteps(std::vector<Step> steps)
{
    // The loop tests alive(), not current(): a change of owner during a step does not end the run,
    // only the loss of the workspace does.
    const ResumeGuard guard = this->guard(this);
    for (const Step &step : steps) {
        QCoro::Task<void> stepping = step();
        co_await std::move(stepping);
        if (!guard.alive())
            co_return false;
    }
    co_return true;
}

void AccountWorkspace::watchNetworkAndWake(std::unique_ptr<NetworkReachability> network,
                                           std::unique_ptr<SleepWakeMonitor> sleepWake)
{
    m_networkMonitor = std::move(network);
    // Connected before start(), so that a report made while starting is not missed.
    connect(m_networkMonitor.get(), &NetworkReachability::pathUpdated, this, &AccountWorkspace::handleNetworkPathUpdate,
            Qt::QueuedConnection);
    m_networkMonitor->start();
    m_sleepWake = std::move(sleepWake);
    connect(m_sleepWake.get(), &SleepWakeMonitor::didWake, this, &AccountWorkspace::woke, Qt::QueuedConnection);
    m_sleepWake->start();
}

void AccountWorkspace::handleNetworkPathUpdate(bool satisfied)
{
    if (!satisfied) {
        m_lastNetworkAvailable = false;
        return;
    }
    // Reports of true, false, true, true give networkAvailable three times and networkReturned
    // once, at the third; at the first, previous is empty, which does not equal false.
    const std::optional<bool> previous = std::exchange(m_lastNetworkAvailable, true);
    Q_EMIT networkAvailable();
    if (previous == false)
        Q_EMIT networkReturned();
}

QCoro::Task<void> AccountWorkspace::applyAccessToken(std::optional<QString> token)
{
    // While request 1 is applied, 2 and 3 wait; on waking, 2 finds the counter at 3 and returns,
    // and 3 goes on.
    const quint64 request = ++m_accessTokenRequests;
    QPointer self(this);
    // A loop, since another waiter may wake first and raise the flag again.
    while (m_isApplyingAccessToken) {
        co_await qCoro(this, &AccountWorkspace::accessTokenApplicationEnded);
        if (!self)
            co_return;
    }
    // A newer token was asked for meanwhile: it alone is applied.
    if (request != m_accessTokenRequests)
        co_return;
    m_isApplyingAccessToken = true;
    QCoro::Task<void> applying = applyAccessTokenNow(std::move(token));
    co_await std::move(applying);
    if (!self)
        co_return;
    // Lowered before the signal, or a waiter woken directly by it would find the flag set and wait
    // again.
    m_isApplyingAccessToken = false;
    Q_EMIT accessTokenApplicationEnded();
}

QCoro::Task<void> AccountWorkspace::applyAccessTokenNow(std::optional<QString> token)
{
    // Compared before the token changes. A renewed token with the same subject gives equal ids, so
    // no owner-change step runs and the epoch stays.
    const bool ownerChanges = currentUserID() != accountUserID(token);
    if (ownerChanges) {
        const bool settled = co_await runSteps(m_ownerChangeSteps);
        if (!settled)
            co_return;
    }

    // Copied, not moved: the token is still needed below.
    setAccessToken(token);
    // A banner that asked for an account has had its answer.
    if (const std::optional<QString> &shown = m_banner.bannerError.get();
        token && shown && APIClientError::asksToSignIn(*shown))
        m_banner.bannerError.set(std::nullopt);
    if (ownerChanges || !token)
        clearAccountDetails();
    // Comes after the new token is set and the old details are cleared, so that slots of
    // accountChanged read the new owner's state.
    if (ownerChanges)
        beginNewOwner();

    std::vector<Step> tokenSteps;
    tokenSteps.reserve(m_tokenSteps.size());
    for (const TokenStep &step : m_tokenSteps)
        tokenSteps.push_back([step, token] { return step(token); });
    // The settings are read beside the steps, for an account and for none alike (signed out
    // there are none), and the token is applied once both have ended.
    QCoro::Task<void> emailSettings = loadEmailPreferences();
    // A QCoro task starts when called, so the settings are already being read here. The result
    // goes untested because only local variables are used afterwards.
    co_await runSteps(std::move(tokenSteps));
    co_await std::move(emailSettings);
}
