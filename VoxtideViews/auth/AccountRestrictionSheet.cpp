/*
 * Turns an optional restriction into a presented or dismissed sheet, and merges the card's OK with
 * the sheet's own clear request into the one signal okRequested.
 */
#include "auth/AccountRestrictionSheet.h"

#include "auth/AccountRestrictionCard.h"
#include "kit/RedPopupSheet.h"

AccountRestrictionSheet::AccountRestrictionSheet(QWidget &window, QObject *parent)
    : QObject(parent)
    , m_sheet(new RedPopupSheet(window, RedPopupSheet::Dismissal::cardOnly, this))
{
    connect(m_sheet, &RedPopupSheet::clearRequested, this, &AccountRestrictionSheet::okRequested);
}

void AccountRestrictionSheet::setRestriction(const std::optional<AccountRestriction> &restriction)
{
    if (!restriction) {
        m_sheet->dismiss();
        return;
    }
    // The lambda holds its own copy of the restriction, so building the card does not depend on
    // the caller's reference still being valid.
    m_sheet->present(restriction->id(), [this, restriction] {
        auto *card = new AccountRestrictionCard(*restriction);
        card->setWindowTitle(AccountRestriction::title(restriction->kind()));
        connect(card, &AccountRestrictionCard::okRequested, this, &AccountRestrictionSheet::okRequested);
        return card;
    });
}

bool AccountRestrictionSheet::isPresented() const
{
    return m_sheet->isPresented();
}

AccountRestrictionCard *AccountRestrictionSheet::card() const
{
    return qobject_cast<AccountRestrictionCard *>(m_sheet->card());
}
