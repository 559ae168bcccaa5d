/*
 * Turns an optional conflict into a presented or dismissed sheet and passes the card's signals on
 * as its own. The sheet gets a builder under the conflict's id, and the resolving flag is then
 * applied to whichever card is up.
 */
#include "auth/SessionConflictSheet.h"

#include "auth/SessionConflictCard.h"
#include "kit/RedPopupSheet.h"

SessionConflictSheet::SessionConflictSheet(QWidget &window, QObject *parent)
    : QObject(parent)
    , m_sheet(new RedPopupSheet(window, RedPopupSheet::Dismissal::cardOnly, this))
{
    connect(m_sheet, &RedPopupSheet::clearRequested, this, &SessionConflictSheet::dismissRequested);
}

void SessionConflictSheet::setConflict(const std::optional<SessionConflict> &conflict, bool isResolving)
{
    if (!conflict) {
        m_sheet->dismiss();
        return;
    }
    // The builder holds its own copy of the optional, so it does not depend on the caller's
    // reference.
    m_sheet->present(conflict->id(), [this, conflict, isResolving] {
        auto *card = new SessionConflictCard(*conflict, isResolving);
        card->setWindowTitle(SessionConflict::title());
        connect(card, &SessionConflictCard::stopRequested, this, &SessionConflictSheet::stopRequested);
        connect(card, &SessionConflictCard::dismissRequested, this, &SessionConflictSheet::dismissRequested);
        return card;
    });
    // The same conflict keeps its card, which follows the resolution.
    if (SessionConflictCard *shown = card()) {
        // Does nothing on a card just built with the same value.
        shown->setResolving(isResolving);
        // Resolving swaps the visible footer rows, which can change the card's size.
        m_sheet->refit();
    }
}

bool SessionConflictSheet::isPresented() const
{
    return m_sheet->isPresented();
}

SessionConflictCard *SessionConflictSheet::card() const
{
    return qobject_cast<SessionConflictCard *>(m_sheet->card());
}
