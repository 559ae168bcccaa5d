#pragma once

#include "auth/AccountCardSummary.h"
#include "auth/AccountMenuEntries.h"

#include <QWidget>

#include <optional>
#include <vector>

class AccountBadgeRow;
class AccountIdentityBlock;
class AccountWorkspace;
class HostedAuthManager;
class RefreshScheduler;
class BorderlessButton;
class QAbstractButton;
class QLabel;
class QMenu;
class QVBoxLayout;
class WorkbenchButton;

// The account card: who is signed in (the avatar with the initial, the name, the e-mail
// line, the badge and line of a restricted account) with the account menu behind its "…"
// button and its context menu, or, signed out, an invitation to sign in with a Sign in
// button. A footer of the host's may stand under either. The card holds no state of the
// account: the host sets the summary on every change.
//
// To a screen reader the card is one group named by the summary ("Account: Ada, Account
// suspended"); its identity and its badge row read as one element each, and the open menu
// under it. The menu opens from the "…" button with a click, Space, Return or Down, and from
// anywhere in the card with the menu key or Shift+F10.
//
// Main thread only.
class AccountCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountCard)

public:
    static constexpr int padding = 12;
    static constexpr int spacing = 8;
    static constexpr qreal cornerRadius = 10;
    static constexpr int avatarSize = 28;

    explicit AccountCard(QWidget *parent = nullptr);
    ~AccountCard() override;

    // None shows the signed-out invitation.
    void setAccount(std::optional<AccountCardSummary> account);
    [[nodiscard]] const std::optional<AccountCardSummary> &account() const { return m_account; }
    // A sign-in runs: Sign in waits.
    void setSigningIn(bool signingIn);
    // The entries of the account menu; the card's menu is rebuilt only when they change.
    void setMenuEntries(std::vector<AccountMenuEntry> entries);
    // Shown under the card's content; the card takes it. Null removes the one there.
    void setFooter(QWidget *footer);

    [[nodiscard]] QAbstractButton *menuButton() const;
    [[nodiscard]] QAbstractButton *signInButton() const;
    [[nodiscard]] QMenu *menu() const { return m_menu; }
    // The identity block (avatar, name, e-mail) and the badge row, which only show while
    // signed in, the latter only for a restricted account.
    [[nodiscard]] QWidget *identityBlock() const;
    [[nodiscard]] QWidget *badgeRow() const;

    // Opens the account menu under the "…" button.
    void openMenu();

Q_SIGNALS:
    void signInRequested();
    // An entry of the menu was chosen; the host carries it out.
    void entryChosen(const AccountMenuEntry &entry);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refresh();
    void rebuildMenu();

    std::optional<AccountCardSummary> m_account;
    std::vector<AccountMenuEntry> m_entries;
    bool m_signingIn = false;

    QVBoxLayout *m_layout;
    QWidget *m_signedIn;
    AccountIdentityBlock *m_identity;
    BorderlessButton *m_menuButton;
    AccountBadgeRow *m_badgeRow;
    QWidget *m_signedOut;
    QLabel *m_notSignedIn;
    QLabel *m_invitation;
    WorkbenchButton *m_signIn;
    QWidget *m_footer = nullptr;
    QMenu *m_menu;
};

// What every host of the card shows on it: the account `auth` holds with the restriction the
// workspace knows, a sign-in under way, and the menu's entries that `offers` allows (the
// e-mail settings only once the workspace has them); returns the offers it allowed.
AccountMenuOffers showAccountOn(AccountCard &card, const HostedAuthManager &auth, const AccountWorkspace &account,
                   AccountMenuOffers offers);
// Schedules `refresh` on every change of what showAccountOn() reads.
void followAccountFor(RefreshScheduler &refresh, HostedAuthManager &auth, AccountWorkspace &account);
