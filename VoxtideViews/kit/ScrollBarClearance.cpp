#include "kit/ScrollBarClearance.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

ScrollBarClearance::ScrollBarClearance(QAbstractScrollArea &area, QLayout &content)
    : QObject(&area)
    , m_area(area)
    , m_content(&content)
    , m_baseRight(content.contentsMargins().right())
{
    // The area shows and hides the bar by the container it keeps the bar in (the bar itself,
    // should it ever sit in the area directly). Showing to the parent is told even while the
    // window is not on screen, so the margin is right by the first time the area is laid out.
    QScrollBar *bar = area.verticalScrollBar();
    bar->installEventFilter(this);
    if (QWidget *container = bar->parentWidget(); container && container != &area)
        container->installEventFilter(this);
    apply();
}

int ScrollBarClearance::gap(const QWidget &widget)
{
    const QStyle *style = widget.style();
    int spacing = style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &widget);
    if (spacing < 0)
        spacing = style->layoutSpacing(QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Horizontal, nullptr,
                                       &widget);
    // What a desktop list keeps beside its bar, whatever a style says between its controls.
    return std::clamp(spacing, 4, 8);
}

bool ScrollBarClearance::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::StyleChange:
        apply();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ScrollBarClearance::apply()
{
    if (!m_content)
        return;
    // Called while the area lays out its bars: changing the margin only asks the content for
    // a layout on a later turn, which lays the content out again at its narrower width.
    const bool shown = m_area.verticalScrollBar()->isVisibleTo(&m_area);
    QMargins margins = m_content->contentsMargins();
    const int right = m_baseRight + (shown ? gap(m_area) : 0);
    if (margins.right() == right)
        return;
    margins.setRight(right);
    m_content->setContentsMargins(margins);
}
