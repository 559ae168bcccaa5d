/*
 * Builds the widgets of both states once, in one footer, and afterwards only switches which of
 * them show. The constructor, setResolving and environment or parent changes all end in refresh,
 * which derives visibility, focus proxy and text colour from m_isResolving and the conflict's
 * canStopHere. Clicks and keys leave as two signals. Nothing here changes the resolving state in
 * answer to them, so the card looks the same until its host calls setResolving or takes it away.
 */
#include "auth/SessionConflictCard.h"

#include "kit/FinishingIndicator.h"
#include "kit/RedPopupCard.h"
#include "kit/ReturnKeyClick.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

constexpr int progressSpacing = 12;

} // namespace

const QString SessionConflictCard::stoppingText = QStringLiteral("Stopping the other recording…");

SessionConflictCard::SessionConflictCard(const SessionConflict &conflict, bool isResolving, QWidget *parent)
    : QWidget(parent)
    , m_conflict(conflict)
    , m_isResolving(isResolving)
{
    // Return is "Stop It and Start Here" from any of the card's buttons (keyPressEvent).
    ReturnKeyClick::setAnsweredByContainer(*this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_card = new RedPopupCard(SessionConflict::title(), SessionConflict::reason(), conflict.suggestion(), false,
                              this);
    layout->addWidget(m_card);

    auto *footer = new QWidget(m_card);
    auto *rows = new QVBoxLayout(footer);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(RedPopupCard::bodySpacing + RedPopupCard::footerRowExtraSpace);

    // The progress row: one element to assistive technology, named by its text.
    m_progress = new FinishingIndicator(stoppingText, footer);
    m_progress->setSpacing(progressSpacing);
    m_progress->setFont(textStyleFont(TextStyle::callout));
    m_progress->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rows->addWidget(m_progress, 0, Qt::AlignLeft);

    m_cancel = RedPopupCard::footerButton(QStringLiteral("Cancel"), std::nullopt);
    m_notNow = RedPopupCard::footerButton(QStringLiteral("Not Now"), std::nullopt);
    m_stop = RedPopupCard::footerButton(QStringLiteral("Stop It and Start Here"), WorkbenchStyle::destructiveRed());
    QWidget *buttons = RedPopupCard::buttonRow({m_cancel, m_notNow, m_stop}, Qt::AlignLeft);
    buttons->setParent(footer);
    rows->addWidget(buttons);
    m_card->setFooter(footer, RedPopupCard::footerRowExtraSpace);

    // Both buttons raise the same signal; a receiver that must tell them apart has to look at
    // isResolving.
    connect(m_cancel, &WorkbenchButton::clicked, this, &SessionConflictCard::dismissRequested);
    connect(m_notNow, &WorkbenchButton::clicked, this, &SessionConflictCard::dismissRequested);
    connect(m_stop, &WorkbenchButton::clicked, this, &SessionConflictCard::stopRequested);
    // Has to come last: refresh uses the progress row and all three buttons.
    refresh();
}

void SessionConflictCard::setResolving(bool resolving)
{
    if (m_isResolving == resolving)
        return;
    m_isResolving = resolving;
    refresh();
}

void SessionConflictCard::refresh()
{
    const bool idle = !m_isResolving;
    m_progress->setVisible(m_isResolving);
    m_cancel->setVisible(m_isResolving);
    m_notNow->setVisible(idle);
    m_stop->setVisible(idle && m_conflict.canStopHere());
    // One target per state: Cancel while resolving; when idle, the stop button if canStopHere,
    // otherwise Not Now. The proxy is thus one of the buttons made visible just above, never a
    // hidden one.
    setFocusProxy(idle && m_conflict.canStopHere() ? m_stop : (idle ? m_notNow : m_cancel));
    // The secondary text colour, whatever the appearance.
    QPalette palette = m_progress->palette();
    const QColor secondary = ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary);
    // All three groups are set, so the text keeps this colour when the window is inactive or the
    // row is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, secondary);
    m_progress->setPalette(palette);
}

bool SessionConflictCard::event(QEvent *event)
{
    // The colour comes from the environment of this widget, so it is taken again when that changes
    // or when the card gets another parent.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        refresh();
    return QWidget::event(event);
}

void SessionConflictCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // "Not Now" or "Cancel", whichever shows, is the cancel action.
        Q_EMIT dismissRequested();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // "Stop It and Start Here" is the default action, and only while it shows.
        if (!m_isResolving && m_conflict.canStopHere())
            Q_EMIT stopRequested();
        // Accepted even when nothing was emitted, so that Return does not travel on to a parent
        // widget while resolving.
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
