/*
 * Shows why the microphone did not start, as a card with an "OK" button in its footer. The
 * constructor builds the content from the failure; a click on the button, or Return or Enter
 * reaching this widget, ends in dismissRequested(). Nothing here closes the card: that is left to
 * whoever listens to the signal.
 */
#include "audio/views/MicrophoneStartFailureCard.h"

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

MicrophoneStartFailureCard::MicrophoneStartFailureCard(const MicrophoneStartFailure &failure, QWidget *parent)
    : QWidget(parent)
    , m_failure(failure)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_card = new RedPopupCard(failure.title(), failure.reason(), failure.explanation(), false, this);
    layout->addWidget(m_card);

    // "OK" at the trailing edge, drawn as the sheet's default action in the accent.
    auto *footer = new QWidget(m_card);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    m_ok = new WorkbenchButton(WorkbenchButton::Style::primary, QStringLiteral("OK"), footer);
    m_ok->setTint(WorkbenchStyle::accent());
    m_ok->setControlSize(ControlSize::large);
    m_ok->setFont(textStyleFont(TextStyle::body));
    row->addStretch(1);
    row->addWidget(m_ok, 0, Qt::AlignVCenter);
    m_card->setFooter(footer, footerExtraSpace);

    connect(m_ok, &WorkbenchButton::clicked, this, &MicrophoneStartFailureCard::dismissRequested);
    // Focus given to the card lands on the button, so the keyboard works without a first click.
    setFocusProxy(m_ok);
}

void MicrophoneStartFailureCard::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main key and Key_Enter the keypad's, so both are tested; accepting the
    // event keeps it from going on to the parent widget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT dismissRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
