/*
 * Turns an optional failure into a presented or dismissed sheet. Closing requests from the sheet
 * and from the card both leave as dismissRequested, and the host answers by calling setFailure
 * with none.
 */
#include "audio/MicrophoneStartFailureSheet.h"

#include "audio/MicrophoneStartFailureCard.h"
#include "kit/RedPopupSheet.h"

MicrophoneStartFailureSheet::MicrophoneStartFailureSheet(QWidget &window, QObject *parent)
    : QObject(parent)
    , m_sheet(new RedPopupSheet(window, RedPopupSheet::Dismissal::interactive, this))
{
    connect(m_sheet, &RedPopupSheet::clearRequested, this, &MicrophoneStartFailureSheet::dismissRequested);
}

void MicrophoneStartFailureSheet::setFailure(const std::optional<MicrophoneStartFailure> &failure)
{
    if (!failure) {
        m_sheet->dismiss();
        return;
    }
    // The builder holds its own copy of the failure, so it does not depend on the caller's
    // reference. The card is made without a parent and handed to the sheet.
    m_sheet->present(failure->id(), [this, failure] {
        auto *card = new MicrophoneStartFailureCard(*failure);
        card->setWindowTitle(failure->title());
        connect(card, &MicrophoneStartFailureCard::dismissRequested, this,
                &MicrophoneStartFailureSheet::dismissRequested);
        return card;
    });
}

bool MicrophoneStartFailureSheet::isPresented() const
{
    return m_sheet->isPresented();
}

MicrophoneStartFailureCard *MicrophoneStartFailureSheet::card() const
{
    return qobject_cast<MicrophoneStartFailureCard *>(m_sheet->card());
}
