/*
 * Wraps a RedPopupCard around an account restriction and gives it a footer with an OK button. A
 * click and the Return or Enter key both end in okRequested; the card does not close itself, so
 * the listener has to act on the signal.
 */
#include "auth/views/AccountRestrictionCard.h"

#include "auth/views/RedPopupCard.h"
#include "workbench/WorkbenchStyle.h"
#include "workbench/views/TextStyle.h"
#include "workbench/views/WorkbenchButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// Above the button row, on top of the card column's spacing.
constexpr int footerExtraSpace = 8;

} // namespace

AccountRestrictionCard::AccountRestrictionCard(const AccountRestriction &restriction, QWidget *parent)
    : QWidget(parent)
    , m_restriction(restriction)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The true makes the reason selectable, so the user can copy it.
    m_card = new RedPopupCard(AccountRestriction::title(restriction.kind()), restriction.reason(),
                              AccountRestriction::explanation(restriction.kind()), true, this);
    layout->addWidget(m_card);

    auto *footer = new QWidget(m_card);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    m_ok = new WorkbenchButton(WorkbenchButton::Style::primary, QStringLiteral("OK"), footer);
    m_ok->setTint(WorkbenchStyle::destructiveRed());
    m_ok->setControlSize(ControlSize::large);
    m_ok->setFont(textStyleFont(TextStyle::body));
    row->addWidget(m_ok);
    // Takes up the spare width, so the button keeps its own size at the leading edge.
    row->addStretch(1);
    m_card->setFooter(footer, footerExtraSpace);

    connect(m_ok, &WorkbenchButton::clicked, this, &AccountRestrictionCard::okRequested);
    setFocusProxy(m_ok);
}

void AccountRestrictionCard::keyPressEvent(QKeyEvent *event)
{
    // "OK" is the default action.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_ok->isEnabled())
            Q_EMIT okRequested();
        // Accepted even while the button is disabled, so that the key does not travel on to a
        // parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
