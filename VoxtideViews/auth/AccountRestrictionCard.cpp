#include "auth/AccountRestrictionCard.h"

#include "auth/ServerMessage.h"
#include "kit/RedPopupCard.h"
#include "kit/ReturnKeyClick.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QKeyEvent>
#include <QVBoxLayout>

AccountRestrictionCard::AccountRestrictionCard(const AccountRestriction &restriction, QWidget *parent)
    : QWidget(parent)
    , m_restriction(restriction)
{
    // Return is "OK" from anywhere in the card (keyPressEvent).
    ReturnKeyClick::setAnsweredByContainer(*this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The reason is the server's text: one longer than a server message may be would push
    // the card and its OK off the screen, so the kind's standard reason stands in for it.
    const QString reason =
        shownServerMessage(restriction.reason()).value_or(AccountRestriction::standardReason(restriction.kind()));
    m_card = new RedPopupCard(AccountRestriction::title(restriction.kind()), reason,
                              AccountRestriction::explanation(restriction.kind()), true, this);
    layout->addWidget(m_card);

    m_ok = RedPopupCard::footerButton(QStringLiteral("OK"), WorkbenchStyle::destructiveRed());
    QWidget *footer = RedPopupCard::buttonRow({m_ok}, Qt::AlignLeft);
    m_card->setFooter(footer, RedPopupCard::footerRowExtraSpace);

    connect(m_ok, &WorkbenchButton::clicked, this, &AccountRestrictionCard::okRequested);
    setFocusProxy(m_ok);
}

void AccountRestrictionCard::keyPressEvent(QKeyEvent *event)
{
    // "OK" is the default action.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_ok->isEnabled())
            Q_EMIT okRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
