/*
 * Shows a recording's question-and-answer turns as cards above a field with a send button and a
 * spinner. The section decides nothing about a question: edits and sends go out as signals, and
 * the owner answers through setQuestion and setTurns, which redraw from what they are given.
 * Clicks on a card's reference chips go to the jump set by the owner. The copies of the turns and
 * the play flag kept here serve to tell whether the cards must be built again.
 */
#include "insights/RecordingAskSection.h"

#include "insights/InsightLook.h"
#include "insights/InsightReferenceChips.h"
#include "kit/FinishingIndicator.h"
#include "kit/RoundedBorderField.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

RecordingAskSection::RecordingAskSection(QWidget *parent)
    : QWidget(parent)
    , m_empty(new InsightText(TextStyle::caption, std::nullopt, true))
    , m_turnsLayout(new QVBoxLayout)
    , m_field(new RoundedBorderField)
    , m_send(new WorkbenchButton(WorkbenchButton::Style::primary))
    , m_progress(new FinishingIndicator(QString()))
{
    setObjectName(QStringLiteral("recordingAskSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);

    auto *heading = new InsightHeading(TextStyle::subheadline, QFont::DemiBold);
    heading->setText(QStringLiteral("Ask about this recording"));
    layout->addWidget(heading);

    m_empty->setObjectName(QStringLiteral("recordingAskEmpty"));
    m_empty->setText(QStringLiteral("Ask a question about this recording."));
    layout->addWidget(m_empty);
    m_turnsLayout->setContentsMargins(0, 0, 0, 0);
    m_turnsLayout->setSpacing(9);
    layout->addLayout(m_turnsLayout);

    auto *input = new QHBoxLayout;
    input->setContentsMargins(0, 0, 0, 0);
    input->setSpacing(7);
    m_field->setObjectName(QStringLiteral("recordingAskField"));
    m_field->setPlaceholderText(QStringLiteral("Ask about this recording"));
    m_field->setAccessibleName(QStringLiteral("Ask about this recording"));
    m_field->setFont(textStyleFont(TextStyle::caption));
    // Qt emits textEdited for the user's typing but not for setText, so the text that setQuestion
    // writes back does not come round again as an edit.
    connect(m_field, &QLineEdit::textEdited, this, &RecordingAskSection::questionEdited);
    // Return is passed on even while the send button is disabled; whether anything is sent is for
    // the receiver to decide.
    connect(m_field, &QLineEdit::returnPressed, this, &RecordingAskSection::sendRequested);
    input->addWidget(m_field, 1);
    m_send->setObjectName(QStringLiteral("recordingAskSend"));
    m_send->setSymbol(QStringLiteral("arrow.up"));
    m_send->setControlSize(ControlSize::small);
    m_send->setAccessibleName(QStringLiteral("Send question"));
    m_send->setToolTip(QStringLiteral("Send question"));
    connect(m_send, &QAbstractButton::clicked, this, &RecordingAskSection::sendRequested);
    input->addWidget(m_send, 0, Qt::AlignVCenter);
    m_progress->setObjectName(QStringLiteral("recordingAskProgress"));
    m_progress->setAccessibleName(QStringLiteral("Asking Tovi"));
    m_progress->setSpacing(0);
    m_progress->setVisible(false);
    input->addWidget(m_progress, 0, Qt::AlignVCenter);
    layout->addLayout(input);
}

RecordingAskSection::~RecordingAskSection() = default;

void RecordingAskSection::setTurns(const std::vector<RemoteAiMessageTurn> &turns, bool canPlay)
{
    m_empty->setVisible(turns.empty());
    // Building the cards again would lose any text selected in them, so an equal list with the
    // same play flag leaves them alone. The empty text is set before this check because the first
    // call may carry no turns and a false flag, which equals the initial state and returns here.
    if (turns == m_turns && canPlay == m_canPlay)
        return;
    m_turns = turns;
    m_canPlay = canPlay;
    // Deleting a card also takes it out of m_turnsLayout and deletes the texts and chips inside
    // it. The list is cleared straight after, so that turnCards holds no deleted card.
    for (QWidget *card : m_cards)
        delete card;
    m_cards.clear();
    for (const RemoteAiMessageTurn &turn : m_turns) {
        auto *card = new InsightCard;
        card->setObjectName(QStringLiteral("recordingAskTurn"));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(9, 9, 9, 9);
        cardLayout->setSpacing(4);
        auto *question = new InsightText(TextStyle::caption, QFont::DemiBold);
        question->setText(turn.question);
        question->setSelectable();
        cardLayout->addWidget(question);
        auto *answer = new InsightText(TextStyle::caption, std::nullopt, true);
        answer->setText(turn.answer);
        answer->setSelectable();
        cardLayout->addWidget(answer);
        auto *chips = new InsightReferenceChips;
        chips->setReferences(turn.references, m_canPlay);
        // The jump is looked up at the click, so one set after the cards were built still applies.
        chips->setJump([this](const RecordingInsightReference &reference) {
            if (m_jump)
                m_jump(reference);
        });
        chips->setVisible(!turn.references.isEmpty());
        cardLayout->addWidget(chips);
        m_turnsLayout->addWidget(card);
        m_cards.push_back(card);
    }
}

void RecordingAskSection::setQuestion(const QString &question, bool isAsking)
{
    // QLineEdit::setText moves the cursor to the end, which would disturb someone typing in the
    // middle of the text.
    if (m_field->text() != question)
        m_field->setText(question);
    // A question of spaces counts as none: "  " leaves the button disabled, "why" enables it
    // unless another question is under way.
    m_send->setEnabled(!question.trimmed().isEmpty() && !isAsking);
    m_progress->setVisible(isAsking);
}
