#pragma once

#include "insights/InsightLook.h"
#include "insights/RecordingInsightsPanelState.h"

class FinishingIndicator;
class WorkbenchButton;

// The card the insights panel shows while a recording has no summary: one row per state
// of the generation, with its button where the user can act ("Generate insights",
// "Try again", or "Sign in to generate" when signed out). The card never disables its
// button: the model turns away a second request itself.
//
// Main thread only.
class InsightGenerateCard final : public InsightCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightGenerateCard)

public:
    explicit InsightGenerateCard(QWidget *parent = nullptr);
    ~InsightGenerateCard() override;

    void setRow(RecordingInsightsPanelState::CardRow row, bool offersSignIn);
    [[nodiscard]] RecordingInsightsPanelState::CardRow row() const { return m_row; }
    // The main text of the row shown, as a screen reader is told of it.
    [[nodiscard]] QString headline() const;

    [[nodiscard]] FinishingIndicator &progress() const { return *m_progress; }
    [[nodiscard]] InsightText &title() const { return *m_title; }
    [[nodiscard]] InsightText &detail() const { return *m_detail; }
    [[nodiscard]] WorkbenchButton &button() const { return *m_button; }

Q_SIGNALS:
    // "Generate insights" or "Try again".
    void generateRequested();
    void signInRequested();

private:
    RecordingInsightsPanelState::CardRow m_row = RecordingInsightsPanelState::CardRow::notGenerated;
    bool m_offersSignIn = false;
    FinishingIndicator *m_progress;
    InsightText *m_title;
    InsightText *m_detail;
    WorkbenchButton *m_button;
};
