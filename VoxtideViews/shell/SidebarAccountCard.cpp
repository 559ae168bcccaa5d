#include "shell/SidebarAccountCard.h"

#include "app/AppSession.h"
#include "auth/AccountCard.h"
#include "auth/AccountCardSummary.h"
#include "auth/HostedAuthManager.h"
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

    connect(m_card, &AccountCard::signInRequested, this, [this] { m_window.presentSignIn(SignInReason::account); });
    connect(m_card, &AccountCard::entryChosen, this, &SidebarAccountCard::carryOut);

    HostedAuthManager &auth = window.session().auth();
    connect(&auth, &HostedAuthManager::stateChanged, m_refresh, &RefreshScheduler::schedule);
    connect(&auth, &HostedAuthManager::accountIdentityChanged, m_refresh, &RefreshScheduler::schedule);
    connect(&window.model().account().state(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    refresh();
}

SidebarAccountCard::~SidebarAccountCard() = default;

AccountMenuOffers SidebarAccountCard::offers()
{
    return AccountMenuOffers{false, false};
}

std::optional<LibraryHandoff> SidebarAccountCard::handoffFor(const AccountMenuEntry &entry)
{
    switch (entry.action) {
    case AccountMenuEntry::Action::emailPreferences:
        return LibraryHandoff::emailPreferences();
    case AccountMenuEntry::Action::legal:
        if (entry.link)
            return LibraryHandoff::legal(LegalLinks::url(*entry.link));
        return std::nullopt;
    case AccountMenuEntry::Action::deleteAccount:
        return LibraryHandoff::deleteAccount();
    case AccountMenuEntry::Action::signOut:
    case AccountMenuEntry::Action::divider:
        return std::nullopt;
    }
    return std::nullopt;
}

void SidebarAccountCard::refresh()
{
    const HostedAuthManager &auth = m_window.session().auth();
    m_card->setAccount(AccountCardSummary::make(auth.state(), auth.accountIdentity(),
                                                m_window.model().account().currentAccountRestriction()));
    m_card->setSigningIn(auth.state().is(HostedAuthManager::State::Case::signingIn));
    AccountMenuOffers offered = offers();
    offered.emailPreferences
        = offered.emailPreferences && m_window.model().account().state().emailPreferences.get().has_value();
    m_card->setMenuEntries(accountMenuEntries(offered, true));
}

void SidebarAccountCard::carryOut(const AccountMenuEntry &entry)
{
    if (entry.action == AccountMenuEntry::Action::signOut) {
        (void)m_window.session().signOut();
        return;
    }
    if (const std::optional<LibraryHandoff> request = handoffFor(entry))
        m_window.presentHandoff(*request);
}
