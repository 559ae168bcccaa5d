/*
 * Keeps one button per cited reference and places the buttons by hand in a grid, without a
 * QLayout. setReferences() matches the number of buttons to the list and relabels them, then
 * place() sets their geometry, as it does again on each resize. The size hints and place() share
 * columnsFor() and chipHeight(), so the height reported for a width is the height the grid really
 * fills.
 */
#include "insights/InsightReferenceChips.h"

#include "captions/RecordingChapters.h"
#include "foundation/MomentText.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"

#include <QResizeEvent>

#include <algorithm>

InsightReferenceChips::InsightReferenceChips(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

InsightReferenceChips::~InsightReferenceChips() = default;

void InsightReferenceChips::setReferences(const QList<RecordingInsightReference> &references, bool canPlay)
{
    // Surplus chips go from the back, so each chip that stays keeps the position its click handler
    // captured.
    while (m_chips.size() > static_cast<std::size_t>(references.size())) {
        delete m_chips.back();
        m_chips.pop_back();
    }
    const QFont font = textStyleFont(TextStyle::caption2, QFont::DemiBold);
    while (m_chips.size() < static_cast<std::size_t>(references.size())) {
        auto *chip = new WorkbenchButton(WorkbenchButton::Style::secondary, QString(), this);
        chip->setControlSize(ControlSize::small);
        chip->setFont(font);
        // The handler captures a position, not a reference: a chip reused for a new list then
        // jumps to the new reference at its place.
        const std::size_t index = m_chips.size();
        connect(chip, &QAbstractButton::clicked, this, [this, index] {
            if (m_jump && index < static_cast<std::size_t>(m_references.size()))
                m_jump(m_references[static_cast<qsizetype>(index)]);
        });
        chip->show();
        m_chips.push_back(chip);
    }
    m_references = references;
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        const qint64 ms = m_references[static_cast<qsizetype>(i)].startMs;
        WorkbenchButton *chip = m_chips[i];
        chip->setText(momentText(ms));
        const QString label = chapterJumpLabel(ms, canPlay);
        chip->setToolTip(label);
        // Setting the name announces a change to assistive technology, so an equal label is not
        // set again.
        if (chip->accessibleName() != label)
            chip->setAccessibleName(label);
    }
    setVisible(!m_chips.empty());
    updateGeometry();
    // If the widget's size stays the same no resize event follows, so the chips are placed here as
    // well.
    place();
}

void InsightReferenceChips::setJump(Jump jump)
{
    m_jump = std::move(jump);
}

int InsightReferenceChips::columnsFor(int width) const
{
    // n columns need n * 60 + (n - 1) * 5, hence the extra spacing in the dividend: 255 gives 260
    // / 65 = 4 columns, 254 gives 3. A width below 60 still gives one, which keeps the divisions
    // by the column count valid.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

int InsightReferenceChips::chipHeight() const
{
    int height = 0;
    for (const WorkbenchButton *chip : m_chips)
        height = std::max(height, chip->sizeHint().height());
    return height;
}

int InsightReferenceChips::heightForWidth(int width) const
{
    if (m_chips.empty())
        return 0;
    const int columns = columnsFor(width);
    // Rounds up: 9 chips in 4 columns give (9 + 3) / 4 = 3 rows.
    const int rows = (static_cast<int>(m_chips.size()) + columns - 1) / columns;
    return rows * chipHeight() + (rows - 1) * spacing;
}

QSize InsightReferenceChips::sizeHint() const
{
    const int width = 4 * minimumColumnWidth + 3 * spacing;
    return {width, heightForWidth(width)};
}

QSize InsightReferenceChips::minimumSizeHint() const
{
    return {minimumColumnWidth, m_chips.empty() ? 0 : chipHeight()};
}

void InsightReferenceChips::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void InsightReferenceChips::place()
{
    if (m_chips.empty())
        return;
    const int columns = columnsFor(width());
    // The columns share what the gaps leave: at 300 there are 4 columns of (300 - 15) / 4 = 71.
    // The lower bound matters only for a widget narrower than one column.
    const int columnWidth = std::max(minimumColumnWidth, (width() - (columns - 1) * spacing) / columns);
    const int height = chipHeight();
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        WorkbenchButton *chip = m_chips[i];
        // A chip is as wide as its label, leading in its cell.
        const int chipWidth = std::min(columnWidth, chip->sizeHint().width());
        const int x = column * (columnWidth + spacing);
        // Placed by hand, the chips are not mirrored by Qt: at width 255 a 50 wide chip in the
        // first column starts at 205 from right to left.
        const int left = layoutDirection() == Qt::RightToLeft ? width() - x - chipWidth : x;
        chip->setGeometry(left, row * (height + spacing), chipWidth, height);
    }
}
