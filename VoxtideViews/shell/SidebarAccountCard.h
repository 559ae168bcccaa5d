#pragma once

#include "auth/AccountMenuEntries.h"
#include "foundation/RefreshScheduler.h"

#include <QWidget>

#include <optional>

class AccountCard;
class LibraryHandoff;
class WorkbenchWindow;

// The account card at the foot of a main window's sidebar, kept on the window's sign-in and
// account: the signed-in account with its menu, or the invitation to sign in, and under it
// the notes' sync badge. Sign in opens the window's sign-in sheet for the account; the menu's
// entries go to the window (a legal page opens in the browser) and its "Sign out" to the
// application session's sign-out, which saves a running recording and the note edits first.
//
// Main thread only; the window outlives the card.
class SidebarAccountCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarAccountCard)

public:
    explicit SidebarAccountCard(WorkbenchWindow &window, QWidget *parent = nullptr);
    ~SidebarAccountCard() override;

    [[nodiscard]] AccountCard &card() const { return *m_card; }

    // What the menu offers the window: the e-mail settings (once loaded) and the account's
    // deletion, both sheets of the window.
    [[nodiscard]] static AccountMenuOffers offers();
    // The window's request for a chosen entry; none for "Sign out", which is no request.
    [[nodiscard]] static std::optional<LibraryHandoff> handoffFor(const AccountMenuEntry &entry);

    // Runs a pending refresh now.
    void refresh();

private:
    void carryOut(const AccountMenuEntry &entry);

    WorkbenchWindow &m_window;
    AccountCard *m_card;
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
