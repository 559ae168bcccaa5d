/*
 * A fixed, non-movable tool bar whose whole content is one expanding widget, holding a leading
 * group, a stretch and a trailing group in a row. The groups begin as empty widgets, and replace
 * swaps either one while keeping the row at three items, so the fixed positions 0 and 2 stay
 * right. The bar paints its own background and bottom line and repaints when the view environment
 * changes.
 */
#include "shell/WorkbenchToolbar.h"

#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>

WorkbenchToolbar::WorkbenchToolbar(QWidget *parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("mainWindowToolbar"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    toggleViewAction()->setVisible(false);
    setFixedHeight(barHeight);
    // With this attribute Qt does not clear the bar before painting, so paintEvent must go on
    // covering the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *bar = new QWidget;
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_row = new QHBoxLayout(bar);
    m_row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    m_row->setSpacing(8);

    m_row->addWidget(new QWidget, 0, Qt::AlignVCenter);
    m_row->addStretch(1);
    m_row->addWidget(new QWidget, 0, Qt::AlignVCenter);
    m_leading = m_row->itemAt(0)->widget();
    m_trailing = m_row->itemAt(2)->widget();
    addWidget(bar);
}

WorkbenchToolbar::~WorkbenchToolbar() = default;

void WorkbenchToolbar::setLeadingGroup(QWidget *group)
{
    replace(m_leading, group, 0);
}

void WorkbenchToolbar::setTrailingGroup(QWidget *group)
{
    replace(m_trailing, group, 2);
}

void WorkbenchToolbar::replace(QPointer<QWidget> &slot, QWidget *group, int index)
{
    QWidget *replacement = group ? group : new QWidget;
    // Inserting first pushes the old widget one place on, and deleting it closes the gap: a new
    // trailing group goes in at 2, the old one moves to 3 and is then removed from the row.
    m_row->insertWidget(index, replacement, 0, Qt::AlignVCenter);
    delete slot;
    slot = replacement;
}

void WorkbenchToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    painter.fillRect(rect(), environment.color(WorkbenchStyle::paperShade()));
    painter.fillRect(QRect(0, height() - 1, width(), 1), environment.color(WorkbenchStyle::faintShade()));
}

bool WorkbenchToolbar::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        update(); // the bar is painted in the appearance's colours
    return QToolBar::event(event);
}
