/*
 * Builds the card from one failure and turns a click on "OK" and the Return key into the same
 * dismissRequested signal. The card never closes itself; whoever listens to the signal does that.
 */
#include "audio/MicrophoneStartFailureCard.h"

#include "kit/RedPopupCard.h"
#include "kit/ReturnKeyClick.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QKeyEvent>
#include <QVBoxLayout>

MicrophoneStartFailureCard::MicrophoneStartFailureCard(const MicrophoneStartFailure &failure, QWidget *parent)
    : QWidget(parent)
    , m_failure(failure)
{
    // Return is "OK" from anywhere in the card (keyPressEvent).
    ReturnKeyClick::setAnsweredByContainer(*this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_card = new RedPopupCard(failure.title(), failure.reason(), failure.explanation(), false, this);
    layout->addWidget(m_card);

    // "OK" at the trailing edge, drawn as the sheet's default action in the accent.
    m_ok = RedPopupCard::footerButton(QStringLiteral("OK"), WorkbenchStyle::accent());
    QWidget *footer = RedPopupCard::buttonRow({m_ok}, Qt::AlignRight);
    m_card->setFooter(footer, RedPopupCard::footerRowExtraSpace);

    connect(m_ok, &WorkbenchButton::clicked, this, &MicrophoneStartFailureCard::dismissRequested);
    // Focus given to the card lands on "OK".
    setFocusProxy(m_ok);
}

void MicrophoneStartFailureCard::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main key and Key_Enter the keypad's. Other keys go to QWidget, which
    // leaves them unaccepted, so they travel on to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT dismissRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
