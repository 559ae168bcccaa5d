#pragma once

#include "model/RemoteAiMessageTurn.h"

#include <QWidget>

#include <functional>
#include <vector>

class FinishingIndicator;
class InsightReferenceChips;
class InsightText;
class QVBoxLayout;
class RoundedBorderField;
class WorkbenchButton;

// The questions to the assistant about a recording: "Ask about this recording", one card
// per answered turn (its question, its answer and the chips of the moments it cites), or
// "Ask a question about this recording." before the first; then the field, the send button
// and, while a question is under way, a small spinner. The panel owns the question and
// whether one is under way; this shows them and reports what the user types and sends.
//
// A conversation keeps at most 30 turns (the model's rule), so the turns are cards of their
// own rather than rows of a list. Main thread only.
class RecordingAskSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingAskSection)

public:
    using Jump = std::function<void(const RecordingInsightReference &reference)>;

    explicit RecordingAskSection(QWidget *parent = nullptr);
    ~RecordingAskSection() override;

    void setTurns(const std::vector<RemoteAiMessageTurn> &turns, bool canPlay);
    // The field's text and whether a question is under way (the button and Return then do
    // nothing). The field keeps the keyboard and the cursor when its text is what it holds.
    void setQuestion(const QString &question, bool isAsking);
    void setJump(Jump jump) { m_jump = std::move(jump); }

    [[nodiscard]] RoundedBorderField &field() const { return *m_field; }
    [[nodiscard]] WorkbenchButton &sendButton() const { return *m_send; }
    [[nodiscard]] FinishingIndicator &progress() const { return *m_progress; }
    [[nodiscard]] InsightText &emptyText() const { return *m_empty; }
    // The turns' cards, in order.
    [[nodiscard]] const std::vector<QWidget *> &turnCards() const { return m_cards; }

Q_SIGNALS:
    void questionEdited(const QString &question);
    // Return in the field or the send button.
    void sendRequested();

private:
    InsightText *m_empty;
    QVBoxLayout *m_turnsLayout;
    RoundedBorderField *m_field;
    WorkbenchButton *m_send;
    FinishingIndicator *m_progress;
    std::vector<RemoteAiMessageTurn> m_turns;
    bool m_canPlay = false;
    std::vector<QWidget *> m_cards;
    Jump m_jump;
};
