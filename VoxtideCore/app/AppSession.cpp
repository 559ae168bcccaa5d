/*
 * Keeps the workbench model in step with the sign-in manager from start-up to sign-out or account
 * deletion. Token and restriction signals pass a duplicate filter and are handled on a later
 * event-loop turn, where the model takes the token, then the restriction, then reloads. Until the
 * bootstrap has finished, token signals are ignored and the bootstrap's own loop catches up with
 * them. Sign-out and deletion first save the recording and the note edits, and only then drop the
 * token. The coroutines here that use the session after a suspension hold it through a QPointer
 * and check it first, because it may be destroyed while they wait.
 */
#include "app/AppSession.h"

#include "api/APIBaseURL.h"
#include "app/QuitWhileRecording.h"
#include "auth/DefaultAuthDependencies.h"
#include "auth/HostedAuthManager.h"
#include "auth/KeychainTokenStore.h"
#include "model/AccountRestriction.h"
#include "model/LocalIdentity.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteSyncCoordinator.h"
#include "notestore/SyncError.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/FailureDescription.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <QCoroSignal>

Q_LOGGING_CATEGORY(appSessionLog, "com.voxtide.app")

struct AppSession::Foundations
{
    UserDefaults defaults{UserDefaults::standardFilePath()};
    LocalNoteStore noteStore;
};

QString settingsResetNotice()
{
    return QStringLiteral("Some settings could not be read and are back to their defaults.");
}

AppSession::AppSession(std::unique_ptr<WorkbenchModel> model, std::unique_ptr<HostedAuthManager> auth,
                       std::unique_ptr<AppPreferences> preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(std::move(preferences))
    , m_auth(std::move(auth))
    , m_model(std::move(model))
{
    m_model->live().setPreferences(*m_preferences);
    subscribeToSignIn();
}

AppSession::~AppSession() = default;

std::unique_ptr<AppSession> AppSession::assemble(WorkbenchPlatform &platform,
                                                 const std::function<std::unique_ptr<HostedAuthManager>()> &makeAuth)
{
    // Held in a local until the session exists: the model is built from these objects, so they
    // must come first.
    auto foundations = std::make_unique<Foundations>();
    const QString anonymousOwner = LocalIdentity::anonymousOwnerID(foundations->defaults.settings());
    auto model = std::make_unique<WorkbenchModel>(APIBaseURL::apiBaseURL(), std::nullopt, std::nullopt,
                                                  HTTPSession(), foundations->noteStore, anonymousOwner, nullptr,
                                                  foundations->defaults, platform);
    // The defaults have logged what they kept; the user hears it once, in the notice banner.
    if (foundations->defaults.wasReset())
        model->library().postLibraryNotice(settingsResetNotice());
    std::unique_ptr<HostedAuthManager> auth = makeAuth();
    auto preferences = std::make_unique<AppPreferences>(foundations->defaults);
    auto session = std::make_unique<AppSession>(std::move(model), std::move(auth), std::move(preferences));
    // Moving the pointer leaves the heap object where it is, so whatever the model refers to
    // inside it stays valid.
    session->m_foundations = std::move(foundations);
    return session;
}

std::unique_ptr<AppSession> AppSession::make(AppSessionPlatform platform)
{
    return assemble(platform.workbench, [&platform] {
        return std::make_unique<HostedAuthManager>(
            defaultSignInConfiguration(QUrl(QStringLiteral(VOXTIDE_DEFAULT_API_URL))),
            makeDefaultAuthDependencies(KeychainTokenStore(platform.secrets), platform.browser), platform.clock);
    });
}

std::unique_ptr<AppSession> AppSession::make(WorkbenchPlatform &platform, std::unique_ptr<HostedAuthManager> auth)
{
    // The lambda moves the manager out of this function's parameter, so it can deliver it only
    // once; assemble() calls it once, and before this function returns.
    return assemble(platform, [&auth] { return std::move(auth); });
}

void AppSession::subscribeToSignIn()
{
    // Only later values count: what the manager holds now is the bootstrap's to apply.
    connect(m_auth.get(), &HostedAuthManager::accessTokenChanged, this, &AppSession::tokenPublished);
    connect(m_auth.get(), &HostedAuthManager::accountRestrictionChanged, this, &AppSession::restrictionPublished);
}

void AppSession::tokenPublished()
{
    std::optional<QString> token = m_auth->accessToken();
    // The outer optional says whether anything has passed yet, the inner one whether there is a
    // token. A first signal without a token therefore passes, since the outer one is still empty;
    // a second one in a row is dropped.
    if (m_passedToken && *m_passedToken == token)
        return;
    m_passedToken = token;
    // Handled on a later turn, like every other change the manager publishes, so that the
    // manager finishes its own update first.
    QTimer::singleShot(0, this, [this, token = std::move(token)] { (void)handleTokenChange(token); });
}

void AppSession::restrictionPublished()
{
    const std::optional<AccountRestriction> &restriction = m_auth->accountRestriction();
    std::optional<QString> id = restriction ? std::optional(restriction->id()) : std::nullopt;
    // Restrictions are compared by id alone. A lifted restriction is stored as "no id" before the
    // early return below, so when X is lifted and later imposed again, the second X differs from
    // the stored value and is recorded again.
    if (m_passedRestrictionID && *m_passedRestrictionID == id)
        return;
    m_passedRestrictionID = std::move(id);
    if (!restriction)
        return;
    QTimer::singleShot(0, this, &AppSession::synchronizeRestriction);
}

QCoro::Task<void> AppSession::handleTokenChange(std::optional<QString> token)
{
    // Until the bootstrap ends, its own loop applies the latest token.
    if (!m_hasBootstrapped)
        co_return;
    // Each await below may outlast the session, so the pointer is tested before the next member is
    // touched.
    QPointer self(this);
    co_await applyAccessToken(std::move(token));
    if (!self)
        co_return;
    // Reads the manager's present restriction rather than one saved with the token, so a
    // restriction published while the token was being applied is included.
    synchronizeRestriction();
    co_await refreshWorkspace();
}

void AppSession::synchronizeRestriction()
{
    const std::optional<AccountRestriction> &restriction = m_auth->accountRestriction();
    if (!restriction)
        return;
    // Copied out of the manager, whose own value may change or be cleared while the model records
    // this one.
    const AccountRestriction recorded = *restriction;
    (void)m_model->account().recordRestriction(recorded);
}

QCoro::Task<void> AppSession::bootstrap()
{
    QPointer self(this);
    if (!m_bootstrapStarted) {
        // Set before the first suspension, so that a second caller arriving while the work runs
        // goes to the waiting branch instead of starting it again.
        m_bootstrapStarted = true;
        co_await runBootstrapWork();
        co_return;
    }
    // Waits only while the work is still running: bootstrapFinished is emitted once, and a caller
    // that began waiting for it afterwards would not be resumed by it.
    if (!m_hasBootstrapped)
        co_await qCoro(this, &AppSession::bootstrapFinished);
    if (self)
        synchronizeRestriction();
}

QCoro::Task<void> AppSession::runBootstrapWork()
{
    QPointer self(this);
    const QPointer<HostedAuthManager> auth(m_auth.get());
    // Installed before the stored session is restored, so that a token refused by the very first
    // request already reaches the manager. The manager is held weakly because the model keeps this
    // callback.
    m_model->account().setOnAccessTokenRejected([auth](const QString &token) {
        if (auth)
            auth->handleAccessTokenRejected(token);
    });
    co_await m_auth->restoreStoredSession();
    if (!self)
        co_return;

    // Remembers which token the model was given, for the comparison in the loop below. If A is
    // applied and B arrives during the refresh, the loop applies B, reloads and compares again,
    // and it ends once the manager still holds the token last applied.
    std::optional<QString> applied = m_auth->accessToken();
    co_await applyAccessToken(applied);
    if (!self)
        co_return;
    synchronizeRestriction();
    co_await refreshWorkspace();
    if (!self)
        co_return;

    // A sign-in or refresh that lands while the workspace loads would otherwise be lost:
    // token changes are ignored until the bootstrap ends.
    while (m_auth->accessToken() != applied) {
        applied = m_auth->accessToken();
        co_await applyAccessToken(applied);
        if (!self)
            co_return;
        co_await refreshWorkspace();
        if (!self)
            co_return;
    }

    // Nothing suspends between the loop's last comparison and this line, so on the main thread no
    // token change can fall between the two. From here on handleTokenChange() does the work. The
    // flag is set before the signals so that their listeners, and the callers resumed by
    // bootstrapFinished, already see it.
    m_hasBootstrapped = true;
    Q_EMIT hasBootstrappedChanged(true);
    Q_EMIT bootstrapFinished();
}

StartDecision AppSession::startDecision() const
{
    if (m_auth->accessToken())
        return StartDecision::start();
    return StartDecision::signIn(SignInReason::startTranslation);
}

QCoro::Task<void> AppSession::start()
{
    co_await m_model->live().startLiveSession();
}

void AppSession::requestStart(const std::function<void(const StartPrompt &)> &prompt)
{
    const StartDecision decision = startDecision();
    if (decision.kind == StartDecision::Case::signIn) {
        // An empty `prompt` is allowed: nothing is shown, and still nothing starts.
        if (prompt)
            prompt(StartPrompt{decision.reason});
        return;
    }
    // The session is the timer's context object, so a queued start is dropped if the session is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { (void)start(); });
}

void AppSession::stopOtherSessionAndStartHere()
{
    m_model->live().stopOtherSessionAndStart();
}

QCoro::Task<void> AppSession::signOut()
{
    if (m_isSigningOut)
        co_return;
    QPointer self(this);
    // Set before the waits below, which may last as long as saving a recording takes; a second
    // call in that time returns at once.
    m_isSigningOut = true;
    Q_EMIT signingOutChanged(true);
    // The stop ends the server's session, and the edits are written for their owner: both
    // while the account is still the one shown and its token still valid.
    co_await QuitWhileRecording::stopAndWait(*m_model);
    if (!self)
        co_return;
    co_await m_model->notes().flushNoteSaves();
    if (!self)
        co_return;
    m_auth->signOut();
    m_isSigningOut = false;
    Q_EMIT signingOutChanged(false);
    // Queued here as well as through the token signal, because handleTokenChange() ignores changes
    // until the bootstrap has ended and the model would otherwise keep the old token until then.
    QTimer::singleShot(0, this, [this] { (void)applyAccessToken(std::nullopt); });
}

QCoro::Task<std::optional<QString>> AppSession::deleteAccount()
{
    QPointer self(this);
    if (m_isDeletingAccount) {
        // The running deletion announced its start when it set the flag, so the change awaited
        // here is its end.
        co_await qCoro(this, &AppSession::deletingAccountChanged);
        co_return std::nullopt;
    }
    m_isDeletingAccount = true;
    Q_EMIT deletingAccountChanged(true);
    std::optional<QString> failure;
    // Saved while the account is still the one shown and its token still valid, as for a
    // sign-out: the stop ends the server's session, the edits are written for their owner.
    co_await QuitWhileRecording::stopAndWait(*m_model);
    if (!self)
        co_return std::nullopt;
    co_await m_model->notes().flushNoteSaves();
    if (!self)
        co_return std::nullopt;
    try {
        co_await m_model->account().deleteAccount();
    } catch (...) {
        // Any exception ends here as text, so a failed deletion still reaches the lines that clear
        // the flag and announce the end. The sign-in is left untouched in that case.
        failure = failureDescription(std::current_exception());
    }
    if (!self)
        co_return failure;
    if (!failure) {
        m_auth->signOut();
        // Awaited, where signOut() only queues it, so that the caller gets its answer after the
        // model has switched to the signed-out workspace and reloaded.
        co_await applyAccessToken(std::nullopt);
        if (!self)
            co_return std::nullopt;
        co_await refreshWorkspace();
        if (!self)
            co_return std::nullopt;
    }
    m_isDeletingAccount = false;
    Q_EMIT deletingAccountChanged(false);
    co_return failure;
}

void AppSession::setPendingPresentation(MainWindowRequest request)
{
    if (m_pendingPresentation == request)
        return;
    m_pendingPresentation = std::move(request);
    Q_EMIT pendingPresentationChanged();
}

std::optional<MainWindowPresentation> AppSession::takePendingPresentation(std::optional<int> window)
{
    if (!m_pendingPresentation || !window || !m_pendingPresentation->target.matches(*window))
        return std::nullopt;
    // Taken before the slot is emptied, and the signal comes last, so a listener that looks at
    // once finds no pending request.
    auto presentation = m_pendingPresentation->presentation;
    m_pendingPresentation.reset();
    Q_EMIT pendingPresentationChanged();
    return presentation;
}

void AppSession::setWindowAsksToStop(std::optional<int> window, bool asking)
{
    if (!window)
        return;
    if (asking)
        m_windowsAskingToStop.insert(*window);
    else
        m_windowsAskingToStop.remove(*window);
}

QCoro::Task<void> AppSession::applyAccessToken(std::optional<QString> token)
{
    QPointer self(this);
    co_await m_model->account().applyAccessToken(std::move(token));
    // Emitted after the model has finished with the token, so a listener calling
    // holdsCurrentAccessToken() compares against the new state.
    if (self)
        Q_EMIT accessTokenApplied();
}

bool AppSession::holdsCurrentAccessToken() const
{
    return m_model->account().apiClient().accessToken == m_auth->accessToken();
}

QCoro::Task<void> AppSession::refreshWorkspace()
{
    // The model's refresh syncs the notes too, and records a refusal of the account.
    QCoro::Task<void> refreshing = m_model->account().refreshWorkspace();
    co_await std::move(refreshing);
}

AppSession &PendingAppSession::value()
{
    // The factory must return a session, as its result is dereferenced below; the stored session
    // then keeps it from running again.
    if (!m_value)
        m_value = m_make();
    return *m_value;
}
