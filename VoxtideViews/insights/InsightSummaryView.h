#pragma once

#include "model/RecordingInsightResult.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class FinishingIndicator;
class InsightHeading;
class InsightReferenceChips;
class InsightText;
class CopyButton;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class WorkbenchButton;

// A recording's insight summary as the Summary tab shows it, top to bottom, 10 pt apart:
// the title row (the title as a heading, the copy button when a Markdown source is given,
// "Save as note"), "Updating…" while a newer summary is prepared, the subtitle, the
// overview under "Overview", the topics joined by " · ", and one numbered card per section
// with its body and the chips of the moments it cites. Empty texts leave no trace.
//
// Main thread only.
class InsightSummaryView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightSummaryView)

public:
    using ReferenceJump = std::function<void(const RecordingInsightReference &reference)>;
    using MarkdownSource = std::function<QString(const RecordingInsightResult &result)>;

    explicit InsightSummaryView(QWidget *parent = nullptr);
    ~InsightSummaryView() override;

    // The summary, and whether its recording can be played here (what the chips say).
    void setResult(const RecordingInsightResult &result, bool canPlay);
    [[nodiscard]] const RecordingInsightResult &result() const { return m_result; }
    void setUpdating(bool updating);
    // "Save as note" is disabled while the account is restricted; `restriction` is then its
    // title and reason, shown as the button's help.
    void setSaveRestriction(std::optional<QString> restriction);
    void setReferenceJump(ReferenceJump jump);
    // The Markdown the copy button puts on the clipboard, built when it is pressed; without
    // one the title row has no copy button.
    void setMarkdownSource(MarkdownSource source);

    [[nodiscard]] InsightHeading &title() const { return *m_title; }
    [[nodiscard]] WorkbenchButton &saveButton() const { return *m_save; }
    [[nodiscard]] CopyButton *copyButton() const { return m_copy; }
    [[nodiscard]] FinishingIndicator &updatingIndicator() const { return *m_updating; }
    [[nodiscard]] InsightText &subtitle() const { return *m_subtitle; }
    [[nodiscard]] QWidget &overview() const { return *m_overview; }
    [[nodiscard]] InsightText &overviewText() const { return *m_overviewText; }
    [[nodiscard]] InsightText &topics() const { return *m_topics; }
    // The section cards, in order.
    [[nodiscard]] const std::vector<QWidget *> &sectionCards() const { return m_sections; }

Q_SIGNALS:
    void saveAsNoteRequested();

private:
    void rebuildSections();

    RecordingInsightResult m_result;
    bool m_canPlay = false;
    // The title with the copy and save buttons under it.
    QGridLayout *m_titleRow;
    QWidget *m_actions;
    QHBoxLayout *m_actionsRow;
    InsightHeading *m_title;
    CopyButton *m_copy = nullptr;
    MarkdownSource m_markdown;
    WorkbenchButton *m_save;
    FinishingIndicator *m_updating;
    InsightText *m_subtitle;
    QWidget *m_overview;
    InsightText *m_overviewText;
    InsightText *m_topics;
    QVBoxLayout *m_sectionsLayout;
    std::vector<QWidget *> m_sections;
    std::vector<InsightReferenceChips *> m_chips;
    ReferenceJump m_jump;
};
