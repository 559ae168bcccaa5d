/*
 * Paints a vertical scroll bar as a single rounded knob over an optional backdrop, placed where
 * the widget style keeps the handle, while QScrollBar still does the scrolling. Entering and
 * leaving only set a flag and ask for a repaint; the paint reads that flag, with the slider's
 * pressed state, to choose the knob's look.
 */
#include "captions/CaptionStageScrollBar.h"

#include "kit/ViewEnvironment.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionSlider>

CaptionStageScrollBar::CaptionStageScrollBar(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CaptionStageScrollBar::setBackdrop(std::optional<WorkbenchStyle::AdaptiveColor> color)
{
    m_backdrop.set(*this, std::move(color));
}

void CaptionStageScrollBar::paintEvent(QPaintEvent *event)
{
    // One painter draws the backdrop, when there is one, and the knob over it.
    QPainter painter(this);
    m_backdrop.fill(painter, *this, event->rect());
    // With nothing to scroll, the bar shows its backdrop alone.
    if (maximum() <= minimum())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Where the style keeps the handle, so that dragging and clicking match what is drawn.
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    const qreal width = m_hovered || isSliderDown() ? knobWidth + 2 : knobWidth;
    // Two off each end, but at least 8 tall: a handle of 30 gives 26, one of 9 gives 8.
    const QRectF knob(handle.center().x() - width / 2, handle.top() + 2, width, std::max(handle.height() - 4, 8));

    QColor color = ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary);
    color.setAlphaF(color.alphaF() * (isSliderDown() ? 0.9f : 0.6f));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(knob, width / 2, width / 2);
}

void CaptionStageScrollBar::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QScrollBar::enterEvent(event);
}

void CaptionStageScrollBar::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QScrollBar::leaveEvent(event);
}
