/*
 * Wraps a segmented control in a widget that fills the width at a fixed height, turning tabs into
 * segments and passing the selection down and the choice back up. It stores no tabs and no
 * selection itself.
 */
#include "insights/InsightTabControl.h"

#include "kit/AccessibleText.h"
#include "kit/FillingSegmentedControl.h"

#include <QVBoxLayout>

InsightTabControl::InsightTabControl(QWidget *parent)
    : QWidget(parent)
    , m_segments(new FillingSegmentedControl(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_segments);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only forwards the value; the selection is not set here, as that is up to the owner.
    connect(m_segments, &FillingSegmentedControl::chosen, this, &InsightTabControl::chosen);
}

InsightTabControl::~InsightTabControl() = default;

void InsightTabControl::setTabs(const QList<Tab> &tabs)
{
    QList<FillingSegmentedControl::Segment> segments;
    segments.reserve(tabs.size());
    for (const Tab &tab : tabs)
        segments.append({tab.value, tab.title});
    m_segments->setSegments(std::move(segments));
}

void InsightTabControl::setSelection(const QVariant &value)
{
    m_segments->setSelection(value);
}

void InsightTabControl::setAccessibilityLabel(const QString &label)
{
    setAccessibleNameIfChanged(*m_segments, label);
}
