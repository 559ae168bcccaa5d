/*
 * Turns the session's account state into a card and a list of entries, and the list into a column
 * of buttons. refresh() reads the state and rebuilds the buttons only if the list differs from the
 * one shown. The card's chosen entries and the form's buttons meet in carryOut(), which opens a
 * link, signs out or leaves a request in the session for a main window to present.
 */
#include "settings/AccountPane.h"

#include "app/AppSession.h"
#include "auth/AccountCard.h"
#include "auth/EmailSignInControls.h"
#include "auth/HostedAuthManager.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "settings/SettingsForm.h"
#include "workbench/WorkbenchModel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// What the pane offers: the e-mail settings and the account's deletion, in a main window.
constexpr AccountMenuOffers paneOffers{true, true};

// Signed out, the form offers the legal pages alone.
std::vector<AccountMenuEntry> legalEntries()
{
    std::vector<AccountMenuEntry> entries;
    // Filtered out of the common menu list, so the legal titles and links have one source and keep
    // that list's order.
    for (const AccountMenuEntry &entry : accountMenuEntries({}, false))
        if (entry.action == AccountMenuEntry::Action::legal)
            entries.push_back(entry);
    return entries;
}

} // namespace

AccountPane::AccountPane(AppSession &session, ShowMainWindow showMainWindow, URLOpener openURL, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_showMainWindow(std::move(showMainWindow))
    , m_openURL(std::move(openURL))
    , m_card(new AccountCard(this))
{
    setObjectName(QStringLiteral("account-pane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *cardRow = new QVBoxLayout;
    cardRow->setContentsMargins(cardMargin, cardMargin, cardMargin, 0);
    cardRow->addWidget(m_card);
    layout->addLayout(cardRow);
    // The card's row is item 0 and this stretch item 1; rebuildForm() relies on it when it inserts
    // the form at 1, which pushes the stretch down.
    layout->addStretch(1);

    connect(m_card, &AccountCard::signInRequested, this,
            [this] { presentInMainWindow(MainWindowPresentation::signIn(SignInReason::account)); });
    connect(m_card, &AccountCard::entryChosen, this, &AccountPane::carryOut);
    followAccountFor(*m_refresh, session.auth(), session.model().account());
    // The first fill happens at once; until then there is no form and formButtons() is empty.
    refresh();
}

AccountPane::~AccountPane() = default;

void AccountPane::refresh()
{
    // Does two things: it fills the card and returns the offers from which the signed-in entries
    // are built.
    const AccountMenuOffers offers = showAccountOn(*m_card, m_session.auth(), m_session.model().account(), paneOffers);
    const bool signedIn = m_session.auth().state().is(HostedAuthManager::State::Case::signedIn);
    rebuildForm(signedIn ? accountMenuEntries(offers, false) : legalEntries());
}

void AccountPane::rebuildForm(const std::vector<AccountMenuEntry> &entries)
{
    // An unchanged list keeps its buttons, and with them the keyboard focus one of them may hold.
    // The check for a form lets an empty first list still build one.
    if (m_form && entries == m_formEntries)
        return;
    m_formEntries = entries;
    // The buttons were rows of this form, so the list of them is emptied with it. Callers must not
    // keep pointers from formButtons() across a refresh.
    delete m_form;
    m_buttons.clear();
    m_form = new SettingsForm(this);
    SettingsFormSection *section = m_form->addSection();
    for (const AccountMenuEntry &entry : entries) {
        auto *button = new WorkbenchButton(WorkbenchButton::Style::secondary, entry.title);
        button->setAccessibleName(entry.title);
        // The entry is captured by value, because the list it comes from may be gone by the time
        // of the click.
        connect(button, &QAbstractButton::clicked, this, [this, entry] { carryOut(entry); });
        section->addRow(button);
        m_buttons.push_back(button);
    }
    // Under the card, above the stretch.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_form);
}

void AccountPane::carryOut(const AccountMenuEntry &entry)
{
    switch (entry.action) {
    case AccountMenuEntry::Action::legal:
        // An entry without a link, or a pane built without an opener, does nothing.
        if (entry.link && m_openURL)
            m_openURL(LegalLinks::url(*entry.link));
        return;
    case AccountMenuEntry::Action::emailPreferences:
        presentInMainWindow(MainWindowPresentation::emailPreferences());
        return;
    case AccountMenuEntry::Action::deleteAccount:
        presentInMainWindow(MainWindowPresentation::deleteAccount());
        return;
    case AccountMenuEntry::Action::signOut:
        (void)m_session.signOut();
        return;
    case AccountMenuEntry::Action::divider:
        return;
    }
}

void AccountPane::presentInMainWindow(const MainWindowPresentation &presentation)
{
    // Without the callback there is no window to name as the target, so the request is dropped.
    if (!m_showMainWindow)
        return;
    // The callback runs while the request is being built, so the window has been raised or opened,
    // and its target is known, before the session gets the request.
    m_session.setPendingPresentation(MainWindowRequest{presentation, m_showMainWindow()});
}

void AccountPane::paintEvent(QPaintEvent *)
{
    // The form's background runs under the card too.
    QPainter painter(this);
    painter.fillRect(rect(), ViewEnvironment::of(this).color(EmailSignInColors::fieldFill()));
}

bool AccountPane::event(QEvent *event)
{
    // The colour is read at each painting, so a repaint is enough to take in the new environment.
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
