/*
 * Joins the account card to the window and the application session. Towards the card, refresh
 * passes on the sign-in, the account and the fixed menu offers. Back from it, a sign-in request
 * opens the window's sheet, and a chosen entry goes to carryOut, which either signs out through
 * the session or hands the window a request made by handoffFor.
 */
#include "shell/SidebarAccountCard.h"

#include "app/AppSession.h"
#include "auth/AccountCard.h"
#include "shell/NotesSyncBadge.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/LibraryHandoff.h"
#include "workbench/WorkbenchModel.h"

#include <QVBoxLayout>

SidebarAccountCard::SidebarAccountCard(WorkbenchWindow &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_card(new AccountCard(this))
{
    setObjectName(QStringLiteral("sidebar-footer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    m_card->setFooter(new NotesSyncBadge(window.model().notes().state()));

    // The card's signal gives no reason for signing in, so it is added here.
    connect(m_card, &AccountCard::signInRequested, this, [this] { m_window.presentSignIn(SignInReason::account); });
    connect(m_card, &AccountCard::entryChosen, this, &SidebarAccountCard::carryOut);

    followAccountFor(*m_refresh, window.session().auth(), window.model().account());
    // Fills the card at once instead of waiting for the first change.
    refresh();
}

SidebarAccountCard::~SidebarAccountCard() = default;

AccountMenuOffers SidebarAccountCard::offers()
{
    return AccountMenuOffers{true, true};
}

std::optional<LibraryHandoff> SidebarAccountCard::handoffFor(const AccountMenuEntry &entry)
{
    switch (entry.action) {
    case AccountMenuEntry::Action::emailPreferences:
        return LibraryHandoff::emailPreferences();
    case AccountMenuEntry::Action::legal:
        // A legal entry without a link yields no request, and carryOut then does nothing.
        if (entry.link)
            return LibraryHandoff::legal(LegalLinks::url(*entry.link));
        return std::nullopt;
    case AccountMenuEntry::Action::deleteAccount:
        return LibraryHandoff::deleteAccount();
    case AccountMenuEntry::Action::signOut:
    case AccountMenuEntry::Action::divider:
        return std::nullopt;
    }
    // Each case above returns, so only an action not listed there gets here.
    return std::nullopt;
}

void SidebarAccountCard::refresh()
{
    showAccountOn(*m_card, m_window.session().auth(), m_window.model().account(), offers());
}

void SidebarAccountCard::carryOut(const AccountMenuEntry &entry)
{
    // Handled first because handoffFor has no request for it and the choice would otherwise be
    // dropped.
    if (entry.action == AccountMenuEntry::Action::signOut) {
        (void)m_window.session().signOut();
        return;
    }
    if (const std::optional<LibraryHandoff> request = handoffFor(entry))
        m_window.presentHandoff(*request);
}
