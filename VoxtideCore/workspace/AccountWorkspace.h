#pragma once

#include "account/EmailPreferencesChangeOutcome.h"
#include "api/SessionAPIClient.h"
#include "model/AccountRestriction.h"
#include "workspace/NetworkReachability.h"
#include "workspace/ResumeGuard.h"
#include "workspace/SleepWakeMonitor.h"
#include "workspace/WorkbenchAccountState.h"
#include "workspace/WorkbenchBannerState.h"
#include "workspace/WorkbenchErrorSink.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Whose workspace the main window shows, and how the models speak to the service for it: the
// API client with the account's token, the owner of per-account data, the account's
// restrictions and e-mail settings, and the banner that failures reach. Every model of the
// window reads it. A change of owner moves the account epoch on, so that work still running
// for the previous owner learns through its ResumeGuard that its answer no longer counts.
//
// Main thread only; owned by the WorkbenchModel, which builds it before the models that
// read it.
class AccountWorkspace final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountWorkspace)
    friend struct ModelTestAccess;

public:
    AccountWorkspace(SessionAPIClient client, QString anonymousOwnerId, QObject *parent = nullptr);

    [[nodiscard]] const WorkbenchAccountState &state() const { return m_state; }
    [[nodiscard]] const WorkbenchBannerState &banner() const { return m_banner; }

    // A value: copy it for a request. Its token follows the sign-in.
    [[nodiscard]] const SessionAPIClient &apiClient() const { return m_apiClient; }
    // Its refusals of a token reach the workspace, as those of the client it was built with.
    void setAPIClient(SessionAPIClient client);
    [[nodiscard]] const QString &anonymousOwnerId() const { return m_anonymousOwnerId; }

    // The signed-out workspace of this computer is shown; false until the first access token
    // is applied.
    [[nodiscard]] bool isAnonymousWorkspace() const { return m_isAnonymousWorkspace; }
    // Owner of per-account data: none in the signed-out workspace; else the access token's
    // subject; else the client's user id, trimmed; none when blank.
    [[nodiscard]] std::optional<QString> currentUserID() const;
    // The owner `token` would make: its subject, else the client's user id; none without one.
    [[nodiscard]] std::optional<QString> accountUserID(const std::optional<QString> &token) const;
    // False in the signed-out workspace; else whether the client holds a non-empty token or
    // user id.
    [[nodiscard]] bool hasAPICredentials() const;
    [[nodiscard]] std::optional<AccountRestriction> currentAccountRestriction() const;

    // Moves on with every change of owner.
    [[nodiscard]] qint64 accountEpoch() const { return m_accountEpoch; }
    // The check of `owner`'s coroutines for the account shown now.
    [[nodiscard]] ResumeGuard guard(const QObject *owner) const { return ResumeGuard(owner, *this); }

    // One counter numbers every listing request and every local change of the library, so
    // that an answer asked for before a change can be told apart from one asked for after
    // it. It runs on across accounts.
    [[nodiscard]] qint64 takeListingNumber() { return ++m_listingNumber; }
    [[nodiscard]] qint64 lastListingNumber() const { return m_listingNumber; }

    // Deletions run once per item at a time: a claim marks the item (a recording, note or
    // container key) busy for its life, so that a second request while the first is in
    // flight (a double click, a repeated key) sends nothing. Null when the item is busy
    // already; the caller then stops.
    class ItemClaim;
    [[nodiscard]] std::shared_ptr<ItemClaim> claimItem(const QString &key);
    [[nodiscard]] bool isItemBusy(const QString &key) const { return m_busyItems.contains(key); }

    // Reports into the banner.
    [[nodiscard]] WorkbenchErrorSink bannerSink() { return WorkbenchErrorSink(m_banner); }
    // Reports into `capture` while it is open, else into the banner.
    [[nodiscard]] WorkbenchErrorSink errorSink(std::shared_ptr<SheetErrorCapture> capture)
    {
        return WorkbenchErrorSink(m_banner, std::move(capture));
    }

    // The error banner's close button: clears the banner directly, not through the error
    // routing, since the user closed it.
    void dismissBanner() { m_banner.bannerError.set(std::nullopt); }

    // --- the sign-in's side ------------------------------------------------------------
    // Shows the workspace of `token`'s owner, or the signed-out one without a token.
    void setAccessToken(std::optional<QString> token);
    // Nothing of the account's e-mail settings or restriction card may reach the next owner,
    // nor stay on screen once signed out.
    void clearAccountDetails();
    // Moves the epoch on and announces the change: the models then reset what was the
    // previous owner's.
    void beginNewOwner();

    // --- restrictions ------------------------------------------------------------------
    // Records a restriction the service reported; false when it changed nothing.
    bool recordRestriction(const AccountRestriction &restriction);
    struct TakenRestrictionAlert
    {
        bool hadAlert = false;
        bool signsOut = false;
        // The alert was of a ban or a revocation, whether or not acknowledging it still signs
        // out (it does not once another owner is shown).
        bool ofSigningOutKind = false;
    };
    // Takes the restriction alert off the screen, saying whether there was one, whether it
    // signs the user out and whether it is of a kind that does.
    TakenRestrictionAlert takeRestrictionAlert();

    // --- a new access token -------------------------------------------------------------
    // What an area does before another owner is shown (writing what is pending under the
    // old one), and with every token applied. Never throw.
    using Step = std::function<QCoro::Task<void>()>;
    using TokenStep = std::function<QCoro::Task<void>(std::optional<QString> token)>;
    void addOwnerChangeStep(Step step) { m_ownerChangeSteps.push_back(std::move(step)); }
    void addTokenStep(TokenStep step) { m_tokenSteps.push_back(std::move(step)); }
    // Takes every new access token (none: signed out). When it belongs to another owner than
    // the one shown, the owner-change steps run first (the notes settle: the scheduled sync
    // stops, pending saves are written under the old owner); then the token changes (a
    // banner that asked the user to sign in goes with a token), the
    // account details go (also on signing out) and, for another owner, the epoch moves on
    // (accountChanged: every model clears what was the previous owner's, and the live session
    // restores the new owner's capture settings). Then the token steps run, in order (the
    // recording dismissals of the owner shown are read again, the note sync gets the
    // token), and beside them the account's e-mail settings are read again. Reloads nothing
    // else: refreshWorkspace() follows. Never throws.
    //
    // One token is applied at a time, in the order asked: a token asked for while another is
    // being applied waits for it, and of several that waited only the newest is applied, so
    // that a sign-out that comes while a sign-in's owner change runs is the last word.
    [[nodiscard]] QCoro::Task<void> applyAccessToken(std::optional<QString> token);

    // --- the account's e-mail settings (AccountWorkspaceService.cpp) -----------------------
    // Three counters keep a late answer from overwriting newer state: the account epoch, the
    // change count (raised when a change starts, when its answer is taken and when it ends)
    // and the ticket of the change being saved.
    //
    // Reads the signed-in account's settings into the state; signed out, or after a failed
    // read, there are none. A restriction the refusal carries is recorded. Never throws.
    [[nodiscard]] QCoro::Task<void> loadEmailPreferences();
    // Saves one change; while it is saved the state holds it and no other change starts
    // (that one is `superseded` and sends nothing). A failure that may or may not have
    // reached the service reads the settings again and decides by what they say. Never
    // throws.
    [[nodiscard]] QCoro::Task<EmailPreferencesChangeOutcome> changeEmailPreferences(EmailPreferencesChange change);

    // --- deleting the account ------------------------------------------------------------
    // Asks the service to delete the signed-in account for good. Signed out, it throws the
    // client's refusal without a request; every failure of the request is thrown as it is.
    // Nothing here signs out or removes anything of this computer: the caller does.
    [[nodiscard]] QCoro::Task<void> deleteAccount();

    // --- loading the workspace ----------------------------------------------------------
    // Adds a step of loading the shown owner's workspace (an area's own load) after those
    // added before; the window adds each area's once, in the order the areas need one another
    // (the recordings, the library, the notes last).
    void addRefreshStep(Step step) { m_refreshSteps.push_back(std::move(step)); }
    // Loads the shown owner's workspace: every step, one after another. Never throws.
    [[nodiscard]] QCoro::Task<void> refreshWorkspace();

    // --- the network and the computer's sleep ------------------------------------------
    // Watches both from now on (each started here) and keeps them; reports are handled in
    // event-loop turns of their own.
    void watchNetworkAndWake(std::unique_ptr<NetworkReachability> network,
                             std::unique_ptr<SleepWakeMonitor> sleepWake);
    [[nodiscard]] NetworkReachability *networkMonitor() const { return m_networkMonitor.get(); }
    // As last reported: none until the first report.
    [[nodiscard]] std::optional<bool> lastNetworkAvailable() const { return m_lastNetworkAvailable; }
    // A report of the network: every report of a usable one says networkAvailable, and the
    // first after a loss also networkReturned (the first report after launch never does).
    void handleNetworkPathUpdate(bool satisfied);

    // Called with the token when the service refuses a request that carried one (HTTP 401),
    // on the workspace's thread, whichever copy of the client sent it and from whichever
    // thread; the application session installs it.
    using TokenRejection = std::function<void(const QString &token)>;
    void setOnAccessTokenRejected(TokenRejection handler) { m_onAccessTokenRejected = std::move(handler); }

Q_SIGNALS:
    // The signed-in account changed.
    void accountChanged();
    // The network is usable (again, or still).
    void networkAvailable();
    // The network came back after a loss.
    void networkReturned();
    // The computer woke from sleep.
    void woke();
    // A token's application ended; the next one waiting may start.
    void accessTokenApplicationEnded();

private:
    // applyAccessToken() once it is this token's turn.
    [[nodiscard]] QCoro::Task<void> applyAccessTokenNow(std::optional<QString> token);
    WorkbenchAccountState m_state;
    QSet<QString> m_busyItems;
    qint64 m_listingNumber = 0;
    WorkbenchBannerState m_banner;
    SessionAPIClient m_apiClient;
    const QString m_anonymousOwnerId;
    bool m_isAnonymousWorkspace = false;
    qint64 m_accountEpoch = 0;
    TokenRejection m_onAccessTokenRejected;
    // Makes the client's refusals of a token reach this workspace.
    void reportRefusalsOf(SessionAPIClient &client);
    // Runs `steps` one after another; false when the workspace went meanwhile. Takes its own
    // copy, so a step added meanwhile waits for the next run.
    [[nodiscard]] QCoro::Task<bool> runSteps(std::vector<Step> steps);

    struct EmailPreferencesRead
    {
        enum class Kind { answered, restricted, failed, cancelled, dropped };
        Kind kind = Kind::dropped;
        std::optional<EmailPreferences> settings; // only with `answered`: what was stored
    };
    [[nodiscard]] QCoro::Task<EmailPreferencesRead> readEmailPreferences();
    // What a change's answer or error means, once it has arrived (the re-read included).
    [[nodiscard]] QCoro::Task<EmailPreferencesChangeOutcome>
    decideEmailPreferencesChange(EmailPreferencesChange change, qint64 epoch, qint64 ticket,
                                 std::optional<EmailPreferences> answer, std::exception_ptr error);
    void finishEmailPreferencesChange(qint64 ticket, qint64 epoch);
    qint64 m_emailPreferencesChangeCount = 0;
    qint64 m_emailPreferencesSavingTicket = 0;

    std::vector<Step> m_refreshSteps;
    std::vector<Step> m_ownerChangeSteps;
    std::vector<TokenStep> m_tokenSteps;
    // The tokens asked to be applied so far, and whether one is being applied now.
    quint64 m_accessTokenRequests = 0;
    bool m_isApplyingAccessToken = false;
    std::unique_ptr<NetworkReachability> m_networkMonitor;
    std::optional<bool> m_lastNetworkAvailable;
    std::unique_ptr<SleepWakeMonitor> m_sleepWake;
};
