/*
 * Shows one insight result and keeps the copy it was given, from which the texts, the section
 * cards and the copied Markdown are all made. setResult() updates the fixed texts in place each
 * time, but rebuilds the cards only when the sections differ. The jump and the Markdown source are
 * stored as functions and looked up at the press, so they can be replaced at any time without
 * touching the widgets. Saving is only announced by a signal.
 */
#include "insights/InsightSummaryView.h"

#include "insights/InsightLook.h"
#include "insights/InsightReferenceChips.h"
#include "kit/FinishingIndicator.h"
#include "kit/CopyButton.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Shared by the constructor and setSaveRestriction(), which puts it back once a restriction ends.
const QString saveHelp = QStringLiteral("Save this summary as a new note");

} // namespace

// m_actionsRow is built on m_actions, so m_actions has to stay declared before it in the class:
// members are initialised in declaration order. The widgets made here without a parent get one
// when their layout takes them in, and are then deleted with the view.
InsightSummaryView::InsightSummaryView(QWidget *parent)
    : QWidget(parent)
    , m_titleRow(new QGridLayout)
    , m_actions(new QWidget)
    , m_actionsRow(new QHBoxLayout(m_actions))
    , m_title(new InsightHeading(TextStyle::headline))
    , m_save(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Save as note")))
    , m_updating(new FinishingIndicator(QStringLiteral("Updating…")))
    , m_subtitle(new InsightText(TextStyle::caption, std::nullopt, true))
    , m_overview(new QWidget)
    , m_overviewText(new InsightText(TextStyle::body))
    , m_topics(new InsightText(TextStyle::caption2, QFont::DemiBold, true))
    , m_sectionsLayout(new QVBoxLayout)
{
    setObjectName(QStringLiteral("insightSummary"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_title->setObjectName(QStringLiteral("insightSummaryTitle"));
    m_title->setSelectable();
    m_save->setObjectName(QStringLiteral("insightSaveAsNote"));
    m_save->setSymbol(QStringLiteral("note.text.badge.plus"));
    m_save->setControlSize(ControlSize::small);
    m_save->setFont(textStyleFont(TextStyle::caption2, QFont::DemiBold));
    m_save->setAccessibleName(QStringLiteral("Save as note"));
    m_save->setToolTip(saveHelp);
    connect(m_save, &QAbstractButton::clicked, this, &InsightSummaryView::saveAsNoteRequested);
    m_actionsRow->setContentsMargins(0, 0, 0, 0);
    m_actionsRow->setSpacing(8);
    m_actionsRow->addWidget(m_save, 0, Qt::AlignVCenter);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setHorizontalSpacing(8);
    m_titleRow->setVerticalSpacing(6);
    // The only column takes the whole width, so the title can use all of it while the buttons
    // below stay at the leading edge.
    m_titleRow->setColumnStretch(0, 1);
    m_titleRow->addWidget(m_title, 0, 0, Qt::AlignVCenter);
    // This computer's fonts leave the inspector's column too narrow for a title beside both
    // buttons: they go under it.
    m_titleRow->addWidget(m_actions, 1, 0, Qt::AlignLeading | Qt::AlignVCenter);
    layout->addLayout(m_titleRow);

    m_updating->setObjectName(QStringLiteral("insightUpdating"));
    m_updating->setFont(textStyleFont(TextStyle::caption));
    // Hidden until setUpdating(true); a hidden widget takes no room in the layout.
    m_updating->setVisible(false);
    layout->addWidget(m_updating, 0, Qt::AlignLeading);

    m_subtitle->setObjectName(QStringLiteral("insightSubtitle"));
    layout->addWidget(m_subtitle);

    m_overview->setObjectName(QStringLiteral("insightOverview"));
    auto *overviewLayout = new QVBoxLayout(m_overview);
    overviewLayout->setContentsMargins(0, 0, 0, 0);
    overviewLayout->setSpacing(4);
    auto *overviewHeading = new InsightHeading(TextStyle::caption, QFont::DemiBold, true);
    overviewHeading->setText(QStringLiteral("Overview"));
    overviewLayout->addWidget(overviewHeading);
    m_overviewText->setSelectable();
    overviewLayout->addWidget(m_overviewText);
    layout->addWidget(m_overview);

    m_topics->setObjectName(QStringLiteral("insightTopics"));
    layout->addWidget(m_topics);

    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(10);
    layout->addLayout(m_sectionsLayout);
}

InsightSummaryView::~InsightSummaryView() = default;

void InsightSummaryView::setResult(const RecordingInsightResult &result, bool canPlay)
{
    // Both comparisons need the old values, so they come before the members are overwritten.
    const bool sectionsChanged = result.sections != m_result.sections;
    const bool playChanged = canPlay != m_canPlay;
    m_result = result;
    m_canPlay = canPlay;

    m_title->setText(m_result.title);
    m_subtitle->setText(m_result.subtitle);
    m_subtitle->setVisible(!m_result.subtitle.isEmpty());
    m_overviewText->setText(m_result.overview);
    m_overview->setVisible(!m_result.overview.isEmpty());
    m_topics->setText(m_result.topics.join(QStringLiteral(" · ")));
    m_topics->setVisible(!m_result.topics.isEmpty());
    // Keeping the cards when the sections are equal saves rebuilding them and keeps any text
    // selected in them. A rebuild already reads m_canPlay, so a change of both needs only the
    // rebuild; a change of m_canPlay alone just relabels the chips.
    if (sectionsChanged)
        rebuildSections();
    else if (playChanged) {
        // m_chips[i] belongs to sections[i]: rebuildSections() adds exactly one chip grid per
        // section, even for a section without references, and the sections have not changed since.
        for (std::size_t i = 0; i < m_chips.size(); ++i)
            m_chips[i]->setReferences(m_result.sections[static_cast<qsizetype>(i)].references, m_canPlay);
    }
}

void InsightSummaryView::setUpdating(bool updating)
{
    m_updating->setVisible(updating);
}

void InsightSummaryView::setSaveRestriction(std::optional<QString> restriction)
{
    // No restriction enables the button and brings back its usual help; a restriction disables it
    // and becomes the help.
    m_save->setEnabled(!restriction);
    m_save->setToolTip(restriction.value_or(saveHelp));
}

void InsightSummaryView::setReferenceJump(ReferenceJump jump)
{
    // No rebuild is needed: the handlers in the cards read m_jump when a chip is pressed.
    m_jump = std::move(jump);
}

void InsightSummaryView::setMarkdownSource(MarkdownSource source)
{
    m_markdown = std::move(source);
    // The button is made with the first source and then kept. Its function reads m_markdown and
    // m_result at the press, so a later source or result is used without making a new button.
    if (m_markdown && !m_copy) {
        m_copy = new CopyButton(QStringLiteral("Copy the summary as Markdown"), [this] {
            return m_markdown ? m_markdown(m_result) : QString();
        });
        m_copy->setObjectName(QStringLiteral("insightCopySummary"));
        // Position 0 puts it ahead of "Save as note", which the constructor has already added.
        m_actionsRow->insertWidget(0, m_copy, 0, Qt::AlignVCenter);
    }
    // An empty source hides the button instead of deleting it, so copyButton() is null only until
    // a first source has been set.
    if (m_copy)
        m_copy->setVisible(static_cast<bool>(m_markdown));
}

void InsightSummaryView::rebuildSections()
{
    // Deleting a card also deletes its children, among them its chip grid, and takes it out of the
    // layout. The pointers in m_chips dangle from then on, which is why both lists are cleared
    // before anything is added.
    for (QWidget *card : m_sections)
        delete card;
    m_sections.clear();
    m_chips.clear();
    for (qsizetype i = 0; i < m_result.sections.size(); ++i) {
        const RecordingInsightSection &section = m_result.sections[i];
        auto *card = new InsightCard;
        card->setObjectName(QStringLiteral("insightSection"));
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(10, 10, 10, 10);
        cardLayout->setSpacing(5);
        auto *heading = new InsightHeading(TextStyle::subheadline, QFont::DemiBold);
        // The index starts at 0 and the shown numbers at 1, so the first card's heading begins
        // with "1. ".
        heading->setText(QString::number(i + 1) + QStringLiteral(". ") + section.heading);
        heading->setSelectable();
        cardLayout->addWidget(heading);
        auto *body = new InsightText(TextStyle::callout);
        body->setText(section.body);
        body->setSelectable();
        cardLayout->addWidget(body);
        auto *chips = new InsightReferenceChips;
        chips->setReferences(section.references, m_canPlay);
        // Goes through m_jump instead of handing each grid a copy, so setReferenceJump() also
        // reaches cards that already exist. Without a jump a press does nothing.
        chips->setJump([this](const RecordingInsightReference &reference) {
            if (m_jump)
                m_jump(reference);
        });
        cardLayout->addWidget(chips);
        m_sectionsLayout->addWidget(card);
        m_sections.push_back(card);
        m_chips.push_back(chips);
    }
}
