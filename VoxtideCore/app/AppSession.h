#pragma once

#include "app/MainWindowRequest.h"
#include "auth/WebAuthenticationSession.h"
#include "model/SignInReason.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppPreferences;
class AuthClock;
class HostedAuthManager;
class SecretStore;
class WorkbenchModel;
class WorkbenchPlatform;

// What the application gives its session and keeps for the life of the process.
struct AppSessionPlatform
{
    WorkbenchPlatform &workbench;
    AuthClock &clock;
    std::shared_ptr<SecretStore> secrets; // where the signed-in session is kept
    WebAuthenticationSessionFactory browser;
};

// What a start request meets: a live session may start, or the user must sign in first.
struct StartDecision
{
    enum class Case { signIn, start };
    Case kind = Case::start;
    SignInReason reason = SignInReason::startTranslation; // only for `signIn`

    [[nodiscard]] static StartDecision start() { return {Case::start, SignInReason::startTranslation}; }
    [[nodiscard]] static StartDecision signIn(SignInReason reason) { return {Case::signIn, reason}; }

    friend bool operator==(const StartDecision &a, const StartDecision &b)
    {
        return a.kind == b.kind && (a.kind == Case::start || a.reason == b.reason);
    }
};

// What a start route shows instead of starting: the sign-in prompt, with its reason.
struct StartPrompt
{
    SignInReason reason = SignInReason::startTranslation;

    friend bool operator==(const StartPrompt &, const StartPrompt &) = default;
};

// What the notice banner says when the settings file could not be read at start-up and
// the settings that did not survive are back to their defaults.
[[nodiscard]] QString settingsResetNotice();

// The one long-lived session of the process: it owns the main window's model, the
// sign-in manager and the user settings, and keeps the model in step with the sign-in.
// At start-up its bootstrap restores the stored sign-in and hands the token to the model
// before the user's data load; afterwards every new token reaches the model (the API
// client and note sync), the account restriction is recorded, and the workspace is
// refreshed, in that order.
//
// Main thread only. None of its operations fails: failures belong to the sign-in manager
// and to the model. Work it starts holds it weakly and does nothing once it is gone.
class AppSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSession)
    Q_PROPERTY(bool hasBootstrapped READ hasBootstrapped NOTIFY hasBootstrappedChanged)

public:
    // The model must not outlive `preferences`; the session keeps all three until it goes,
    // the model first. `preferences` replaces the model's own settings object.
    AppSession(std::unique_ptr<WorkbenchModel> model, std::unique_ptr<HostedAuthManager> auth,
               std::unique_ptr<AppPreferences> preferences, QObject *parent = nullptr);
    ~AppSession() override;

    // The process's session, built in this order: the API base URL (checked at start-up),
    // the shared HTTP session, the note store at its default location, the anonymous
    // owner from the user's defaults, the model, the sign-in configuration and manager,
    // and the preferences. The back end's own sign-in endpoints stay at the built-in
    // address even when VOXTIDE_API_URL points the API elsewhere.
    [[nodiscard]] static std::unique_ptr<AppSession> make(AppSessionPlatform platform);
    // The same, with a sign-in manager that already exists instead of a new one.
    [[nodiscard]] static std::unique_ptr<AppSession> make(WorkbenchPlatform &platform,
                                                          std::unique_ptr<HostedAuthManager> auth);

    [[nodiscard]] WorkbenchModel &model() { return *m_model; }
    [[nodiscard]] HostedAuthManager &auth() { return *m_auth; }
    [[nodiscard]] AppPreferences &preferences() { return *m_preferences; }

    // False until the first bootstrap has finished; then true for good.
    [[nodiscard]] bool hasBootstrapped() const { return m_hasBootstrapped; }

    // Runs the bootstrap once. A later call, also one made while it runs, waits for that
    // same work and then records the account restriction again.
    [[nodiscard]] QCoro::Task<void> bootstrap();

    // `start` while the sign-in manager holds an access token, else `signIn` with the
    // reason startTranslation. No side effects.
    [[nodiscard]] StartDecision startDecision() const;

    // Starts a live translation through the model with the model's own capture start.
    // Refusals and failures are the model's to show.
    [[nodiscard]] QCoro::Task<void> start();
    // The whole start route: when a session may start, launches start() and returns at
    // once; otherwise calls `prompt` before returning and starts nothing.
    void requestStart(const std::function<void(const StartPrompt &)> &prompt);
    // Answers a session conflict in favour of this computer: the model ends the account's
    // other session and starts here, retrying for a while.
    void stopOtherSessionAndStartHere();

    // Signs the account out without losing anything of it: a running recording is stopped and
    // waited for until it is saved with its upload queued, the notes' pending edits are
    // written, and only then does the sign-in manager drop the token; the model then switches
    // to the signed-out workspace. With nothing to save the token goes before this returns.
    // A call while a sign-out is under way does nothing. Never throws.
    [[nodiscard]] QCoro::Task<void> signOut();
    // A sign-out waits for a recording or for note edits to be saved.
    [[nodiscard]] bool isSigningOut() const { return m_isSigningOut; }

    // Deletes the signed-in account for good, once however often it is asked: as a sign-out
    // does, a running recording is stopped and saved first and the notes' pending edits are
    // written; then the service is asked; once it has deleted the account, the sign-in
    // manager drops the session and the model shows this computer's signed-out workspace.
    // The recordings and notes kept on this computer stay. None when the account was
    // deleted; else the failure's text for the user, with the account still signed in.
    // A call while a deletion runs sends nothing and answers none once that one has ended
    // (the first caller hears its outcome). Never throws.
    [[nodiscard]] QCoro::Task<std::optional<QString>> deleteAccount();
    // A deletion of the account is under way.
    [[nodiscard]] bool isDeletingAccount() const { return m_isDeletingAccount; }

    // Whether the model's requests go out with the token the sign-in manager holds now. Each
    // new token reaches the model on a later turn, and while the bootstrap runs only at its
    // end: until then the model may still hold an earlier one (the one a new account had
    // before it was named, say).
    [[nodiscard]] bool holdsCurrentAccessToken() const;

    // The one request waiting for a main window to take it; none at first. A new request
    // replaces the pending one, which is lost; posting one equal to it changes nothing.
    [[nodiscard]] const std::optional<MainWindowRequest> &pendingPresentation() const { return m_pendingPresentation; }
    void setPendingPresentation(MainWindowRequest request);
    // The pending presentation when the request is addressed to the main window numbered
    // `window`, emptying the slot; otherwise none, and the request stays for another window
    // (also when the asking window does not know its number yet).
    [[nodiscard]] std::optional<MainWindowPresentation> takePendingPresentation(std::optional<int> window);

    // The numbers of the windows that now ask "Stop the recording?".
    [[nodiscard]] const QSet<int> &windowsAskingToStop() const { return m_windowsAskingToStop; }
    // Records whether the window numbered `window` asks to stop; a window without a number yet
    // is not recorded. A window that goes away withdraws its number.
    void setWindowAsksToStop(std::optional<int> window, bool asking);

Q_SIGNALS:
    void hasBootstrappedChanged(bool hasBootstrapped);
    // The pending request to the main windows changed (a new one, or it was taken).
    void pendingPresentationChanged();
    // The bootstrap work has ended; callers that arrived while it ran resume on it.
    void bootstrapFinished();
    // The model has taken a new token (holdsCurrentAccessToken may have changed).
    void accessTokenApplied();
    // A sign-out began waiting, or it has ended.
    void signingOutChanged(bool signingOut);
    // A deletion of the account began, or it has ended.
    void deletingAccountChanged(bool deleting);

private:
    [[nodiscard]] static std::unique_ptr<AppSession>
    assemble(WorkbenchPlatform &platform, const std::function<std::unique_ptr<HostedAuthManager>()> &makeAuth);
    void subscribeToSignIn();
    void tokenPublished();
    void restrictionPublished();

    [[nodiscard]] QCoro::Task<void> runBootstrapWork();
    [[nodiscard]] QCoro::Task<void> handleTokenChange(std::optional<QString> token);
    void synchronizeRestriction();
    // The model's side of a sign-in change (AccountWorkspace::applyAccessToken).
    [[nodiscard]] QCoro::Task<void> applyAccessToken(std::optional<QString> token);
    // What the model reloads for its owner once a token has been applied.
    [[nodiscard]] QCoro::Task<void> refreshWorkspace();

    // What the model is built on when the session builds it itself (the user's defaults
    // and the note store); first, so that it goes last.
    struct Foundations;
    std::unique_ptr<Foundations> m_foundations;
    // Declared so that the model goes first: it reads the preferences to the end.
    std::unique_ptr<AppPreferences> m_preferences;
    std::unique_ptr<HostedAuthManager> m_auth;
    std::unique_ptr<WorkbenchModel> m_model;

    bool m_hasBootstrapped = false;
    bool m_isSigningOut = false;
    bool m_isDeletingAccount = false;
    bool m_bootstrapStarted = false;
    std::optional<MainWindowRequest> m_pendingPresentation;
    QSet<int> m_windowsAskingToStop;
    // The last value each subscription let through; absent until the first one.
    std::optional<std::optional<QString>> m_passedToken;
    std::optional<std::optional<QString>> m_passedRestrictionID;
};

// Builds its session on first use and keeps it. Main thread only.
class PendingAppSession final
{
public:
    using Make = std::function<std::unique_ptr<AppSession>()>;

    explicit PendingAppSession(Make make)
        : m_make(std::move(make))
    {
    }
    Q_DISABLE_COPY_MOVE(PendingAppSession)

    [[nodiscard]] AppSession &value();

private:
    Make m_make;
    std::unique_ptr<AppSession> m_value;
};
